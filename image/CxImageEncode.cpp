// Saving: the named-file and C-stream entries, the pre-flight check every
// encoder runs, and the dispatch from a format id to its format object.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/CxImage.h"
#include "image/CxIOFile.h"
#include "image/CxImageBMP.h"
#include "image/CxImageICO.h"
#include "image/CxImageJPG.h"
#include "image/CxImagePCX.h"
#include "image/CxImageGIF.h"
#include "image/CxImageJAS.h"
#include "image/CxImageMNG.h"
#include "image/CxImagePNG.h"
#include "image/CxImageRAW.h"
#include "image/CxImageSKA.h"
#include "image/CxImageTGA.h"
#include "image/CxImageWBMP.h"
#include "image/CxImageWMF.h"
#include "image/CxImageTIF.h"
#include "image/SaveCopy.h"

namespace {

// Runs a format object's encoder (ICO: a one-image icon; the JPEG 2000
// family: one object that takes the id) on a ghost of the image; on failure
// `failure` receives the format object's text.
template <class Format, class... Options>
bool EncodeAs(const CxImage* image, CxFile* hFile, char (&failure)[256], Options... options)
{
    Format format;
    format.Ghost(image);
    if (format.Encode(hFile, options...)) return true;
    snprintf(failure, sizeof(failure), "%s", format.GetLastError());
    return false;
}

// The name a save's messages give the format, or null for an id without one.
const char* FormatName(DWORD imagetype)
{
    switch (imagetype) {
    case CXIMAGE_FORMAT_BMP: return "BMP";
    case CXIMAGE_FORMAT_GIF: return "GIF";
    case CXIMAGE_FORMAT_JPG: return "JPEG";
    case CXIMAGE_FORMAT_PNG: return "PNG";
    case CXIMAGE_FORMAT_ICO: return "ICO";
    case CXIMAGE_FORMAT_TIF: return "TIFF";
    case CXIMAGE_FORMAT_TGA: return "TGA";
    case CXIMAGE_FORMAT_PCX: return "PCX";
    case CXIMAGE_FORMAT_WBMP: return "WBMP";
    case CXIMAGE_FORMAT_WMF: return "WMF";
    case CXIMAGE_FORMAT_JP2: return "JP2";
    case CXIMAGE_FORMAT_JPC: return "JPC";
    case CXIMAGE_FORMAT_PGX: return "PGX";
    case CXIMAGE_FORMAT_PNM: return "PNM";
    case CXIMAGE_FORMAT_RAS: return "RAS";
    case CXIMAGE_FORMAT_MNG: return "MNG";
    case CXIMAGE_FORMAT_SKA: return "SKA";
    case CXIMAGE_FORMAT_RAW: return "RAW";
    default: return nullptr;
    }
}

const char* ReasonText(int error)
{
    return error == ENXIO ? "not a regular file" : strerror(error);
}

// A stream that keeps why its first write failed, which the encoder's own
// message does not say.
class ReasonKeepingFile : public CxIOFile {
public:
    explicit ReasonKeepingFile(FILE* fp) : CxIOFile(fp) {}
    int Reason() const { return m_error; }

    size_t Write(const void* buffer, size_t size, size_t count) override
    {
        errno = 0;
        size_t written = CxIOFile::Write(buffer, size, count);
        if (written != count) Keep();
        return written;
    }
    bool PutC(unsigned char c) override
    {
        errno = 0;
        return CxIOFile::PutC(c) || Keep();
    }
    bool Flush() override
    {
        errno = 0;
        return CxIOFile::Flush() || Keep();
    }

private:
    bool Keep()
    {
        if (!m_error) m_error = errno ? errno : EIO;
        return false;
    }
    int m_error = 0;
};

}  // namespace

// The picture goes to a copy beside the file, renamed into place once
// written whole (see SaveCopy): a save that fails leaves the file as it
// was, and says which format failed and why.
bool CxImage::Save(const char* filename, DWORD imagetype)
{
    const char* format = FormatName(imagetype);
    if (!format) {
        SetLastError("Encode: Unknown format");
        return false;
    }
    SaveCopy copy(filename);
    if (!copy.Stream()) {
        SetLastError((std::string("Cannot save ") + format + " file: " + ReasonText(copy.Error())).c_str());
        return false;
    }
    ReasonKeepingFile file(copy.Stream());
    if (!Encode(&file, imagetype)) {
        // The encoder's text, with the format when it does not name it, and
        // the system's reason when a write failed.
        std::string text = info.szLastError;
        if (text.find(format) == std::string::npos) text = std::string("Cannot save ") + format + " file: " + text;
        if (file.Reason()) text = text + ": " + ReasonText(file.Reason());
        SetLastError(text.c_str());
        return false;
    }
    if (!copy.Commit()) {
        SetLastError((std::string("Error saving ") + format + " file: " + ReasonText(copy.Error())).c_str());
        return false;
    }
    return true;
}

bool CxImage::Encode(FILE* hFile, DWORD imagetype)
{
    if (!hFile) return Encode(static_cast<CxFile*>(nullptr), imagetype);
    CxIOFile file(hFile);
    return Encode(&file, imagetype);
}

bool CxImage::EncodeSafeCheck(CxFile* hFile)
{
    if (!hFile) {
        SetLastError("null file handler");
        return true;
    }
    if (!pDib) {
        SetLastError("null image!!!");
        return true;
    }
    return false;
}

// The format object ghosts this image, so no pixel is copied and its
// destructor frees nothing of ours.
bool CxImage::Encode(CxFile* hFile, DWORD imagetype)
{
    char failure[sizeof(info.szLastError)] = "";
    bool written = false;
    switch (imagetype) {
    case CXIMAGE_FORMAT_PNG: written = EncodeAs<CxImagePNG>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_BMP: written = EncodeAs<CxImageBMP>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_JPG: written = EncodeAs<CxImageJPG>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_ICO: written = EncodeAs<CxImageICO>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_TGA: written = EncodeAs<CxImageTGA>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_PCX: written = EncodeAs<CxImagePCX>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_WBMP: written = EncodeAs<CxImageWBMP>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_WMF: written = EncodeAs<CxImageWMF>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_SKA: written = EncodeAs<CxImageSKA>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_RAW: written = EncodeAs<CxImageRAW>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_TIF: written = EncodeAs<CxImageTIF>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_GIF: written = EncodeAs<CxImageGIF>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_MNG: written = EncodeAs<CxImageMNG>(this, hFile, failure); break;
    case CXIMAGE_FORMAT_JP2:
    case CXIMAGE_FORMAT_JPC:
    case CXIMAGE_FORMAT_PGX:
    case CXIMAGE_FORMAT_PNM:
    case CXIMAGE_FORMAT_RAS: written = EncodeAs<CxImageJAS>(this, hFile, failure, imagetype); break;
    default:
        SetLastError("Encode: Unknown format");
        return false;
    }
    if (!written) SetLastError(failure);
    return written;
}
