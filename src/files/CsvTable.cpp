#include "files/CsvTable.h"

#include <charconv>
#include <stdexcept>

namespace {

void appendNumber(QByteArray& out, double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr - text);
}

void appendRow(QByteArray& out, std::size_t pixel, std::span<const double> wavelengths, int channel,
               double value, std::optional<std::int64_t> measurement) {
    out.append(QByteArray::number(static_cast<qulonglong>(pixel)));
    out.append(',');
    if (pixel < wavelengths.size())
        appendNumber(out, wavelengths[pixel]);
    out.append(channel == 1 ? "," : ",,");
    appendNumber(out, value);
    if (channel == 1)
        out.append(',');
    if (measurement) {
        out.append(',');
        out.append(QByteArray::number(static_cast<qlonglong>(*measurement)));
    }
    out.append('\n');
}

} // namespace

QByteArray CsvHeader(bool numbered) {
    return numbered ? QByteArrayLiteral("pixel,wavelength_nm,ch1,ch2,measurement\n")
                    : QByteArrayLiteral("pixel,wavelength_nm,ch1,ch2\n");
}

QByteArray CsvRows(const CsvMeasurement& in, std::optional<std::int64_t> measurement) {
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
    QByteArray out;
    out.reserve(static_cast<qsizetype>(needed * 40));
    for (std::size_t j = 0; j < perChannel; ++j)
        appendRow(out, j, in.ch1Wavelengths, 1, in.plotValues[j], measurement);
    if (!in.singleChannel)
        for (std::size_t j = 0; j < perChannel; ++j)
            appendRow(out, j, in.ch2Wavelengths, 2, in.plotValues[perChannel + j], measurement);
    return out;
}
