// A slide's picture: the page image saved as a temporary PNG, and the
// statement that places it.
#include "engine/ScriptWriter.h"

#include "engine/ScriptWriterTempFiles.h"
#include "image/CxImage.h"
#include "platform/win32/TempFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The image's own message, with the system's reason when it does not name it.
std::string SaveFailure(const CxImage& image, int error)
{
    std::string reason = image.GetLastError();
    const std::string system = error != 0 ? std::strerror(error) : "";
    if (reason.empty())
        return system.empty() ? "the picture could not be saved" : system;
    if (!system.empty() && reason.find(system) == std::string::npos)
        reason += " (" + system + ")";
    return reason;
}

// Writes the picture into the file made for it. A save's copy renamed over
// the name would no longer be the file linked into the load's folder, and a
// killed load would leave it behind.
bool EncodeInto(CxImage& image, const char* name)
{
    std::FILE* file = std::fopen(name, "r+be");
    if (!file)
        return false;
    bool written = image.Encode(file, CXIMAGE_FORMAT_PNG) && std::fflush(file) == 0;
    const int error = errno;
    if (std::fclose(file) != 0 && written)
        return false;
    errno = error;
    return written;
}

// The folder the pictures go to, however long.
std::string TemporaryFolder()
{
    std::string folder(GetTempPathA(0, nullptr), '\0');
    folder.resize(GetTempPathA(DWORD(folder.size()), folder.data()));
    return folder;
}

} // namespace

PictureResult AddPictureShape(ScriptWriter* writer, CxImage* image, int left, int top, int right, int bottom)
{
    if (!writer || !image || !image->IsValid())
        return {PictureOutcome::NoImage, {}, {}};
    char name[MAX_PATH];
    errno = 0;
    if (MakeTempFileName(sizeof name, name, ".png") == 0) {
        const int error = errno;
        return {PictureOutcome::NoName, TemporaryFolder(),
                error != 0 ? std::strerror(error) : "no picture file can be named there"};
    }
    errno = 0;
    if (!EncodeInto(*image, name)) {
        const int error = errno;
        return {PictureOutcome::NotSaved, name, SaveFailure(*image, error)};
    }
    AppendScriptFormat(writer, "\nppSlide.Shapes.AddPicture %s, 0, 1, %d, %d, %d, %d\n",
                       VbStringLiteral(name).c_str(), left, top, right - left, bottom - top);
    return {PictureOutcome::Placed, {}, {}};
}
