#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

// What one measurement's rows are made of: the plot values as the chart takes them (channel 1
// from index 0, channel 2 from pixelCount div 2 on a two-channel device) and the wavelength
// tables, empty without a calibration.
struct CsvMeasurement {
    std::int32_t pixelCount;
    bool singleChannel;
    std::span<const double> plotValues;
    std::span<const double> ch1Wavelengths;
    std::span<const double> ch2Wavelengths;
};

// "pixel,wavelength_nm,ch1,ch2" and, for a table of several measurements, ",measurement"; for
// measurements taken at intervals then ",time_s" too; LF.
QByteArray CsvHeader(bool numbered, bool timed = false);

// One row per element: channel 1's pixels, then channel 2's. A row gives the pixel number within
// its channel, its wavelength, and its value in its channel's column; a value that does not
// exist (no calibration, the other channel's column, a gap: NaN) is an empty field. Numbers in
// their shortest exact form with '.' as decimal separator; with measurement, a fifth field, and
// with seconds (since the first measurement started) a sixth. Rows end with LF. Throws
// std::invalid_argument when a span is shorter than the rows need.
QByteArray CsvRows(const CsvMeasurement& in, std::optional<std::int64_t> measurement,
                   std::optional<double> seconds = std::nullopt);
