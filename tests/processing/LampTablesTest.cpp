#include "processing/LampLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Each lamp's lines ascend and lie apart, so a peak is one line of it; the pen lamp's are the
// ones it always had.
TEST(LampTables, LinesAscendAndLieApart) {
    for (LampKind kind : {LampKind::MercuryArgon, LampKind::Fluorescent, LampKind::Neon}) {
        const LampTable& lamp = LampOf(kind);
        ASSERT_GE(lamp.lines.size(), MinimumMatchedLines) << lamp.name;
        for (std::size_t k = 1; k < lamp.lines.size(); ++k)
            EXPECT_GE(lamp.lines[k] - lamp.lines[k - 1], 1.5) << lamp.name << ", " << lamp.lines[k];
    }
    const auto pen = LampOf(LampKind::MercuryArgon).lines;
    EXPECT_TRUE(
        std::equal(pen.begin(), pen.end(), MercuryArgonLines().begin(), MercuryArgonLines().end()));
    EXPECT_TRUE(LampOf(LampKind::MercuryArgon).spansTheChannel);
    // The mercury lines of a fluorescent lamp are the pen lamp's.
    for (double hg : {404.656, 435.833, 546.074, 576.960, 579.066})
        EXPECT_TRUE(std::count(LampOf(LampKind::Fluorescent).lines.begin(),
                               LampOf(LampKind::Fluorescent).lines.end(), hg))
            << hg;
}

// A camera sees beyond the lamp's lines: its checks hold between the outermost lines, where the
// pen lamp's hold over the whole channel. A cubic that turns back 600 pixels beyond the lines of
// a webcam's 1280 columns is a calibration between them, and none over the whole channel.
TEST(LampTables, ChecksHoldWhereTheLampCalibrates) {
    const std::array<double, 4> cubic{300, 0.8, -0.0004, 0}; // turns back at pixel 1000
    std::vector<MatchedLine> lines;
    for (double p : {200.0, 240.0, 280.0, 320.0, 360.0, 400.0})
        lines.push_back({EvaluateCubic(cubic, p), p, 0, 1});
    EXPECT_EQ(FlawOf(cubic, lines, LampOf(LampKind::Fluorescent), 1280), FitFlaw::None);
    EXPECT_EQ(FlawOf(cubic, lines, LampOf(LampKind::MercuryArgon), 1280), FitFlaw::NotSteady);
    EXPECT_EQ(FlawOf(cubic, lines, MercuryArgonLines(), 1280), FitFlaw::NotSteady);
    const auto between = DispersionRange(cubic, {200.0, 400.0});
    EXPECT_NEAR(between[0], 0.8 - 0.0008 * 400, 1e-12);
    EXPECT_NEAR(between[1], 0.8 - 0.0008 * 200, 1e-12);
}

} // namespace
