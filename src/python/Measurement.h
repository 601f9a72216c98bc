#pragma once

#include "files/CalibrationFile.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the values are: counts (less the dark reference), percent of the white reference, or
// absorbance made from percent.
enum class ValueUnit { Counts, Percent, Absorbance };

// One measurement as the session gave it: the values as halvane-acquire writes them, and the
// averaged counts before any reference, from which a reference is made. One read from a file
// holds what the file tells: no counts, and its unknown settings empty, 0 or none.
struct SpectrumRecord {
    std::wstring device;
    bool singleChannel = false;
    // Two channels that are the halves of one detector, as a lamp calibration fits them.
    bool halvesOfOneDetector = false;
    // The converter's bits, from which the level where counts clip follows; 0 when not known.
    std::int32_t resolution = 0;
    ValueUnit unit = ValueUnit::Counts;
    // Points of the moving average the values were smoothed with; 1: not smoothed.
    std::int32_t smoothing = 1;
    std::int32_t pixels = 0;
    std::int32_t averaging = 1; // 0 when not known
    std::vector<double> values;
    std::vector<std::int64_t> rawCounts;
    std::optional<std::vector<double>> ch1Wavelengths;
    std::optional<std::vector<double>> ch2Wavelengths;
    std::optional<std::chrono::system_clock::time_point> time;
    std::int32_t integrationMs = 0; // 0 when not known
    std::int32_t triggerMode = 1;   // 0 when not known
    QString calibration;
    // The calibration's coefficients, where the wavelengths come from one.
    std::optional<CalibrationCoefficients> coefficients;
    std::optional<bool> dark;
    std::optional<bool> white;
};
