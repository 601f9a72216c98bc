#pragma once

#include "base/NumberChars.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <string_view>

// Appends a table's text to a QByteArray through a plain pointer: a record asks for room once and
// its fields are then written without a call or a check each. The array has its final size once
// the appender is gone.
class TextAppender {
public:
    explicit TextAppender(QByteArray& out) : out_(out), size_(out.size()) {}
    TextAppender(const TextAppender&) = delete;
    TextAppender& operator=(const TextAppender&) = delete;
    ~TextAppender() { out_.resize(size()); }

    // Room for `characters` more, kept until the next call.
    void reserve(qsizetype characters) {
        const qsizetype written = size();
        if (out_.size() - written < characters) {
            out_.resize(std::max(written + characters, 2 * out_.size()));
        }
        at_ = out_.data() + written;
    }
    void put(char c) { *at_++ = c; }
    void put(std::string_view text) {
        // The separators and line ends are a few bytes: copied without a call.
        if (text.size() <= 8) {
            for (const char c : text)
                *at_++ = c;
            return;
        }
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void integer(std::int64_t value) {
        if (value < 0)
            *at_++ = '-';
        // The magnitude of the lowest value too, computed without overflow.
        at_ = unsignedChars(at_, value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value));
    }
    // Right-aligned in at least `width` characters.
    void integer(std::int64_t value, int width) {
        char* start = at_;
        integer(value);
        padFrom(start, width);
    }
    void shortest(double value) { at_ = shortestChars(at_, value); }
    void fixedOneDecimal(double value, int width) {
        char* start = at_;
        at_ = fixedOneDecimalChars(at_, value);
        padFrom(start, width);
    }

    // What a field may need at most: the longest number and a separator.
    static constexpr qsizetype FieldRoom = NumberCharsRoom + 2;

private:
    qsizetype size() const { return at_ ? at_ - out_.constData() : size_; }
    // The text written from start moved right behind blanks, to fill the width.
    void padFrom(char* start, int width) {
        const auto length = static_cast<int>(at_ - start);
        if (length >= width)
            return;
        std::memmove(start + (width - length), start, static_cast<std::size_t>(length));
        std::memset(start, ' ', static_cast<std::size_t>(width - length));
        at_ = start + width;
    }

    QByteArray& out_;
    qsizetype size_;
    char* at_ = nullptr;
};
