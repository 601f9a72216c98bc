#include "files/CsvTable.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// A gap is an empty field.
void appendNumber(QByteArray& out, double value) {
    if (std::isnan(value))
        return;
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

// The fields after the value, the same on every row of a measurement.
QByteArray rowEnd(std::optional<std::int64_t> measurement, std::optional<double> seconds) {
    QByteArray end;
    if (measurement) {
        end.append(',');
        end.append(QByteArray::number(static_cast<qlonglong>(*measurement)));
    }
    if (seconds) {
        end.append(',');
        appendNumber(end, *seconds);
    }
    end.append('\n');
    return end;
}

void appendRow(QByteArray& out, std::size_t pixel, std::span<const double> wavelengths, int channel,
               double value, const QByteArray& end) {
    out.append(QByteArray::number(static_cast<qulonglong>(pixel)));
    out.append(',');
    if (pixel < wavelengths.size())
        appendNumber(out, wavelengths[pixel]);
    out.append(channel == 1 ? "," : ",,");
    appendNumber(out, value);
    if (channel == 1)
        out.append(',');
    out.append(end);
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
    if (in.pixelCount <= 0)
        return {};
    const auto p = static_cast<std::size_t>(in.pixelCount);
    const std::size_t perChannel = in.singleChannel ? p : p / 2;
    const std::size_t needed = in.singleChannel ? p : 2 * perChannel;
    const bool calibrated = !in.ch1Wavelengths.empty() || !in.ch2Wavelengths.empty();
    if (in.plotValues.size() < needed ||
        (calibrated && (in.ch1Wavelengths.size() < perChannel ||
                        (!in.singleChannel && in.ch2Wavelengths.size() < perChannel))))
        throw std::invalid_argument("CsvRows: a buffer holds fewer values than the rows need");
    const QByteArray end = rowEnd(measurement, seconds);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(needed * 40));
    for (std::size_t j = 0; j < perChannel; ++j)
        appendRow(out, j, in.ch1Wavelengths, 1, in.plotValues[j], end);
    if (!in.singleChannel)
        for (std::size_t j = 0; j < perChannel; ++j)
            appendRow(out, j, in.ch2Wavelengths, 2, in.plotValues[perChannel + j], end);
    return out;
}
