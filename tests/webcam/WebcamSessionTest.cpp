#include "WebcamFixture.h"

#include "files/DisplayFile.h"
#include "files/TextLines.h"
#include "support/RealModuleFixtures.h"
#include "support/SeriesBlocks.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

template <typename Value> std::vector<std::int32_t> asScan(const std::vector<Value>& values) {
    return {values.begin(), values.end()};
}

// The engine on the real webcam module, the standard build, its camera a synthetic video.
class WebcamSession : public RealModuleSession<LampVideoSource> {
protected:
    int frameOfCounts(const std::vector<VideoFrame>& frames) const {
        return source.frameOf(asScan(session->rawCounts()), frames);
    }
};

TEST_F(WebcamSession, OneChannelOfTheFramesWidthWhoseCountsAreTheBandSumsOfItsFrames) {
    const std::vector<VideoFrame> frames = source.playVideo(6);
    startOnDevice();
    EXPECT_EQ(session->device().DeviceName, SourceDevice);
    EXPECT_EQ(session->deviceLayout(), ScanLayout::Single);
    EXPECT_TRUE(session->singleChannel()) << "the standard build takes the device's one channel";
    EXPECT_EQ(session->device().PixelCount, source.video.width);

    measureOnce();
    EXPECT_GE(frameOfCounts(frames), 0) << "the band sums of one written frame";

    // Three frames one after the other, the file started again after its last.
    session->settings().Averaging = 3;
    session->applySetup(std::nullopt);
    measureOnce();
    int matches = 0;
    for (std::size_t first = 0; first < frames.size(); ++first) {
        std::vector<std::int64_t> sum(std::size_t(source.video.width), 0);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto scan = source.video.bandSums(frames[(first + k) % frames.size()]);
            for (std::size_t x = 0; x < sum.size(); ++x)
                sum[x] += scan[x];
        }
        matches += sum == session->rawCounts();
    }
    EXPECT_EQ(matches, 1) << "the sum of three consecutive frames";
    EXPECT_EQ(errors(), QStringList());
}

// The file source is removed during a recorded continuous run, as a camera is unplugged: the run
// ends with the device's error and the series file holds whole blocks only. With the file back,
// the same session measures again and records on.
TEST_F(WebcamSession, UnpluggedDuringARecordedRunEndsItAndMeasuresAgainWhenBack) {
    const std::vector<VideoFrame> frames = source.playVideo(6);
    startOnDevice();
    const QString seriesPath = recordWhileRunning();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(source.path("lamp.rgb"))));
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(runsEnded, std::vector<bool>{true});
    ASSERT_EQ(reported.size(), 1u) << errors().join('\n').toStdString();
    EXPECT_EQ(reported[0].kind(), ErrorKind::Camera);
    const QString device = QString::fromStdWString(SourceDevice);
    EXPECT_TRUE(reported[0].text().startsWith("Device '" + device + "': "))
        << reported[0].text().toStdString();
    EXPECT_TRUE(reported[0].text().contains("lamp.rgb")) << reported[0].text().toStdString();

    const std::int64_t measured = session->cyclesCompleted();
    const auto blocks = seriesBlocks(seriesPath, source.video.width);
    EXPECT_EQ(std::int64_t(blocks.size()), measured) << "one whole block per measurement";
    EXPECT_EQ(session->recordedScans(), measured);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        EXPECT_GE(source.frameOf(asScan(blocks[b]), frames), 0) << "block " << b;

    // The same frames again; no new session.
    source.video.write(source.path("lamp.rgb"), 6);
    measureOnce();
    EXPECT_GE(frameOfCounts(frames), 0);
    EXPECT_EQ(reported.size(), 1u) << errors().join('\n').toStdString();
    EXPECT_EQ(runsEnded, (std::vector<bool>{true, false}));
    const auto after = seriesBlocks(seriesPath, source.video.width);
    ASSERT_EQ(std::int64_t(after.size()), measured + 1);
    EXPECT_EQ(asScan(after.back()), asScan(session->rawCounts()));
}

} // namespace
