#include "tcd1304/Tcd1304Protocol.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

struct PatienceCase {
    const char* name;
    std::int32_t integrationMs;
    std::int32_t averaged;
    std::int32_t baud;
    milliseconds expected;
};

class Patience : public testing::TestWithParam<PatienceCase> {};

// At least 2 s; otherwise three frames on the wire (7388 bytes of 10 bits) and the board's
// integrations with the three ICG periods its flush and start take.
TEST_P(Patience, IsTwoSecondsOrThreeFramesOnTheWireAndTheIntegrations) {
    const PatienceCase& c = GetParam();
    EXPECT_EQ(tcd1304::patience(tcd1304::timingFor(c.integrationMs), c.averaged, c.baud),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Patience,
    testing::Values(PatienceCase{"ShortAtTheDefaultBaud", 10, 1, 115200, milliseconds(2000)},
                    // 3 x 642 ms + 18 x 100 ms
                    PatienceCase{"FifteenOfATenthOfASecond", 100, 15, 115200, milliseconds(3726)},
                    // 3 x 7696 ms + 4 x 1000 ms
                    PatienceCase{"SlowWire", 1000, 1, 9600, milliseconds(27088)},
                    PatienceCase{"LongestIntegration", tcd1304::MostIntegrationMs, 1, 4000000,
                                 milliseconds(3 * 19 + 4 * 2147483)}),
    [](const testing::TestParamInfo<PatienceCase>& info) { return info.param.name; });

TEST(Frame, OfTheWrongLengthIsRefused) {
    const std::vector<std::uint8_t> bytes(tcd1304::FrameBytes - 2);
    EXPECT_THROW(tcd1304::decode(bytes), tcd1304::FrameError);
}

TEST(Timing, LongestIntegrationStillFitsSh) {
    const tcd1304::Timing timing = tcd1304::timingFor(tcd1304::MostIntegrationMs);
    EXPECT_EQ(timing.sh, 4294966000u);
    EXPECT_EQ(timing.icg, timing.sh);
}

} // namespace
