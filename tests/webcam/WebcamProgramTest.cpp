#include "WebcamFixture.h"
#include "acquire/AcquireProgram.h"
#include "support/SyntheticVideo.h"

#include <gtest/gtest.h>

namespace {

// halvane-acquire as a user runs it on the webcam module alone, the camera a synthetic video.
class WebcamProgram : public AcquireProgram {
protected:
    SyntheticVideo video;
    std::vector<VideoFrame> frames;

    void SetUp() override {
        AcquireProgram::SetUp();
        frames = video.write(file("lamp.rgb").toStdString(), 12);
    }

    QStringList webcam(const QString& rows = {}) const {
        return {"HALVANE_CAMERA_SERVER=" HALVANE_BIN_DIR "/halvane-webcam.so",
                "HALVANE_WEBCAM_SOURCE=" +
                    QString::fromStdString(video.source(file("lamp.rgb").toStdString())),
                "HALVANE_WEBCAM_ROWS=" + rows};
    }
};

TEST_F(WebcamProgram, ListNamesTheSourceAndTheModule) {
    const Finished run = acquire({"--list"}, webcam());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Video source (HALVANE_WEBCAM_SOURCE)\thalvane-webcam.so\n");
}

// The device reports one channel, so both builds write one column of the frame's band sums.
TEST_F(WebcamProgram, OneMeasurementToCsvHoldsTheBandSumsOfAFrame) {
    for (const QStringList& build : {QStringList{}, QStringList{"--thermal"}}) {
        const Finished run = acquire(
            build + QStringList{"--integration", "10", "--output", file("scan.csv")}, webcam());
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const auto rows = csvRows(contentOf(file("scan.csv")), Header);
        ASSERT_EQ(rows.size(), std::size_t(video.width));
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].value(0).toInt(), int(i));
            EXPECT_EQ(rows[i].value(3), "") << "no second channel";
            values.push_back(rows[i].value(2).toInt());
        }
        bool found = false;
        for (const VideoFrame& frame : frames)
            found = found || video.bandSums(frame) == values;
        EXPECT_TRUE(found) << "the band sums of a written frame";
    }
}

// A source without exposure control takes the time and measures at its own exposure; the module
// tells the program once, however many measurements follow, and the program says it.
TEST_F(WebcamProgram, SourceWithoutExposureControlSaysOnceThatTheTimeIsNotApplied) {
    const Finished run =
        acquire({"--integration", "20", "--count", "3", "--output", file("scans.csv")}, webcam());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), SourceExposureNotice);
    const auto rows = csvRows(contentOf(file("scans.csv")), NumberedHeader);
    ASSERT_EQ(rows.size(), 3 * std::size_t(video.width));
    EXPECT_EQ(rows.back().value(4), "2");
}

struct RefusalCase {
    const char* name;
    QStringList arguments;
    const char* rows;
    const char* message;
};

class WebcamProgramRefusal : public WebcamProgram,
                             public testing::WithParamInterface<RefusalCase> {};

TEST_P(WebcamProgramRefusal, EndsWithStatusOneAndTheModulesText) {
    const Finished run = acquire(GetParam().arguments + QStringList{"--output", file("scan.csv")},
                                 webcam(GetParam().rows));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(GetParam().message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("scan.csv"))) << "nothing measured";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebcamProgramRefusal,
    testing::Values(
        RefusalCase{"ExternalTrigger",
                    {"--trigger", "external"},
                    "",
                    "Device 'Video source (HALVANE_WEBCAM_SOURCE)': a webcam has no trigger "
                    "input, so external trigger (mode 3) is not available"},
        RefusalCase{"BadRows", {}, "21-14", "HALVANE_WEBCAM_ROWS: '21-14' is not FIRST-LAST"},
        RefusalCase{"RowsBelowTheFrame",
                    {},
                    "30-40",
                    "HALVANE_WEBCAM_ROWS: rows 30-40 lie outside the 40 rows (0-39) of device "
                    "'Video source (HALVANE_WEBCAM_SOURCE)'"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
