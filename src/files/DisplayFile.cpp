/*
 * Writes and reads display files, which hold the line "Single", a count line, a skipped line and
 * then "x,y" records. loadDisplay is the lenient reader: it takes the leading numbers from the
 * first 25 characters of each record into chart series 0. Points are staged in local vectors, so
 * series0 changes only after the loop has finished. readDisplayChannels is the strict reader: each
 * record must carry the next pixel number and one or two numeric fields, and any other content
 * throws an error that names the line.
 */
#include "files/DisplayFile.h"

#include "base/NumberText.h"
#include "base/VisibleText.h"
#include "files/ScanBlock.h"
#include "files/WholeFile.h"

#include <QByteArrayView>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// loadDisplay looks at no more than this many leading bytes of any line.
constexpr qsizetype KeptChars = 25;
// Kept as the maximum whenever no record numbered count - 1 is read, for example when count is 0
// or the file runs out early.
constexpr double UnloadedBottomMaximum = 9999.0;

// A record's number: its leading real, and 0 where that lies outside the range of a double.
double recordNumber(QByteArrayView text) {
    const double value = LeadingReal(text);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

QByteArray DisplayFileText(std::int32_t pixelCount, const QByteArray& block) {
    // The block is appended unchanged, so it must bring its own line endings.
    return "Single\r\n" + formatN(pixelCount).toLatin1() + "\r\n" + block;
}

void writeDisplayFile(const QString& path, std::int32_t pixelCount, const QByteArray& block) {
    writeWholeFile(path, DisplayFileText(pixelCount, block), "display file");
}

LoadedDisplay loadDisplay(TextLines& text, ChartSeries& series0) {
    LoadedDisplay result;
    const auto nextKept = [&text] { return text.nextView(KeptChars); };
    // Any other first line returns loaded as false, with nothing else set and series0 untouched.
    if (nextKept().value_or(QByteArrayView()) != QByteArrayView("Single"))
        return result;
    result.loaded = true;
    // A zero or negative count makes the loop below run no times; the reserve is clamped to 0 by
    // std::max.
    const std::int32_t count = LeadingInteger(nextKept().value_or(QByteArrayView()));
    nextKept();
    result.bottomMaximum = UnloadedBottomMaximum;

    // Points go to the series only once the whole file has been read, so a file that fails
    // part way leaves the chart as it was.
    const std::size_t points = std::min(series0.x.size(), series0.y.size());
    std::vector<double> xs, ys;
    xs.reserve(std::min(points, static_cast<std::size_t>(std::max(count, 0))));
    ys.reserve(xs.capacity());
    // For example, a count of 100 with a 50-point series loads 50 records, and bottomMaximum stays
    // 9999.0 because k never reaches 99.
    for (std::int32_t k = 0; k < count && static_cast<std::size_t>(k) < points; ++k) {
        const std::optional<QByteArrayView> kept = nextKept();
        if (!kept)
            break;
        const auto* comma = static_cast<const char*>(
            std::memchr(kept->data(), ',', static_cast<std::size_t>(kept->size())));
        if (!comma)
            break;
        // x is read from the bytes before the first comma and y from the bytes after it, both
        // within the 25 kept characters.
        const double x = recordNumber(kept->first(comma - kept->data()));
        if (k == 0)
            result.bottomMinimum = x;
        if (k == count - 1)
            result.bottomMaximum = x;
        xs.push_back(x);
        ys.push_back(recordNumber(kept->sliced(comma - kept->data() + 1)));
    }
    // Points are copied onto the start of the series; points beyond xs.size() keep their earlier
    // values.
    std::copy(xs.begin(), xs.end(), series0.x.begin());
    std::copy(ys.begin(), ys.end(), series0.y.begin());
    result.count = static_cast<std::int32_t>(xs.size());
    return result;
}

std::optional<LoadedDisplay> loadDisplayFile(const QString& path, ChartSeries& series0) {
    std::optional<LoadedDisplay> loaded;
    // readTextFile's result is not needed: loaded stays empty when the callback never runs.
    readTextFile(path, QStringLiteral("display file"),
                 [&](TextLines& text) { loaded = loadDisplay(text, series0); });
    return loaded;
}

namespace {

// A whole field as a finite number, blanks around it allowed.
std::optional<double> fieldValue(const QByteArray& field) {
    // Blanks are trimmed because std::from_chars accepts no leading space or '+'. The isfinite
    // test rejects the "inf" and "nan" that from_chars would accept.
    const QByteArray text = field.trimmed();
    double value = 0;
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

DisplayChannels readDisplayChannels(TextLines& text, const QString& name) {
    DisplayChannels channels;
    auto refuse = [&](int line, const QString& why) {
        throw std::runtime_error(
            QString("Could not read %1: line %2 %3").arg(name).arg(line).arg(why).toStdString());
    };
    if (text.next().value_or(QByteArray()) != "Single")
        refuse(1, "is not \"Single\"");
    text.next();
    text.next();
    int line = 3;
    while (auto record = text.next()) {
        ++line;
        // A blank line ends the records, and anything after it is ignored.
        if (record->trimmed().isEmpty())
            break;
        const QList<QByteArray> fields = record->split(',');
        if (fields.size() < 2 || fields.size() > 3)
            refuse(line, "is no record of averages (pixel and one or two values)");
        const auto pixel = fieldValue(fields[0]);
        // Pixel numbers must run 0, 1, 2 and so on by position, so the third record must hold 2;
        // "2.0" passes as well.
        if (!pixel || *pixel != double(channels.ch1.size()))
            refuse(line, "does not hold the next pixel number");
        const auto first = fieldValue(fields[1]);
        const auto second = fields.size() == 3 ? fieldValue(fields[2]) : std::optional(0.0);
        if (!first || !second)
            refuse(line, "holds a value that is no number");
        // The first record decides between one and two channels. For example, "0,5,6" followed by
        // "1,7" is refused.
        if (!channels.ch1.empty() && channels.ch2.empty() != (fields.size() == 2))
            refuse(line, "holds another number of channels than the records before it");
        channels.ch1.push_back(*first);
        if (fields.size() == 3)
            channels.ch2.push_back(*second);
    }
    return channels;
}

DisplayChannels readDisplayChannels(const QString& path) {
    const QString name = QString("the display file \"%1\"").arg(visibleText(path));
    DisplayChannels channels;
    const bool opened = readTextFile(
        path, "display file", [&](TextLines& text) { channels = readDisplayChannels(text, name); });
    // Unlike loadDisplayFile, a file that cannot be opened is an error here.
    if (!opened)
        throw UnreadableFile(
            QString("Could not read %1: it cannot be opened").arg(name).toStdString());
    return channels;
}
