/*
 * Formats one scan block of a series as text: a "Scan <n>," header line with CR LF, then records
 * in one of four layouts chosen by saveAverage and singleChannel, then an empty CR LF line that
 * ends the block. Values missing from the inputs are written as zero, so the number of records
 * depends only on pixelCount and averaging. All four builders write through one TextAppender,
 * which reserves room before each record. formatN, formatI5 and formatR5 give the same fields one
 * at a time as strings.
 */
#include "files/ScanBlock.h"

#include "files/TextAppender.h"

#include <cstddef>
#include <functional>

namespace {

constexpr int FieldWidth = 5;
// A record's fields at most, and the separators and line end.
constexpr qsizetype RecordRoom = 3 * TextAppender::FieldRoom + 2;

// Zero for an index beyond the series, so a series shorter than pixelCount still gives every
// record.
double pointAt(const std::vector<double>& values, std::int64_t i) {
    return static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0;
}

// Zero when either the scan or the pixel lies beyond the data, as pointAt does for values.
std::int32_t countAt(const RawDataValues& seriesData, std::int64_t scan, std::int64_t i) {
    if (static_cast<std::size_t>(scan) >= seriesData.size())
        return 0;
    const std::vector<std::int32_t>& row = seriesData[static_cast<std::size_t>(scan)];
    return static_cast<std::size_t>(i) < row.size() ? row[static_cast<std::size_t>(i)] : 0;
}

// One LF-ended record per pixel: x with one decimal when wavelengthUnits is set, otherwise the
// bare pixel index, then the channel's value.
void putAverageOneChannel(TextAppender& out, const ScanBlockInputs& in, std::int64_t p) {
    for (std::int64_t i = 0; i < p; ++i) {
        out.reserve(RecordRoom);
        if (in.wavelengthUnits)
            out.fixedOneDecimal(pointAt(in.series0.x, i), FieldWidth);
        else
            out.integer(i);
        out.put(',');
        out.fixedOneDecimal(pointAt(in.series0.y, i), FieldWidth);
        out.put('\n');
    }
}

// Pixel index and both channels' values, ended by LF alone; no x is written, even with wavelength
// units.
void putAverageTwoChannels(TextAppender& out, const ScanBlockInputs& in, std::int64_t p) {
    for (std::int64_t i = 0; i < p; ++i) {
        out.reserve(RecordRoom);
        out.integer(i);
        out.put(',');
        out.fixedOneDecimal(pointAt(in.series0.y, i), FieldWidth);
        out.put(',');
        out.fixedOneDecimal(pointAt(in.series1.y, i), FieldWidth);
        out.put('\n');
    }
}

// Index, x, then each scan's count followed by a comma, so with 3 scans a record ends in ","
// before CR LF and has 6 fields, the last one empty.
void putIndividualOneChannel(TextAppender& out, const ScanBlockInputs& in, std::int64_t p,
                             std::int64_t scans) {
    for (std::int64_t i = 0; i < p; ++i) {
        out.reserve(RecordRoom);
        out.integer(i);
        out.put(',');
        out.fixedOneDecimal(pointAt(in.series0.x, i), FieldWidth);
        out.put(',');
        for (std::int64_t s = 0; s < scans; ++s) {
            out.reserve(TextAppender::FieldRoom + 2);
            out.integer(countAt(in.seriesData, s, i), FieldWidth);
            out.put(',');
        }
        out.put("\r\n");
    }
}

// One CR LF line per scan, holding one triple per pixel (index, this scan's count, channel 0's
// value), with commas between the triples.
void putIndividualTwoChannels(TextAppender& out, const ScanBlockInputs& in, std::int64_t p,
                              std::int64_t scans) {
    for (std::int64_t s = 0; s < scans; ++s) {
        for (std::int64_t i = 0; i < p; ++i) {
            out.reserve(RecordRoom);
            if (i > 0)
                out.put(',');
            out.integer(i);
            out.put(',');
            out.integer(countAt(in.seriesData, s, i), FieldWidth);
            out.put(',');
            out.fixedOneDecimal(pointAt(in.series0.y, i), FieldWidth);
        }
        out.reserve(2);
        out.put("\r\n");
    }
}

// A guess of the block's size from typical field widths, so building it rarely reallocates.
qsizetype expectedSize(const ScanBlockInputs& in, std::int64_t p, std::int64_t scans) {
    // With p 2048, 3 scans and one channel saved scan by scan: 16 + 2048 * (20 + 3 * 7) = 83984
    // bytes.
    constexpr std::int64_t Header = 16;
    constexpr std::int64_t Record = 20;
    constexpr std::int64_t Count = 7;
    std::int64_t records = 0;
    if (in.saveAverage)
        records = p * Record;
    else if (in.singleChannel)
        records = p * (Record + scans * Count);
    else
        records = scans * p * Record;
    return static_cast<qsizetype>(Header + records);
}

// The inner scope ends the appender before its bytes are turned into a QString.
QString fieldText(const std::function<void(TextAppender&)>& field) {
    QByteArray text;
    {
        TextAppender out(text);
        out.reserve(TextAppender::FieldRoom);
        field(out);
    }
    return QString::fromLatin1(text);
}

} // namespace

QString formatN(std::int64_t value) {
    return fieldText([value](TextAppender& out) { out.integer(value); });
}

QString formatI5(std::int64_t value) {
    return fieldText([value](TextAppender& out) { out.integer(value, FieldWidth); });
}

QString formatR5(double value) {
    return fieldText([value](TextAppender& out) { out.fixedOneDecimal(value, FieldWidth); });
}

QByteArray ScanBlockText(const ScanBlockInputs& in) {
    // Clamped at zero so expectedSize never multiplies by a negative count; the loops would write
    // nothing for it either way.
    const std::int64_t p = in.pixelCount > 0 ? in.pixelCount : 0;
    const std::int64_t scans = in.averaging > 0 ? in.averaging : 0;
    QByteArray text;
    {
        TextAppender out(text);
        // With room for one record beyond the guess, records of typical width never move it.
        out.reserve(expectedSize(in, p, scans) + RecordRoom);
        out.put("Scan ");
        out.integer(in.blockNumber);
        out.put(",   \r\n");
        if (in.saveAverage && in.singleChannel)
            putAverageOneChannel(out, in, p);
        else if (in.saveAverage)
            putAverageTwoChannels(out, in, p);
        else if (in.singleChannel)
            putIndividualOneChannel(out, in, p, scans);
        else
            putIndividualTwoChannels(out, in, p, scans);
        // The empty line that ends the block.
        out.reserve(2);
        out.put("\r\n");
    }
    return text;
}
