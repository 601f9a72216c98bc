#include "acquire/AcquireProgram.h"
#include "support/ClearedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The lamp's four strongest lines, Hg 435.833 and 546.074 nm, Ar 763.511 and 811.531 nm; a
// pixel is about 0.3 nm wide. Read as the wrong layout, the strongest peaks of the default
// simulator land at 520.3, 736.3, 742.9 and 838.5 nm.
constexpr std::array<double, 4> StrongestLines{435.833, 546.074, 763.511, 811.531};
constexpr double WithinNm = 0.3;

struct Point {
    double nm;
    double value;
};

// Each channel's points of a calibrated CSV, in pixel order.
std::map<int, std::vector<Point>> channelsOf(const QByteArray& csv) {
    std::map<int, std::vector<Point>> channels;
    for (const auto& row : csvRows(csv, Header)) {
        const int channel = row.value(2).isEmpty() ? 2 : 1;
        channels[channel].push_back({row.value(1).toDouble(), row.value(channel + 1).toDouble()});
    }
    return channels;
}

// The wavelengths of the `count` highest local maxima over every channel, in rising order; a
// line that two channels see (as the dual layout's do) counts once.
std::vector<double> strongestPeaks(const std::map<int, std::vector<Point>>& channels,
                                   std::size_t count) {
    std::vector<Point> peaks;
    for (const auto& [channel, points] : channels)
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            if (points[i - 1].value < points[i].value && points[i].value >= points[i + 1].value)
                peaks.push_back(points[i]);
    std::sort(peaks.begin(), peaks.end(),
              [](const Point& a, const Point& b) { return a.value > b.value; });
    std::vector<double> nm;
    for (const Point& peak : peaks) {
        const bool seen = std::any_of(nm.begin(), nm.end(),
                                      [&](double line) { return std::abs(line - peak.nm) < 1.0; });
        if (!seen && nm.size() < count)
            nm.push_back(peak.nm);
    }
    std::sort(nm.begin(), nm.end());
    return nm;
}

struct BuildCase {
    const char* name;
    QStringList options;
    const char* calibration;
    QStringList settings;
    std::size_t channels;
};

// halvane-acquire on the default simulator, no layout named unless the case says so: each
// build sees the lamp's lines where its shipped calibration puts them.
class ThermalSimulator : public AcquireProgram, public testing::WithParamInterface<BuildCase> {
protected:
    ClearedEnvironment cleared_{std::array{"HALVANE_SIM_LAYOUT", "HALVANE_SIM_PIXELS"}};
};

TEST_P(ThermalSimulator, StrongestLinesLieWhereTheBuildsCalibrationPutsThem) {
    const BuildCase& c = GetParam();
    const Finished run =
        acquire(c.options + QStringList{"--integration", "5", "--averaging", "4", "--calibration",
                                        HALVANE_BIN_DIR "/" + QString(c.calibration)},
                c.settings);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto channels = channelsOf(run.out);
    EXPECT_EQ(channels.size(), c.channels);
    const std::vector<double> found = strongestPeaks(channels, StrongestLines.size());
    ASSERT_EQ(found.size(), StrongestLines.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], StrongestLines[i], WithinNm) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, ThermalSimulator,
    testing::Values(
        // The run code the thermal build sends makes the simulator its one-channel detector.
        BuildCase{"Thermal", {"--thermal"}, "calibration-single.ini", {}, 1},
        BuildCase{"Standard", {}, "calibration-halves.ini", {}, 2},
        // The thermal build's two channels cannot be told apart from its run code.
        BuildCase{"ThermalTwoChannels",
                  {"--thermal", "--channels", "2"},
                  "calibration-dual.ini",
                  {"HALVANE_SIM_LAYOUT=dual"},
                  2}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

} // namespace
