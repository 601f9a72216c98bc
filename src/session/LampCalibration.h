#pragma once

#include "files/CalibrationFile.h"
#include "files/DisplayFile.h"
#include "processing/LampLines.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The plot values as CalibrateFromLamp takes them: channel 1 from 0 and, on a two-channel
// device, channel 2 from pixelCount div 2 on. Throws std::invalid_argument when they are too few.
std::vector<std::vector<double>> lampChannels(std::span<const double> plotValues,
                                              std::int32_t pixelCount, bool singleChannel);

// A display file's channels as CalibrateFromLamp takes them: a two-channel file holds each
// channel's points from record 0 to half the records. Throws std::runtime_error when the file
// holds no pixel to calibrate from.
std::vector<std::vector<double>> lampChannels(const DisplayChannels& read);

// The level at which the lamp clipped in channels read from a display file: a clipped line has a
// flat top, neighbours at the file's highest value. Infinity when no line has one.
double displayFileSaturation(const std::vector<std::vector<double>>& channels);

// CalibrationText as the file's new content, replacing an existing file only once all of it is
// written; a failure throws std::runtime_error naming the file and leaves it as it was.
void writeCalibrationFile(const QString& path, const CalibrationCoefficients& coefficients);

// The level at which a device's averaged counts clip: its converter's full scale.
double deviceSaturation(std::int32_t resolution);
