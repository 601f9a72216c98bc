#include "acquire/TrueCalibration.h"
#include "session/LampCalibration.h"
#include "simulator/SimulatedOptics.h"
#include "simulator/SimulatedSpectrometer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

namespace {

// One measurement of the simulated lamp at 10 ms, as halvane-acquire takes it to calibrate:
// each channel's counts in the order of its pixels.
std::vector<std::vector<double>> lampChannels(SimulatorLayout layout, int pixels, int bits,
                                              std::uint64_t seed) {
    SimulatorSettings settings;
    settings.layout = layout;
    settings.pixels = pixels;
    settings.bits = bits;
    settings.seed = seed;
    SimulatedSpectrometer device(settings);
    const std::wstring name = settings.devices.front();
    std::int32_t resolution = 0, count = 0, clock = 0;
    EXPECT_TRUE(device.OpenDevice(name, resolution, count, clock).ok);
    EXPECT_TRUE(device.SetIntegrationTime(name, 10).ok);
    EXPECT_TRUE(device.Measure(name).ok);
    CountArray block;
    EXPECT_TRUE(device.ReadData(name, 0, block).ok);
    const bool single = layout == SimulatorLayout::Single;
    std::vector<std::vector<double>> channels(single ? 1 : 2,
                                              std::vector<double>(single ? pixels : pixels / 2));
    const auto views = SimulatedOptics::elementViews(layout, pixels);
    for (std::size_t e = 0; e < views.size() && e < block.values.size(); ++e)
        channels[std::size_t(views[e].channel - 1)][std::size_t(views[e].pixel)] = block.values[e];
    return channels;
}

struct Converter {
    int bits;
    std::uint64_t seed;
};

using Sweep = std::tuple<SimulatorLayout, int, Converter>;

std::string layoutName(SimulatorLayout layout) {
    return layout == SimulatorLayout::Single   ? "single"
           : layout == SimulatorLayout::Halves ? "halves"
                                               : "dual";
}

// What a refusal may say after "channel N: ", one reason each.
const std::vector<QString> Reasons{
    "no lamp lines found",
    "every lamp line is saturated",
    "too few lamp lines could be matched",
    "the best match of the lamp's lines",
    "only ",
    "the fit's RMS residual is ",
    "the lines leave its wavelengths uncertain by up to ",
};

std::string sweepName(const Sweep& sweep) {
    const auto& [layout, pixels, converter] = sweep;
    return layoutName(layout) + std::to_string(pixels) + "Bits" + std::to_string(converter.bits) +
           "Seed" + std::to_string(converter.seed);
}

class LampCalibrationSweep : public testing::TestWithParam<Sweep> {};

// Every layout, pixel count and converter the simulator offers. Where 1024 pixels or more span
// the 650 nm of the simulator's range, the calibration is within 0.05 nm of the truth at every
// pixel; on fewer, 1.3 nm a pixel and more, the 1 nm wide lines are narrower than a pixel and
// their centres too uncertain for that: refused, with the reason.
TEST_P(LampCalibrationSweep, CalibratesWithinFiveHundredthsOfANanometreOrSaysWhyNot) {
    const auto [layout, pixels, converter] = GetParam();
    const LampCalibration calibration =
        CalibrateFromLamp(lampChannels(layout, pixels, converter.bits, converter.seed),
                          deviceSaturation(converter.bits), layout == SimulatorLayout::Halves);
    // The halves of one detector span the range together, each of the dual channels alone.
    const int acrossTheRange = layout == SimulatorLayout::Dual ? pixels / 2 : pixels;
    if (acrossTheRange < 1024) {
        EXPECT_FALSE(calibration.coefficients);
        const QString& failure = calibration.failure;
        std::printf("refused: %s\n", qPrintable(failure));
        EXPECT_TRUE(failure.startsWith("channel ") && failure.endsWith('.') &&
                    !failure.contains('\n'))
            << failure.toStdString();
        const QString reason = failure.section(": ", 1);
        EXPECT_TRUE(std::any_of(Reasons.begin(), Reasons.end(), [&](const QString& r) {
            return reason.startsWith(r);
        })) << failure.toStdString();
        return;
    }
    ASSERT_TRUE(calibration.coefficients) << calibration.failure.toStdString();
    const Errors errors = againstTheTruth(*calibration.coefficients, layout, pixels,
                                          layout == SimulatorLayout::Halves ? BuildKind::Standard
                                                                            : BuildKind::Thermal);
    RecordProperty("largest_error_nm", std::to_string(errors.largest));
    std::printf("largest error %.4f nm, RMS %.4f nm\n", errors.largest, errors.rms);
    EXPECT_LE(errors.largest, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, LampCalibrationSweep,
    testing::Combine(testing::Values(SimulatorLayout::Single, SimulatorLayout::Halves,
                                     SimulatorLayout::Dual),
                     testing::Values(256, 512, 1024, 2048, 3648, 4096, 8192, 16384),
                     testing::Values(Converter{8, 2}, Converter{12, 4}, Converter{16, 6})),
    [](const testing::TestParamInfo<Sweep>& info) { return sweepName(info.param); });

} // namespace
