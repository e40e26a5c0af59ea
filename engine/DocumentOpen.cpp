#include "engine/DocumentOpen.h"

#include "engine/resources/LayerStream.h"
#include "platform/win32/Utf16.h"

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The passwords to try, in order: as given, then its Windows-1252 form
// where that differs (the ANSI text a Windows user types; RC4 and AES-128
// files take their password in that form, AES-256 files in UTF-8), then
// none.
std::vector<std::optional<GooString>> PasswordsToTry(const char* password)
{
    const std::string given = password ? password : "";
    std::vector<std::optional<GooString>> passwords;
    passwords.emplace_back(GooString(given));
    if (std::optional<std::string> ansi = Windows1252FromUtf8(given); ansi && *ansi != given)
        passwords.emplace_back(GooString(*ansi));
    passwords.emplace_back(std::nullopt);
    return passwords;
}

// The document does not open: no presentation is written.
void CannotOpen(const char* pdfPath, const char* reason)
{
    std::printf("Can't open '%s': %s.\n", pdfPath, reason);
}

// Why the core could not read the document.
const char* CoreOpenFailure(int errorCode)
{
    switch (errorCode) {
    case errEncrypted:
        return "the password does not open it";
    case errBadCatalog:
    case errDamaged:
        return "it is damaged or is no PDF";
    case errOpenFile:
        return "it cannot be read";
    default:
        return "the PDF core cannot read it";
    }
}

// Why the file itself could not be opened, from open's errno.
const char* FileOpenFailure(int error)
{
    return error == ENXIO || error == EISDIR ? "it is no regular file"
           : error != 0                      ? std::strerror(error)
                                             : "it cannot be opened";
}

} // namespace

// A fresh stream per attempt.
std::unique_ptr<PDFDoc> OpenDocument(const char* pdfPath, const char* password)
{
    int errorCode = errNone;
    for (const std::optional<GooString>& secret : PasswordsToTry(password)) {
        errno = 0;
        BaseStream* stream = OpenLayerStream(pdfPath);
        if (!stream) {
            CannotOpen(pdfPath, FileOpenFailure(errno));
            return nullptr;
        }
        auto doc = secret ? std::make_unique<PDFDoc>(stream, secret, secret) : std::make_unique<PDFDoc>(stream);
        if (doc->isOk())
            return doc;
        errorCode = doc->getErrorCode();
    }
    CannotOpen(pdfPath, CoreOpenFailure(errorCode));
    return nullptr;
}
