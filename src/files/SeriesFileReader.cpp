/*
 * Reads series files ("Multiple", a date line, then scan blocks) and display files ("Single", a
 * pixel count, then one block), either from bytes in memory or from a file read in chunks. Lines
 * hands out lines without their ends and notes whether a CR and the LF were there. BlockReader
 * takes a header line, learns the record layout from the first record, checks every pixel index,
 * and builds channels when the empty line ends the block. A series that ends inside a block keeps
 * the blocks before it and reports the cut block's header line; any other fault throws, naming the
 * file and the line.
 */
#include "files/SeriesFileReader.h"

#include "base/NumberChars.h"
#include "base/VisibleText.h"
#include "files/TextLines.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// One line of the text without its line end; `ended` false for a last line without its LF.
struct Line {
    std::string_view text;
    // Set when a CR before the LF was stripped; kindOf uses it to tell apart the two layouts that
    // have 3 fields.
    bool carriageReturn = false;
    bool ended = true;
};

class Lines {
public:
    // All of a text at once.
    Lines(QByteArrayView text, const QString& name)
        : rest_(text.data(), std::size_t(text.size())), name_(name) {}
    // A file read a chunk at a time as the lines need it, so its bytes are parsed while they
    // are still in the cache; a read error throws UnreadableFile naming the file.
    Lines(int file, const QString& name) : file_(file), name_(name) {}

    // The line stays valid until the next call. A line of more than TextLines::MaxLineBytes
    // bytes before its LF throws UnreadableFile as TextLines does, once that many are read.
    std::optional<Line> next() {
        // Reading stops as soon as the unread rest holds an LF, passes the line bound, or reaches
        // the end of the file, so the buffer never grows far past the bound.
        std::size_t lineFeed = rest_.find('\n');
        while (lineFeed == std::string_view::npos && !tooLong(rest_.size()) && readMore())
            lineFeed = rest_.find('\n');
        // Nothing unread is left, so a final LF never yields an extra empty line.
        if (rest_.empty())
            return std::nullopt;
        ++number_;
        // A last line without an LF is measured whole; past the bound it is refused even though
        // the file ends there.
        if (tooLong(lineFeed == std::string_view::npos ? rest_.size() : lineFeed))
            throw UnreadableFile(QString("Could not read %1: line %2 is longer than %3 bytes")
                                     .arg(name_)
                                     .arg(number_)
                                     .arg(TextLines::MaxLineBytes)
                                     .toStdString());
        Line line;
        line.ended = lineFeed != std::string_view::npos;
        line.text = rest_.substr(0, lineFeed);
        // A last line without an LF takes the whole rest, so the next call returns nothing.
        rest_.remove_prefix(line.ended ? lineFeed + 1 : rest_.size());
        // Only one CR is stripped: "a\r\r" keeps "a\r" as its text.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.remove_suffix(1);
            line.carriageReturn = true;
        }
        return line;
    }
    std::int64_t number() const { return number_; }

