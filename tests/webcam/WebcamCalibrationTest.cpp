#include "WebcamFixture.h"

#include "acquire/AcquireProgram.h"
#include "acquire/OneChannelCalibrationCheck.h"
#include "support/SyntheticLamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// A webcam's frames of the lamp: 32 rows, the spectrum in the 16 rows from row 8 on.
constexpr int FrameRows = 32;
constexpr int BandFirst = 8;
constexpr int BandRows = 16;
constexpr int FrameCount = 3;

// The share of a line's light each colour of the camera takes, in the frame's order red, green,
// blue: overlapping filters as a sensor's, together the whole light at every wavelength.
std::array<double, 3> colourShares(double nm) {
    const auto filter = [nm](double centre, double width) {
        return std::exp(-0.5 * std::pow((nm - centre) / width, 2));
    };
    const std::array<double, 3> passed{filter(610, 45), filter(540, 40), filter(455, 35)};
    const double total = passed[0] + passed[1] + passed[2];
    return {passed[0] / total, passed[1] / total, passed[2] / total};
}

// Each colour of each row of the band is one 8-bit row of the webcam spectrum of the lamp's
// lines as that colour sees them, with noise of its own; the rows above and below the band see
// the dark level and noise only. So a line lies in one or two colours, and the three together
// hold the lamp's spectrum.
void writeLampVideo(const std::string& path, const WebcamView& view, const std::vector<Line>& lines,
                    double width) {
    std::array<std::vector<Line>, 3> seen;
    for (const Line& line : lines) {
        const auto shares = colourShares(line.nm);
        for (std::size_t c = 0; c < 3; ++c)
            seen[c].push_back({line.nm, line.relative * shares[c]});
    }
    const std::vector<Line> none;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    unsigned seed = 1;
    for (int f = 0; f < FrameCount; ++f) {
        VideoFrame frame(std::size_t(view.columns) * FrameRows * 3);
        for (int y = 0; y < FrameRows; ++y) {
            const bool band = y >= BandFirst && y < BandFirst + BandRows;
            for (std::size_t c = 0; c < 3; ++c) {
                const Synthetic row = webcamSpectrum(view, band ? seen[c] : none, width, seed++, 1);
                for (int x = 0; x < view.columns; ++x)
                    frame[(std::size_t(y) * std::size_t(view.columns) + std::size_t(x)) * 3 + c] =
                        std::uint8_t(row.counts[std::size_t(x)]);
            }
        }
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
    ASSERT_TRUE(out.flush()) << path;
}

struct LampRow {
    const char* name;
    const char* lamp; // --lamp
    const std::vector<Line>* lines;
    double middleNm; // the wavelength the middle column sees
    double pixelsPerNm;
    double width; // the lines' width at half maximum, in pixels
    int columns;
};

class WebcamLampVideo : public AcquireProgram, public testing::WithParamInterface<LampRow> {};

// halvane-acquire --calibrate on the webcam module, the camera a video of the lamp: the file it
// writes, through the program's own calibration reader and wavelength table, is within 0.3 nm
// of the truth at every pixel between the outermost lines its report names.
TEST_P(WebcamLampVideo, CalibratesWithinThreeTenthsOfANanometreBetweenTheOutermostLines) {
    const LampRow& r = GetParam();
    const WebcamView view{r.columns, r.pixelsPerNm, r.middleNm, false};
    writeLampVideo(file("lamp.rgb").toStdString(), view, *r.lines, r.width);
    SyntheticVideo video;
    video.width = r.columns;
    video.height = FrameRows;
    const Finished run =
        acquire({"--integration", "10", "--calibrate", file("calibration.ini"), "--lamp", r.lamp},
                {"HALVANE_CAMERA_SERVER=" + QString(WebcamModulePath),
                 "HALVANE_WEBCAM_SOURCE=" +
                     QString::fromStdString(video.source(file("lamp.rgb").toStdString()))});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(run.err.toStdString(), SourceExposureNotice);
    const auto error = oneChannelCalibrationError(run.out, file("calibration.ini"), r.columns,
                                                  webcamCalibration(view));
    ASSERT_TRUE(error);
    std::printf("%s: worst error %.3f nm between the outermost lines (pixels %.1f to %.1f)\n",
                r.name, error->worst, error->firstPixel, error->lastPixel);
    EXPECT_LE(error->worst, 0.3);
}

// Rising wavelengths; 1 to 3 pixels per nm, lines 2 to 5 pixels wide. A neon lamp's lines blend
// beyond 1.8 nm, so its rows spread them over 2 and 3 pixels per nm.
INSTANTIATE_TEST_SUITE_P(
    Lamps, WebcamLampVideo,
    testing::Values(
        LampRow{"Fluorescent1PxPerNm2Px1280", "fluorescent", &FluorescentLamp, 550, 1, 2, 1280},
        LampRow{"Fluorescent2PxPerNm3p5Px640", "fluorescent", &FluorescentLamp, 550, 2, 3.5, 640},
        LampRow{"Fluorescent3PxPerNm5Px1280", "fluorescent", &FluorescentLamp, 550, 3, 5, 1280},
        LampRow{"Neon2PxPerNm2Px640", "neon", &NeonLamp, 660, 2, 2, 640},
        LampRow{"Neon3PxPerNm3p5Px1280", "neon", &NeonLamp, 660, 3, 3.5, 1280}),
    [](const testing::TestParamInfo<LampRow>& info) { return std::string(info.param.name); });

} // namespace
