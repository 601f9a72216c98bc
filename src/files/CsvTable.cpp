/*
 * Builds CSV text: a header line, and the rows of one measurement per CsvRows call. The fields
 * after the value are formatted once per call by rowEnd and copied onto every row. Rows are
 * written through a TextAppender into one QByteArray, reserving room before each batch of puts.
 */
#include "files/CsvTable.h"

#include "files/TextAppender.h"

#include <cmath>
#include <stdexcept>

namespace {

// A gap is an empty field.
void putNumber(TextAppender& out, double value) {
    // NaN writes nothing, so the field stays empty between its commas.
    if (!std::isnan(value))
        out.shortest(value);
}

// The fields after the value, the same on every row of a measurement.
QByteArray rowEnd(std::optional<std::int64_t> measurement, std::optional<double> seconds) {
    QByteArray end;
    {
        TextAppender out(end);
        // Room for the measurement and seconds fields and the newline.
        out.reserve(2 * TextAppender::FieldRoom + 1);
        if (measurement) {
            out.put(',');
            out.integer(*measurement);
        }
        if (seconds) {
            out.put(',');
            putNumber(out, *seconds);
        }
        out.put('\n');
    }
    return end;
}

void putRow(TextAppender& out, std::size_t pixel, std::span<const double> wavelengths, int channel,
            double value, const QByteArray& end) {
    out.reserve(3 * TextAppender::FieldRoom + end.size());
    out.integer(static_cast<std::int64_t>(pixel));
    out.put(',');
    // A pixel beyond its wavelength table, as with no calibration, gets an empty wavelength field.
    if (pixel < wavelengths.size())
        putNumber(out, wavelengths[pixel]);
    // Channel 1 puts its value in the ch1 column and ends with an empty ch2; channel 2 leaves ch1
    // empty. Pixel 5 reads "5,532.1,1234," or "5,532.1,,987" before its end fields.
    out.put(channel == 1 ? std::string_view(",") : std::string_view(",,"));
    putNumber(out, value);
    if (channel == 1)
        out.put(',');
    out.put(std::string_view(end.constData(), static_cast<std::size_t>(end.size())));
}

} // namespace

QByteArray CsvHeader(bool numbered, bool timed) {
    QByteArray header = QByteArrayLiteral("pixel,wavelength_nm,ch1,ch2");
    if (numbered)
        header += ",measurement";
    if (timed)
        header += ",time_s";
    return header + '\n';
}

QByteArray CsvRows(const CsvMeasurement& in, std::optional<std::int64_t> measurement,
                   std::optional<double> seconds) {
    // A zero or negative count gives no rows and throws nothing.
    if (in.pixelCount <= 0)
        return {};
    const auto p = static_cast<std::size_t>(in.pixelCount);
    // On two channels each channel takes half, rounded down; a pixelCount of 2049 gives 1024 rows
    // each and leaves the last value unused.
    const std::size_t perChannel = in.singleChannel ? p : p / 2;
    const std::size_t needed = in.singleChannel ? p : 2 * perChannel;
    // Counted as calibrated if either table holds anything; channel 2's table is then checked only
    // on a two-channel device.
    const bool calibrated = !in.ch1Wavelengths.empty() || !in.ch2Wavelengths.empty();
    if (in.plotValues.size() < needed ||
        (calibrated && (in.ch1Wavelengths.size() < perChannel ||
                        (!in.singleChannel && in.ch2Wavelengths.size() < perChannel))))
        throw std::invalid_argument("CsvRows: a buffer holds fewer values than the rows need");
    const QByteArray end = rowEnd(measurement, seconds);
    QByteArray text;
    {
        TextAppender out(text);
        // A guess of 32 bytes per row before the end fields.
        out.reserve(static_cast<qsizetype>(needed) * (32 + end.size()) +
                    3 * TextAppender::FieldRoom);
        for (std::size_t j = 0; j < perChannel; ++j)
            putRow(out, j, in.ch1Wavelengths, 1, in.plotValues[j], end);
        if (!in.singleChannel)
            for (std::size_t j = 0; j < perChannel; ++j)
                putRow(out, j, in.ch2Wavelengths, 2, in.plotValues[perChannel + j], end);
    }
    return text;
}
