#pragma once

#include "base/BuildKind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Wavelength in nm per pixel index of each channel, and the x-axis range in wavelength units.
struct WavelengthTables {
    std::vector<double> Ch1Wavelengths, Ch2Wavelengths;
    double WavelengthMin = 0, WavelengthMax = 0;
    bool WavelengthCalibrated = false;
};

// Fills the tables from the cubic polynomials of both channels (coefficients a0 .. a3 of ch1,
// b0 .. b3 of ch2). Channel 1 is rounded to 0.01 nm, channel 2 is not. Each table is grown to
// pixelCount + 1 entries if smaller, so no calibration writes outside it. The standard build
// treats the device as two channels from here on and clears singleChannel.
void ComputeWavelengths(const std::array<double, 4>& ch1, const std::array<double, 4>& ch2,
                        std::int32_t pixelCount, BuildKind kind, bool& singleChannel,
                        WavelengthTables& tables);

// The wavelength of each of `pixels` pixels of a channel as its cubic gives it, unrounded and in
// the tables' order of evaluation: what files and scripts write, where the window's table of
// channel 1 is held to 0.01 nm.
std::vector<double> ChannelWavelengths(const std::array<double, 4>& coefficients,
                                       std::size_t pixels);

// A first coefficient of exactly 1.0 marks a calibration file without calibration.
bool MarksNoCalibration(const std::array<double, 4>& ch1);

// The range of a calibration's own wavelengths over the device's pixels, widened to whole nm
// (one more above); nothing without a calibration.
void CoverCalibratedRange(WavelengthTables& tables, std::int32_t pixelCount, bool singleChannel);

// The first pixel of the device whose wavelength is not a finite number, as channel (1 or 2)
// and pixel index; none when every wavelength the chart and the files use is finite.
struct PixelOfChannel {
    int channel;
    std::int32_t pixel;
};
std::optional<PixelOfChannel> FirstNonFiniteWavelength(const WavelengthTables& tables,
                                                       std::int32_t pixelCount, bool singleChannel);