private:
    static bool tooLong(std::size_t bytes) { return bytes > std::size_t(TextLines::MaxLineBytes); }

    // The unread rest moved to the front and more read after it; false at the end of the file.
    bool readMore() {
        // Negative for a text given whole, and again after the first zero-byte read, so the file
        // is never read past its end.
        if (file_ < 0)
            return false;
        constexpr qsizetype Chunk = 1 << 20;
        const auto kept = static_cast<qsizetype>(rest_.size());
        // Earlier lines point into this buffer, which is why a line lasts only until the next
        // call; the rest is moved only when it is not already at the front.
        if (kept > 0 && rest_.data() != buffer_.constData())
            std::memmove(buffer_.data(), rest_.data(), std::size_t(kept));
        // A line longer than the chunk makes the buffer grow to hold it, up to the bound.
        buffer_.resize(std::max(buffer_.size(), kept + Chunk));
        for (;;) {
            const ssize_t n =
                ::read(file_, buffer_.data() + kept, std::size_t(buffer_.size() - kept));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw UnreadableFile(QString("Could not read %1: %2")
                                         .arg(name_, QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
            rest_ = std::string_view(buffer_.constData(), std::size_t(kept + n));
            // End of file: the descriptor is marked spent, while rest_ still holds the kept bytes
            // for a last line that has no LF.
            if (n == 0)
                file_ = -1;
            return n > 0;
        }
    }

    std::string_view rest_;
    QByteArray buffer_;
    int file_ = -1;
    QString name_;
    std::int64_t number_ = 0;
};

// The blank-separated number of a field, blanks around it allowed; integers are whole numbers
// within T, reals finite.
template <class T> std::optional<T> number(std::string_view field) {
    // Only blanks are trimmed: "  42 " reads as 42, but a tab makes the field no number.
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    T value{};
    if constexpr (std::is_floating_point_v<T>) {
        // A field that readShortDecimal does not accept goes on to from_chars below.
        if (readShortDecimal(field, value))
            return value;
    } else {
        // Up to nine digits fit every integer type read here; from_chars reads the others.
        std::int64_t whole = 0;
        std::size_t k = 0;
        // A field of 1 to 9 digits and nothing else is summed here; a sign, a longer run of digits
        // or any other character falls through to from_chars.
        for (; k < field.size() && k < 9 && static_cast<unsigned>(field[k] - '0') < 10; ++k)
            whole = whole * 10 + (field[k] - '0');
        if (k > 0 && k == field.size() && whole <= std::numeric_limits<T>::max())
            return static_cast<T>(whole);
    }
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    // An empty field, a partial parse such as "12x", or a value outside T's range gives nothing.
    if (field.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    // from_chars accepts "inf" and "nan"; they are refused here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}

// The comma-separated fields of a record, without copying them.
class Fields {
public:
    explicit Fields(std::string_view text) : rest_(text) {}
    // Once the last field is taken the rest is empty, so further calls return empty fields, which
    // no number accepts.
    std::string_view next() {
        const std::size_t comma = rest_.find(',');
        const std::string_view field = rest_.substr(0, comma);
        rest_.remove_prefix(comma == std::string_view::npos ? rest_.size() : comma + 1);
        return field;
    }

private:
    std::string_view rest_;
};

// The record's first fields, as many as `first` holds, and how many it has in all.
template <std::size_t N>
std::size_t splitFields(std::string_view text, std::array<std::string_view, N>& first) {
    // For "0,1.5,2.5,9" with N 3, the first three fields are kept and 4 is returned; fields past N
    // are only counted.
    std::size_t count = 0, start = 0;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == ',') {
            if (count < N)
                first[count] = text.substr(start, k - start);
            ++count;
            start = k + 1;
        }
    if (count < N)
        first[count] = text.substr(start);
    return count + 1;
}

// The number of commas plus one: an empty text counts as one field, and a trailing comma adds an
// empty last field.
std::size_t fieldCount(std::string_view text) {
    std::size_t count = 1;
    for (char c : text)
        count += c == ',';
    return count;
}

[[noreturn]] void refuse(const QString& name, std::int64_t line, const char* why) {
    throw std::runtime_error(
        QString("Could not read %1: line %2 %3").arg(name).arg(line).arg(why).toStdString());
}

// The record layouts a block can have; the block's first record fixes which one applies.
enum class Kind {
    AverageOneChannel,
    AverageTwoChannels,
    IndividualOneChannel,
    IndividualTwoChannels
};

class BlockReader {
public:
    BlockReader(Lines& lines, const QString& name) : lines_(lines), name_(name) {}

    // The block from its header line on; nothing when the text ends before the block does.
    std::optional<ReadScanBlock> read(const Line& header) {
        // The block is reset for each read, while lastRecords_ carries over from the block before.
        block_ = ReadScanBlock{};
        readHeader(header);
        std::vector<double> xs;
        // A series' blocks are alike: room for as many records as the last one had.
        xs.reserve(lastRecords_);
        bool first = true;
        while (const auto line = lines_.next()) {
            // A record without an LF means the text ended inside the block: the block is dropped,
            // not refused.
            if (!line->ended)
                return std::nullopt;
            // An empty line ends the block; a block that would hold no records is refused.
            if (line->text.empty()) {
                if (first)
                    refuse(lines_.number(), "ends the block before its first record");
                finish(xs);
                return std::move(block_);
            }
            // Only the first record picks the layout; a later record that does not fit it is
            // refused by readRecord.
            if (first)
                kind_ = kindOf(*line);
            first = false;
            readRecord(line->text, xs);
        }
        return std::nullopt;
    }

private:
    void readHeader(const Line& header) {
        constexpr std::string_view Start = "Scan ";
        std::string_view text = header.text;
        const std::size_t comma = text.find(',');
        // The header must start with "Scan ", contain a comma and have only blanks after it, as in
        // "Scan 12,   ".
        if (!text.starts_with(Start) || comma == std::string_view::npos ||
            text.find_first_not_of(' ', comma + 1) != std::string_view::npos)
            refuse(lines_.number(), "is not the first line of a scan block (\"Scan <n>,\")");
        // The text between "Scan " and the comma, with blanks trimmed, must be a whole number from
        // 0 to 65535.
        const auto number = ::number<std::int32_t>(text.substr(Start.size(), comma - Start.size()));
        if (!number || *number < 0 || *number > 65535)
            refuse(lines_.number(), "does not give the block a number from 0 to 65535");
        block_.number = *number;
    }

    Kind kindOf(const Line& line) const {
        const std::size_t fields = fieldCount(line.text);
        // Index, x, counts and the empty field after the trailing comma make at least 4 fields.
        // This test comes first, since 4 or 6 such fields would also match a rule below.
        if (fields >= 4 && line.text.back() == ',')
            return Kind::IndividualOneChannel;
        if (fields == 2)
            return Kind::AverageOneChannel;
        // Records of averages end with LF alone, those of individual scans with CR LF.
        if (fields == 3 && !line.carriageReturn)
            return Kind::AverageTwoChannels;
        // Any other multiple of 3 is a two-channel scan line of fields / 3 elements; this includes
        // 3 fields ended by CR LF.
        if (fields % 3 == 0)
            return Kind::IndividualTwoChannels;
        refuse(lines_.number(), "is no record of a scan block");
    }

    // Indices must count up from 0 with no gap: the record number in most layouts, the element's
    // position within a two-channel scan line.
    void index(std::string_view field, std::size_t expected) const {
        const auto value = number<std::int64_t>(field);
        if (!value || *value != static_cast<std::int64_t>(expected))
            refuse(lines_.number(), "does not hold the next pixel number");
    }

    double real(std::string_view field) const {
        const auto value = number<double>(field);
        if (!value)
            refuse(lines_.number(), "holds a value that is no number");
        return *value;
    }

    std::int32_t count(std::string_view field) const {
        const auto value = number<std::int32_t>(field);
        if (!value)
            refuse(lines_.number(), "holds a count that is no whole number");
        return *value;
    }

    void readRecord(std::string_view text, std::vector<double>& xs) {
        // The number of records read so far, which is the index this record must carry in the
        // average and one-channel layouts.
        const std::size_t record = xs.size();
        switch (kind_) {
        case Kind::AverageOneChannel:
        case Kind::AverageTwoChannels: {
            const bool two = kind_ == Kind::AverageTwoChannels;
            std::array<std::string_view, 3> fields;
            // Exactly 2 or 3 fields; an extra field, even an empty one, is refused.
            if (splitFields(text, fields) != (two ? 3U : 2U))
                refuse(lines_.number(), two ? "is no record of two channels' averages"
                                            : "is no record of one channel's averages");
            // The channels are created with the first record, with room reserved for as many
            // values as the last block had.
            if (block_.channels.empty()) {
                block_.channels.resize(two ? 2 : 1);
                for (auto& channel : block_.channels)
                    channel.reserve(lastRecords_);
            }
            if (two) {
                // Two-channel averages carry no x: the index is checked and used as x.
                index(fields[0], record);
                xs.push_back(double(record));
            } else {
                // A one-channel average gives x in its first field, and that field is not checked
                // against the record number.
                xs.push_back(real(fields[0]));
            }
            for (std::size_t k = 0; k < block_.channels.size(); ++k)
                block_.channels[k].push_back(real(fields[k + 1]));
            return;
        }
        case Kind::IndividualOneChannel: {
            const std::size_t fields = fieldCount(text);
            Fields field(text);
            // Index, x and the empty last field leave fields - 3 scans: "0,1.5,10,12," has 5
            // fields and 2 scans.
            const std::size_t scans = fields - 3;
            if (fields < 4 || text.back() != ',' || (!xs.empty() && scans != block_.scans.size()))
                refuse(lines_.number(), "does not hold the pixel, x and the same number of "
                                        "scans as the records before it");
            block_.scans.resize(scans);
            index(field.next(), record);
            xs.push_back(real(field.next()));
            // Each scan takes this pixel's count; the empty last field is never read.
            for (auto& scan : block_.scans)
                scan.push_back(count(field.next()));
            return;
        }
        case Kind::IndividualTwoChannels: {
            const std::size_t fields = fieldCount(text);
            Fields field(text);
            // Each line is one scan: one triple of index, count and value per element.
            const std::size_t elements = fields / 3;
            // Every scan line must have as many elements as the first.
            if (fields % 3 != 0 ||
                (!block_.scans.empty() && elements != block_.scans.front().size()))
                refuse(lines_.number(), "does not hold pixel, count and value of the same number "
                                        "of elements as the scans before it");
            std::vector<std::int32_t>& scan = block_.scans.emplace_back();
            scan.reserve(elements);
            // Values are kept from the first scan only; later scans' values are still checked as
            // numbers but then dropped.
            const bool firstScan = xs.empty();
            for (std::size_t k = 0; k < elements; ++k) {
                index(field.next(), k);
                scan.push_back(count(field.next()));
                const double value = real(field.next());
                if (firstScan)
                    xs.push_back(value);
            }
            return;
        }
        }
    }

    // Splits the records into the block's channels: a two-channel block holds each channel in
    // the records from 0 to half the elements.
    void finish(std::vector<double>& xs) {
        // Remembered so the next block reserves as much room; for two-channel scans this is the
        // element count of one line, not the number of lines.
        lastRecords_ = xs.size();
        if (xs.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
            refuse(lines_.number(), "ends a block of more elements than a device can have");
        block_.elements = static_cast<std::int32_t>(xs.size());
        block_.average = kind_ == Kind::AverageOneChannel || kind_ == Kind::AverageTwoChannels;
        switch (kind_) {
        case Kind::AverageOneChannel:
        case Kind::AverageTwoChannels:
            // Each column keeps its first half: of 2048 records, each channel keeps records 0 to
            // 1023.
            if (kind_ == Kind::AverageTwoChannels)
                for (auto& channel : block_.channels)
                    channel.resize(xs.size() / 2);
            break;
        case Kind::IndividualOneChannel: {
            const auto scans = static_cast<std::int64_t>(block_.scans.size());
            std::vector<double>& channel = block_.channels.emplace_back(xs.size());
            for (std::size_t i = 0; i < xs.size(); ++i) {
                std::int64_t sum = 0;
                for (const auto& scan : block_.scans)
                    sum += scan[i];
                // A mean by integer division: counts 10 and 13 give 23 / 2 = 11. A block without
                // scans gets zeros.
                channel[i] = static_cast<double>(scans > 1 ? sum / scans : sum);
            }
            break;
        }
        case Kind::IndividualTwoChannels: {
            // The first scan's value column is split into halves: with 5 elements, half is 2, so
            // the channels take elements 0-1 and 2-3 and element 4 is dropped. No wavelengths are
            // set for this layout.
            const auto half = static_cast<std::ptrdiff_t>(xs.size() / 2);
            block_.channels.emplace_back(xs.begin(), xs.begin() + half);
            block_.channels.emplace_back(xs.begin() + half, xs.begin() + 2 * half);
            xs.clear();
            return;
        }
        }
        // Two-channel averages only have indices as x, so they never set wavelengths.
        if (kind_ == Kind::AverageTwoChannels)
            return;
        // x becomes the block's wavelengths only when some value differs from its index: {0, 1, 2}
        // sets none, while {400.5, 401.0} sets both values.
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (xs[i] != double(i)) {
                block_.wavelengths = std::move(xs);
                return;
            }
    }

    [[noreturn]] void refuse(std::int64_t line, const char* why) const {
        ::refuse(name_, line, why);
    }

    // Both are references, so the Lines object and the name must outlive the reader, as they do in
    // readSeries and readDisplay.
    Lines& lines_;
    const QString& name_;
    ReadScanBlock block_;
    Kind kind_ = Kind::AverageOneChannel;
    std::size_t lastRecords_ = 0;
};

QString nameOf(const char* what, const QString& path) {
    return QString("the %1 \"%2\"").arg(QLatin1String(what), visibleText(path));
}

// The file opened without waiting, as readTextFile opens one, closed when it goes.
class OpenFile {
public:
    OpenFile(const QString& path, const QString& name) {
        const auto unreadable = [&name](const QString& why) {
            return QString("Could not read %1: %2").arg(name, why).toStdString();
        };
        // An empty path, or one that holds a NUL, is never passed to open and ends as "it cannot
        // be opened".
        if (!path.isEmpty() && !path.contains(QChar(0))) {
            const QByteArray native = QFile::encodeName(path);
            do {
                // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a
                // writer; fstat then refuses the FIFO.
                fd_ = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            } while (fd_ < 0 && errno == EINTR);
        }
        if (fd_ < 0)
            throw UnreadableFile(unreadable("it cannot be opened"));
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd_);
            throw NotARegularFile(unreadable("it is not a regular file"));
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd_); }
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

SeriesFileContent readSeries(Lines& lines, const QString& name) {
    SeriesFileContent content;
    const auto first = lines.next();
    if (!first || first->text != "Multiple")
        refuse(name, 1, "is not \"Multiple\"");
    const auto date = lines.next();
    // The date line must end with an LF; its text is kept as UTF-8 without any check of its form.
    if (!date || !date->ended)
        refuse(name, 2, "is not the date line; the file ends before it");
    content.dateTimeLine =
        QString::fromUtf8(date->text.data(), static_cast<qsizetype>(date->text.size()));
    BlockReader reader(lines, name);
    // No extra empty line may stand between blocks: it would be read as a header and refused.
    while (const auto header = lines.next()) {
        const std::int64_t headerLine = lines.number();
        // A header without an LF, or a block whose text ends before its empty line, stops the
        // reading; the blocks before it are returned and the cut header's line is noted instead of
        // refused.
        if (!header->ended) {
            content.cutBlockLine = headerLine;
            break;
        }
        auto block = reader.read(*header);
        if (!block) {
            content.cutBlockLine = headerLine;
            break;
        }
        content.blocks.push_back(std::move(*block));
    }
    return content;
}

ReadScanBlock readDisplay(Lines& lines, const QString& name) {
    const auto first = lines.next();
    if (!first || first->text != "Single")
        refuse(name, 1, "is not \"Single\"");
    const auto pixels = lines.next();
    const auto count = pixels ? number<std::int32_t>(pixels->text) : std::nullopt;
    if (!count || *count < 0)
        refuse(name, 2, "is not the number of pixels");
    const auto header = lines.next();
    if (!header)
        refuse(name, 3, "is not the first line of a scan block; the file ends before it");
    BlockReader reader(lines, name);
    auto block = reader.read(*header);
    // A display block cut off by the end of the text is refused, unlike in a series.
    if (!block)
        refuse(name, lines.number(), "ends the file before the block's empty line");
    if (block->elements != *count)
        refuse(name, 2, "gives another number of pixels than the block holds");
    // Only empty lines may follow the one block.
    while (const auto line = lines.next())
        if (!line->text.empty())
            refuse(name, lines.number(), "follows the block; a display file holds one");
    return std::move(*block);
}

} // namespace

SeriesFileContent readSeriesText(QByteArrayView text, const QString& name) {
    Lines lines(text, name);
    return readSeries(lines, name);
}

SeriesFileContent readSeriesFile(const QString& path) {
    const QString name = nameOf("series file", path);
    // The descriptor is closed when file goes out of scope, also when reading throws; Lines only
    // borrows it.
    const OpenFile file(path, name);
    Lines lines(file.descriptor(), name);
    return readSeries(lines, name);
}

ReadScanBlock readDisplayText(QByteArrayView text, const QString& name) {
    Lines lines(text, name);
    return readDisplay(lines, name);
}

ReadScanBlock readDisplayFile(const QString& path) {
    const QString name = nameOf("display file", path);
    const OpenFile file(path, name);
    Lines lines(file.descriptor(), name);
    return readDisplay(lines, name);
}
