#pragma once

#include "files/CalibrationFile.h"
#include "processing/LampLines.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A calibration from the lamp's lines, channel by channel, or why there is none.
struct LampCalibration {
    std::optional<CalibrationCoefficients> coefficients;
    // What the user reads: a line per matched line, each channel's count and RMS, what was not
    // matched; or the one reason the calibration failed.
    QString report;
    QString failure;
    // What the report shows of a calibration, as numbers: each line the coefficients rest on
    // (channel counted from 0), and each channel's RMS residual in nm.
    struct Line {
        std::size_t channel;
        double pixel, wavelength, residual;
    };
    std::vector<Line> lines;
    std::vector<double> rms;
};

// Each channel's values in pixel order (one or two channels); `saturation` the level at which
// the detector clips. A one-channel calibration repeats channel 1's cubic as channel 2's. Two
// channels that are the halves of one detector (the standard build's device, channel 2 falling)
// get one cubic over the detector where their lines lie on one. None, and the reason, when a
// channel's peaks match no lines of the lamp as a grating shows them (FitFlaw), or their cubic
// leaves an RMS residual or wavelengths less sure than the lamp allows.
LampCalibration CalibrateFromLamp(const std::vector<std::vector<double>>& channels,
                                  double saturation, bool halvesOfOneDetector = false,
                                  LampKind lamp = LampKind::MercuryArgon);

// The level at which the lamp clipped in channels read from a display file: a clipped line has a
// flat top, neighbours at the file's highest value. Infinity when no line has one.
double displayFileSaturation(const std::vector<std::vector<double>>& channels);

// The level at which a device's averaged counts clip: its converter's full scale.
double deviceSaturation(std::int32_t resolution);
