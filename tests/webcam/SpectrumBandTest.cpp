#include "webcam/SpectrumBand.h"
#include "support/SyntheticVideo.h"

#include <gtest/gtest.h>

namespace {

RgbFrame frameOf(const SyntheticVideo& video, const VideoFrame& pixels) {
    return {video.width, video.height, pixels};
}

struct BandCase {
    const char* name;
    int first;
    int last;
    int noise;
};

class FindBand : public testing::TestWithParam<BandCase> {};

TEST_P(FindBand, FindsTheLampsRowsExactly) {
    SyntheticVideo video;
    video.bandFirst = GetParam().first;
    video.bandLast = GetParam().last;
    video.noise = GetParam().noise;
    for (int index = 0; index < 5; ++index) {
        const auto band = findBand(frameOf(video, video.frame(index)));
        ASSERT_TRUE(band) << index;
        EXPECT_EQ(*band, (RowBand{video.bandFirst, video.bandLast})) << index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, FindBand,
    testing::Values(BandCase{"Middle", 14, 21, 3}, BandCase{"TopRows", 0, 5, 3},
                    BandCase{"BottomRows", 33, 39, 3}, BandCase{"OneRow", 20, 20, 3},
                    BandCase{"TwoThirdsOfTheFrame", 4, 30, 3}, BandCase{"NoNoise", 14, 21, 0},
                    BandCase{"StrongNoise", 14, 21, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindBand, DarkFramesHaveNoBand) {
    SyntheticVideo video;
    for (int noise : {0, 3, 12}) {
        video.noise = noise;
        for (int index = 0; index < 5; ++index)
            EXPECT_FALSE(findBand(frameOf(video, video.frame(index, false))))
                << "noise " << noise << ", frame " << index;
    }
}

// A hot pixel is no light, even on a noise-free frame; a short bright streak is.
TEST(FindBand, OneWhitePixelIsNoLightButThreeAre) {
    SyntheticVideo video;
    video.noise = 0;
    VideoFrame pixels = video.frame(0, false);
    const auto whiten = [&](int x, int y) {
        for (int c = 0; c < 3; ++c)
            pixels[(std::size_t(y) * video.width + x) * 3 + c] = 255;
    };
    whiten(30, 7);
    EXPECT_FALSE(findBand(frameOf(video, pixels)));
    whiten(31, 7);
    whiten(32, 7);
    EXPECT_EQ(findBand(frameOf(video, pixels)), (RowBand{7, 7}));
}

TEST(FindBand, TheBrighterOfTwoStripesIsTheBand) {
    SyntheticVideo video;
    VideoFrame pixels = video.frame(0);
    // A dimmer copy of the lamp's stripe lower in the frame, as a reflection would make.
    for (int y = 30; y <= 34; ++y)
        for (int x = 0; x < video.width; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(std::size_t(y) * video.width + x) * 3 + c] =
                    std::uint8_t(video.background + 0.4 * video.lampLevel(x, c));
    EXPECT_EQ(findBand(frameOf(video, pixels)), (RowBand{video.bandFirst, video.bandLast}));
}

TEST(FindBand, EmptyFrameHasNoBand) {
    EXPECT_FALSE(findBand(RgbFrame{}));
    EXPECT_FALSE(findBand(RgbFrame{4, 1, std::vector<std::uint8_t>(12, 200)}));
}

TEST(SumBand, AddsTheThreeColoursOfTheBandsRowsPerColumn) {
    // 2 columns, 3 rows; the band is rows 1 and 2.
    const RgbFrame frame{2,
                         3,
                         {1, 2, 3, /**/ 4, 5, 6,       //
                          10, 20, 30, /**/ 40, 50, 60, //
                          100, 0, 1, /**/ 255, 255, 255}};
    std::vector<std::int32_t> scan(2, -1);
    sumBand(frame, {1, 2}, scan);
    EXPECT_EQ(scan, (std::vector<std::int32_t>{60 + 101, 150 + 765}));
    sumBand(frame, {0, 0}, scan);
    EXPECT_EQ(scan, (std::vector<std::int32_t>{6, 15}));
}

TEST(BandResolution, IsTheBitsOfTheLargestSum) {
    const struct {
        int rows;
        int bits;
    } cases[] = {
        {1, 10},     // 765 <= 1023
        {2, 11},     // 1530 <= 2047
        {8, 13},     // 6120 <= 8191
        {40, 15},    // 30600 <= 32767
        {21931, 24}, // exactly 2^24 - 1
        {21932, 25}, // one row more
        {65536, 26}, // the tallest band the rows variable takes
    };
    for (const auto& c : cases)
        EXPECT_EQ(bandResolution(c.rows), c.bits) << c.rows << " rows";
}

} // namespace
