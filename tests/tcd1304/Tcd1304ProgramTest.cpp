#include "Tcd1304Fixture.h"
#include "acquire/AcquireProgram.h"

#include <gtest/gtest.h>

namespace {

// halvane-acquire as a user runs it on the TCD1304 module alone, the board emulated.
class Tcd1304Program : public AcquireProgram {
protected:
    Tcd1304Emulator board{4'000'000};

    QStringList tcd1304() const {
        return {"HALVANE_CAMERA_SERVER=" HALVANE_BIN_DIR "/halvane-tcd1304.so",
                "HALVANE_SERIAL_PORTS=" + QString::fromStdString(board.path()) + "@4000000"};
    }
};

TEST_F(Tcd1304Program, ListNamesTheBoardAndTheModule) {
    const Finished run = acquire({"--list"}, tcd1304());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(
        QByteArray::fromStdString("TCD1304 on " + board.path() + "\thalvane-tcd1304.so\n")))
        << run.out.toStdString();
}

TEST_F(Tcd1304Program, OneMeasurementToCsvHoldsTheTurnedOverFrame) {
    const Finished run = acquire({"--integration", "10", "--output", file("scan.csv")}, tcd1304());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(contentOf(file("scan.csv")), Header);
    ASSERT_EQ(rows.size(), 3648u);
    const auto frames = board.frames();
    ASSERT_FALSE(frames.empty());
    const std::vector<std::int32_t> expected = turnedOver(frames.back());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].value(0).toInt(), int(i));
        ASSERT_EQ(rows[i].value(2).toInt(), expected[i]) << "pixel " << i;
        ASSERT_EQ(rows[i].value(3), "") << "one channel";
    }
    for (const auto& command : board.received()) {
        EXPECT_EQ(command.sh, 20000u);
        EXPECT_EQ(command.icg, 20000u);
    }
}

// A board another program left streaming: four commands give four measurements, each its own
// command's frame, and the user is told of the stream once.
TEST_F(Tcd1304Program, ABoardLeftStreamingGivesEachMeasurementItsOwnFrameAndOneNotice) {
    board.leaveStreaming();
    const Finished run =
        acquire({"--count", "4", "--integration", "10", "--output", file("run.csv")}, tcd1304());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const auto rows = csvRows(contentOf(file("run.csv")), NumberedHeader);
    const auto answers = board.answers();
    ASSERT_EQ(board.received().size(), 4u);
    ASSERT_EQ(answers.size(), 4u);
    ASSERT_EQ(rows.size(), 4u * 3648u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t k = i / 3648;
        ASSERT_EQ(rows[i].value(4).toInt(), int(k));
        ASSERT_EQ(rows[i].value(2).toInt(), turnedOver(answers[k])[i % 3648])
            << "measurement " << k << ", pixel " << i % 3648;
    }
    EXPECT_EQ(run.err.count("sent frames it was not asked for"), 1) << run.err.toStdString();
}

TEST_F(Tcd1304Program, ExternalTriggerEndsWithStatusOneAndTheModulesText) {
    const Finished run =
        acquire({"--trigger", "external", "--output", file("scan.csv")}, tcd1304());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("the TCD1304 board's firmware has no trigger input"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("scan.csv")));
}

} // namespace
