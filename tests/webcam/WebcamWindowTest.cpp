#include "WebcamFixture.h"

#include "support/RealModuleFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The main window of the standard build on the real webcam module, its camera a synthetic video.
class WebcamWindow : public RealModuleWindow<LampVideoSource> {
protected:
    bool runEnds() {
        return waitUntil(
            [this] { return !form->session().runActive() && form->session().cameraIdle(); });
    }
    // The one trace: the frame's columns drawn, pixel numbers against the band sums of a written
    // frame; the second series draws nothing.
    void expectOneTraceOfAFrame(const std::vector<VideoFrame>& frames) {
        const ChartSeries& trace = form->session().series1();
        const auto width = std::size_t(source.video.width);
        ASSERT_GE(trace.size(), width);
        EXPECT_EQ(std::count(trace.drawn.begin(), trace.drawn.end(), true), std::ptrdiff_t(width));
        std::vector<std::int32_t> values;
        for (std::size_t x = 0; x < width; ++x) {
            EXPECT_TRUE(trace.drawn[x]) << x;
            EXPECT_EQ(trace.x[x], double(x));
            values.push_back(std::int32_t(trace.y[x]));
        }
        EXPECT_GE(source.frameOf(values, frames), 0);
        const std::vector<bool>& second = form->session().series2().drawn;
        EXPECT_EQ(std::count(second.begin(), second.end(), true), 0) << "no second trace";
    }
};

TEST_F(WebcamWindow, NamesTheSourceAndDrawsOneTraceOfTheFramesWidth) {
    const std::vector<VideoFrame> frames = source.playVideo(6);
    start();
    EXPECT_EQ(statusPanels(*form)->text(6), "Connected to Video source (HALVANE_WEBCAM_SOURCE)");
    measureOnce();
    expectOneTraceOfAFrame(frames);
    EXPECT_EQ(errors(), QStringList());
}

// The file source is removed during a continuous run, as a camera is unplugged: the run ends
// with the module's text in the error box and leaves Stop to press, as any failed cycle does;
// then Start and Single are ready again, and with the file back Single measures.
TEST_F(WebcamWindow, UnpluggedDuringARunShowsTheDevicesErrorAndMeasuresAgainWhenBack) {
    const std::vector<VideoFrame> frames = source.playVideo(6);
    start();
    form->show();
    press("StartButton");
    ASSERT_TRUE(waitUntil([this] { return form->session().cyclesCompleted() >= 2; }));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(source.path("lamp.rgb"))));
    ASSERT_TRUE(runEnds());

    ASSERT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
    const QString shown = errors()[0];
    EXPECT_TRUE(shown.startsWith("Device 'Video source (HALVANE_WEBCAM_SOURCE)': "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("lamp.rgb")) << shown.toStdString();
    EXPECT_EQ(prompts.shown.back().caption, "Halvane");
    expectStopEndsTheFailedRun();

    source.video.write(source.path("lamp.rgb"), 6);
    measureOnce();
    expectOneTraceOfAFrame(frames);
    EXPECT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
}

} // namespace
