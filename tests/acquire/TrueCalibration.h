#pragma once

#include "base/BuildKind.h"
#include "files/CalibrationFile.h"
#include "processing/WavelengthCalibration.h"
#include "simulator/SimulatedOptics.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct Errors {
    double largest = 0;
    double rms = 0;
};

// A calibration against the simulator's true one, both through the program's own wavelength
// tables, over every pixel of every channel.
inline Errors againstTheTruth(const CalibrationCoefficients& written, SimulatorLayout layout,
                              int pixels, BuildKind kind) {
    const auto truth = SimulatedOptics::calibrationCoefficients(layout, pixels);
    const CalibrationCoefficients exact{{truth[0], truth[1], truth[2], truth[3]},
                                        {truth[4], truth[5], truth[6], truth[7]}};
    const bool single = layout == SimulatorLayout::Single;
    WavelengthTables fitted, expected;
    bool fittedSingle = single, expectedSingle = single;
    ComputeWavelengths(written.ch1, written.ch2, pixels, kind, fittedSingle, fitted);
    ComputeWavelengths(exact.ch1, exact.ch2, pixels, kind, expectedSingle, expected);
    const std::size_t perChannel = single ? pixels : pixels / 2;
    Errors errors;
    double squares = 0;
    std::size_t count = 0;
    for (std::size_t j = 0; j < perChannel; ++j) {
        std::vector<double> differences{fitted.Ch1Wavelengths[j] - expected.Ch1Wavelengths[j]};
        if (!single)
            differences.push_back(fitted.Ch2Wavelengths[j] - expected.Ch2Wavelengths[j]);
        for (double d : differences) {
            errors.largest = std::max(errors.largest, std::fabs(d));
            squares += d * d;
            ++count;
        }
    }
    errors.rms = std::sqrt(squares / double(count));
    return errors;
}
