#include "Tcd1304Fixture.h"

#include "acquire/AcquireProgram.h"
#include "acquire/OneChannelCalibrationCheck.h"
#include "support/SyntheticLamp.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int Pixels = 3648;

// The true wavelength of each pixel, rising or falling: a cubic over `from` to `from + span` nm.
Calibration dispersion(double from, double span, bool falling) {
    const Calibration rise = rising(Pixels, from, span);
    return falling ? Calibration([rise](double p) { return rise(Pixels - 1 - p); }) : rise;
}

// The pixel that sees `nm`, or none beyond the sensor's ends; the wavelengths run steadily.
std::optional<double> pixelOf(const Calibration& truth, double nm) {
    double low = 0;
    double high = Pixels - 1;
    const bool rises = truth(high) > truth(low);
    if ((nm - truth(low)) * (nm - truth(high)) > 0)
        return std::nullopt;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        ((truth(middle) < nm) == rises ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The pen lamp's lines on the sensor: 1 nm wide at half maximum, the strongest 3000 counts at
// 10 ms, below the dark level of 3500, so the CCD's falling output never clips at 0.
std::vector<Tcd1304Emulator::Line> lampOnTheSensor(const Calibration& truth) {
    std::vector<Tcd1304Emulator::Line> seen;
    for (const Line& line : Lamp) {
        const auto pixel = pixelOf(truth, line.nm);
        if (!pixel)
            continue;
        const double nmPerPixel = std::fabs(truth(*pixel + 0.5) - truth(*pixel - 0.5));
        seen.push_back({*pixel, 3000 * line.relative, 1.0 / 2.3548200450309493 / nmPerPixel});
    }
    return seen;
}

// The outermost matched lines of the report, in the form a camera lamp's report names them: the
// pen lamp spans the channel, so its report lists the matched lines only.
QByteArray outermostLines(const QByteArray& report) {
    auto matched = QRegularExpression(R"(channel 1: ([0-9.]+) nm at pixel ([0-9.]+), residual)")
                       .globalMatch(QString::fromLocal8Bit(report));
    std::optional<std::pair<double, QString>> first, last;
    while (matched.hasNext()) {
        const auto line = matched.next();
        const std::pair<double, QString> at{line.captured(2).toDouble(), line.captured(1)};
        if (!first || at.first < first->first)
            first = at;
        if (!last || at.first > last->first)
            last = at;
    }
    EXPECT_TRUE(first) << report.toStdString();
    if (!first)
        return {};
    return QString("channel 1: calibrated between its lines at %1 nm (pixel %2) and %3 nm "
                   "(pixel %4)")
        .arg(first->second)
        .arg(first->first, 0, 'f', 3)
        .arg(last->second)
        .arg(last->first, 0, 'f', 3)
        .toLocal8Bit();
}

struct DispersionRow {
    const char* name;
    double fromNm;
    double spanNm;
    bool falling;
};

class Tcd1304LampCalibration : public AcquireProgram,
                               public testing::WithParamInterface<DispersionRow> {};

// halvane-acquire --calibrate on the TCD1304 module, the emulated board seeing the pen lamp
// through a known dispersion: the file it writes, through the program's own calibration reader
// and wavelength table, is within 0.1 nm of the truth at every pixel between the outermost
// matched lines.
TEST_P(Tcd1304LampCalibration, CalibratesWithinATenthOfANanometreBetweenTheOutermostLines) {
    const DispersionRow& r = GetParam();
    const Calibration truth = dispersion(r.fromNm, r.spanNm, r.falling);
    Tcd1304Emulator board(4'000'000, lampOnTheSensor(truth));
    const Finished run =
        acquire({"--integration", "10", "--calibrate", file("calibration.ini"), "--lamp", "hg-ar"},
                {"HALVANE_CAMERA_SERVER=" + QString(Tcd1304ModulePath),
                 "HALVANE_SERIAL_PORTS=" + QString::fromStdString(board.path()) + "@4000000"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    ASSERT_FALSE(board.frames().empty());
    const auto error =
        oneChannelCalibrationError(outermostLines(run.out), file("calibration.ini"), Pixels, truth);
    ASSERT_TRUE(error);
    std::printf("%s: worst error %.3f nm between the outermost lines (pixels %.1f to %.1f)\n",
                r.name, error->worst, error->firstPixel, error->lastPixel);
    EXPECT_LE(error->worst, 0.1);
}

// A wide range into the infrared and a TCD1304 spectrometer's usual visible one, which ends
// among the argon lines; red at either end of the sensor.
INSTANTIATE_TEST_SUITE_P(Dispersions, Tcd1304LampCalibration,
                         testing::Values(DispersionRow{"Rising350To1000", 350, 650, false},
                                         DispersionRow{"Falling350To1000", 350, 650, true},
                                         DispersionRow{"Rising340To780", 340, 440, false},
                                         DispersionRow{"Falling340To780", 340, 440, true}),
                         [](const testing::TestParamInfo<DispersionRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
