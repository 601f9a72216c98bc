#pragma once

#include "files/CalibrationFile.h"
#include "processing/LampLines.h"

#include <QString>

#include <optional>
#include <vector>

// A calibration from the lamp's lines, channel by channel, or why there is none.
struct LampCalibration {
    std::optional<CalibrationCoefficients> coefficients;
    // What the user reads: a line per matched line, each channel's count and RMS, what was not
    // matched; or the one reason the calibration failed.
    QString report;
    QString failure;
};

// Each channel's values in pixel order (one or two channels); `saturation` the level at which
// the detector clips. A one-channel calibration repeats channel 1's cubic as channel 2's.
LampCalibration CalibrateFromLamp(const std::vector<std::vector<double>>& channels,
                                  double saturation);

// Largest RMS residual a calibration may have.
inline constexpr double MaximumRmsNm = 0.1;
