#include "webcam/WideText.h"

#include <glib.h>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool scalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

std::wstring widened(const std::string& utf8) {
    gchar* valid = g_utf8_make_valid(utf8.data(), gssize(utf8.size()));
    glong count = 0;
    gunichar* characters = g_utf8_to_ucs4_fast(valid, -1, &count);
    std::wstring text(characters, characters + count);
    g_free(characters);
    g_free(valid);
    return text;
}

std::string narrowed(const std::wstring& text) {
    std::string utf8;
    for (const wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!scalarValue(c))
            c = Replacement;
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
