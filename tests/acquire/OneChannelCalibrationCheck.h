#pragma once

#include "files/CalibrationFile.h"
#include "processing/WavelengthCalibration.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

// How far a written one-channel calibration lies from the true wavelengths between the outermost
// matched lines, which the calibration's report names. None, with a failed expectation, when the
// report names no range or the file cannot be read.
struct OneChannelCalibrationError {
    double worst;
    double firstPixel;
    double lastPixel;
};

inline std::optional<OneChannelCalibrationError>
oneChannelCalibrationError(const QByteArray& report, const QString& calibration, int pixels,
                           const std::function<double(double pixel)>& truth) {
    const auto range =
        QRegularExpression(R"(channel 1: calibrated between its lines at [0-9.]+ nm )"
                           R"(\(pixel ([0-9.]+)\) and [0-9.]+ nm \(pixel ([0-9.]+)\))")
            .match(QString::fromLocal8Bit(report));
    EXPECT_TRUE(range.hasMatch()) << report.toStdString();
    if (!range.hasMatch())
        return std::nullopt;
    const double first = std::min(range.captured(1).toDouble(), range.captured(2).toDouble());
    const double last = std::max(range.captured(1).toDouble(), range.captured(2).toDouble());
    CalibrationCoefficients written;
    const auto outcome = readCalibrationFile(calibration, '.', written);
    EXPECT_EQ(outcome, CalibrationReadOutcome::Read);
    if (outcome != CalibrationReadOutcome::Read)
        return std::nullopt;
    EXPECT_EQ(written.ch1, written.ch2);
    // The device's one channel, as the program lays it out in either build.
    WavelengthTables tables;
    bool single = true;
    ComputeWavelengths(written.ch1, written.ch2, pixels, BuildKind::Thermal, single, tables);
    double worst = 0;
    for (int p = int(std::ceil(first)); p <= int(std::floor(last)); ++p)
        worst = std::max(worst, std::fabs(tables.Ch1Wavelengths[std::size_t(p)] - truth(p)));
    return OneChannelCalibrationError{worst, first, last};
}
