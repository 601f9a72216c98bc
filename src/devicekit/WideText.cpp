#include "devicekit/WideText.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool scalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The length of the UTF-8 sequence a lead byte starts and its payload bits, or 0.
int sequenceLength(unsigned char lead, char32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

} // namespace

std::wstring widened(const std::string& utf8) {
    std::wstring text;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const int length = sequenceLength(static_cast<unsigned char>(utf8[i]), c);
        int taken = 1;
        bool valid = length > 0 && i + std::size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are invalid too.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < least[length] || !scalarValue(c)))
            valid = false;
        if (valid)
            taken = length;
        text += static_cast<wchar_t>(valid ? c : Replacement);
        i += std::size_t(taken);
    }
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
