/*
 * Converts between UTF-8, UTF-16 and Windows-1252. All decoding goes through DecodeUtf8, whose
 * escape mode keeps each undecodable byte as a low surrogate, and Utf8FromWide can turn such a
 * surrogate back into its byte.
 */
#include "platform/win32/Utf16.h"

std::u16string WideFromUtf8(std::string_view text, BadBytes bad)
{
    std::u16string out;
    out.reserve(text.size());
    DecodeUtf8(text, [&](char16_t unit) { out.push_back(unit); }, bad);
    return out;
}

std::string Utf8FromWide(const char16_t* text, std::size_t length, BadBytes bad)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (bad == BadBytes::Escape && c >= 0xDC80 && c < 0xDD00) {
            out.push_back(char(c - 0xDC00));  // an escaped byte
            continue;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        // One to four bytes, by range: below 0x80, below 0x800, below 0x10000, and the rest.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// Windows-1252 0x80-0x9F; from 0xA0 on it is Latin-1. The five bytes the
// code page leaves unassigned stand for the control characters of their number.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Windows-1252 byte of a UTF-16 unit; 0 when the code page has none.
unsigned char Windows1252Byte(char16_t unit)
{
    // Below 0x80 and from 0xA0 to 0xFF, the unit and the byte are equal.
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100))
        return static_cast<unsigned char>(unit);
    // A linear search of the 32 entries. The unassigned bytes hold their own value in the table,
    // so they map back to themselves.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == unit)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

} // namespace

std::optional<std::string> Windows1252FromUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool fits = true;
    bool wellFormed = DecodeUtf8(text, [&](char16_t unit) {
        unsigned char byte = Windows1252Byte(unit);
        // A 0 byte is correct only for U+0000; for any other unit it means the code page has no
        // byte for it.
        fits = fits && (byte != 0 || unit == 0);
        out.push_back(char(byte));
    });
    if (!wellFormed || !fits)
        return std::nullopt;
    return out;
}

std::string Utf8ReadingBadBytesAsWindows1252(std::string_view text)
{
    const char16_t* high = kWindows1252High;
    std::u16string wide;
    wide.reserve(text.size());
    DecodeUtf8(text, [&](char16_t unit) {
        if (unit >= 0xDC80 && unit < 0xDD00) { // an escaped byte
            char16_t byte = char16_t(unit - 0xDC00);
            // An escaped byte is always 0x80 or more. Bytes below 0xA0 go through the table; the
            // rest are Latin-1 and keep their value.
            unit = byte < 0xA0 ? high[byte - 0x80] : byte;
        }
        wide.push_back(unit);
    }, BadBytes::Escape);
    return Utf8FromWide(wide.data(), wide.size());
}
