#include "engine/DocumentOpen.h"

#include "engine/resources/LayerStream.h"
#include "platform/win32/Utf16.h"

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <PDFDocEncoding.h>
#include <goo/GooString.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The PDFDocEncoding bytes of UTF-8 text, the form the format gives RC4
// and AES-128 passwords; none when a character has no byte there.
std::optional<std::string> PdfDocEncodingFromUtf8(const std::string& text)
{
    std::string out;
    bool fits = true;
    bool wellFormed = DecodeUtf8(text, [&](char16_t unit) {
        int byte = 0;
        while (byte < 256 && (pdfDocEncoding[byte] != unit || unit == 0))
            ++byte;
        fits = fits && byte < 256;
        out.push_back(char(byte));
    });
    if (!wellFormed || !fits)
        return std::nullopt;
    return out;
}

// The passwords to try, in order: as given, then its Windows-1252 form
// (the ANSI text a Windows user types), then its PDFDocEncoding form (what
// writers store for RC4 and AES-128 files; it differs from Windows-1252 in
// the euro sign, dashes and typographic quotes), each where it differs from
// those before; AES-256 files take UTF-8, as given. Then none.
std::vector<std::optional<GooString>> PasswordsToTry(const char* password)
{
    const std::string given = password ? password : "";
    std::vector<std::string> forms = {given};
    for (const std::optional<std::string>& form : {Windows1252FromUtf8(given), PdfDocEncodingFromUtf8(given)})
        if (form && std::find(forms.begin(), forms.end(), *form) == forms.end())
            forms.push_back(*form);
    std::vector<std::optional<GooString>> passwords(forms.begin(), forms.end());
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

// Why the file itself could not be opened, from open's errno; a named
// file that opens without one holds nothing to read.
const char* FileOpenFailure(const char* pdfPath, int error)
{
    return error == ENXIO || error == EISDIR ? "it is no regular file"
           : error != 0                      ? std::strerror(error)
           : *pdfPath                        ? "it is empty"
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
            CannotOpen(pdfPath, FileOpenFailure(pdfPath, errno));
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
