#include "Tcd1304Fixture.h"

#include "files/DisplayFile.h"
#include "files/TextLines.h"
#include "support/RealModuleFixtures.h"
#include "support/SeriesBlocks.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

template <typename Value> std::vector<std::int64_t> asCounts(const std::vector<Value>& values) {
    return {values.begin(), values.end()};
}

// A frame's counts summed over the integrations a read-out averaged.
std::vector<std::int64_t> summed(const std::vector<std::uint16_t>& frame, int integrations) {
    std::vector<std::int64_t> counts = asCounts(turnedOver(frame));
    for (std::int64_t& count : counts)
        count *= integrations;
    return counts;
}

// The engine on the real TCD1304 module, the standard build, its board emulated.
class Tcd1304Session : public RealModuleSession<EmulatedBoard> {
protected:
    // Integration time and averaging as the setup dialog sets them.
    void setTiming(std::int32_t milliseconds, std::int32_t averaging) {
        session->settings().IntegrationTime = milliseconds;
        session->settings().Averaging = averaging;
        session->applySetup(std::nullopt);
    }
};

TEST_F(Tcd1304Session, OneChannelOf3648WhoseSingleIsTheFrameTurnedOverAgainstItsDarkLevel) {
    startOnDevice();
    EXPECT_EQ(session->device().DeviceName, source.device());
    EXPECT_EQ(session->deviceLayout(), ScanLayout::Single);
    EXPECT_TRUE(session->singleChannel()) << "the standard build takes the device's one channel";
    EXPECT_EQ(session->device().PixelCount, 3648);

    setTiming(1, 1);
    measureOnce();
    const auto frames = source.board->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(session->rawCounts(), summed(frames[0], 1));
    EXPECT_EQ(errors(), QStringList());
}

// One command per read-out with the timing set: SH the integration time in 2 MHz ticks, ICG its
// smallest multiple covering the read-out, then continuous 0 and the integrations averaged.
// Timing changed between runs reaches the next command.
TEST_F(Tcd1304Session, SendsOneCommandPerReadoutWithTheTimingSetAndTheNextRunsChangedTiming) {
    using Command = Tcd1304Emulator::Command;
    startOnDevice();
    setTiming(1, 1);
    session->command([this] { session->startContinuous(); });
    ASSERT_TRUE(waitUntil([this] { return session->cyclesCompleted() >= 3; }));
    session->stop();
    ASSERT_TRUE(runEnds());
    const std::int64_t cycles = session->cyclesCompleted();
    auto received = source.board->received();
    ASSERT_EQ(std::int64_t(received.size()), cycles) << "one read-out per cycle";
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].bytes, (Command{'E', 'R', 0, 0, 0x07, 0xD0, 0, 0, 0x3E, 0x80, 0, 1}))
            << "command " << i;
    EXPECT_EQ(session->rawCounts(), summed(source.board->frames().back(), 1))
        << "the last read-out shown";

    // 7 ms: 14000 ticks, twice that covers the read-out; three integrations on the board.
    setTiming(7, 3);
    measureOnce();
    received = source.board->received();
    ASSERT_EQ(std::int64_t(received.size()), cycles + 1);
    EXPECT_EQ(received.back().bytes, (Command{'E', 'R', 0, 0, 0x36, 0xB0, 0, 0, 0x6D, 0x60, 0, 3}));
    EXPECT_EQ(session->rawCounts(), summed(source.board->frames().back(), 3));

    // 16 integrations are two read-outs, 15 and 1, each cycle.
    setTiming(2, 16);
    session->command([this] { session->startContinuous(2); });
    ASSERT_TRUE(runEnds());
    received = source.board->received();
    ASSERT_EQ(std::int64_t(received.size()), cycles + 5);
    for (std::size_t i = std::size_t(cycles) + 1; i < received.size(); ++i) {
        const std::uint8_t averaged = (i - std::size_t(cycles)) % 2 ? 15 : 1;
        EXPECT_EQ(received[i].bytes,
                  (Command{'E', 'R', 0, 0, 0x0F, 0xA0, 0, 0, 0x3E, 0x80, 0, averaged}))
            << "command " << i;
    }
    const auto frames = source.board->frames();
    ASSERT_EQ(frames.size(), received.size());
    std::vector<std::int64_t> expected = summed(frames[frames.size() - 2], 15);
    const std::vector<std::int64_t> last = summed(frames.back(), 1);
    for (std::size_t p = 0; p < expected.size(); ++p)
        expected[p] += last[p];
    EXPECT_EQ(session->rawCounts(), expected);
    EXPECT_EQ(runsEnded, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(errors(), QStringList());
}

// The board disappears during a recorded continuous run, as a board is unplugged: the run ends
// with one error naming the port and the series file holds whole blocks only. Plugged in again,
// the same session measures and records on.
TEST_F(Tcd1304Session, UnpluggedDuringARecordedRunEndsItAndMeasuresAgainWhenBack) {
    const std::string link = folder.filePath("ttyACM0").toStdString();
    source.reachThrough(link);
    startOnDevice();
    EXPECT_EQ(session->device().DeviceName, source.linkedDevice());
    setTiming(1, 1);
    const QString seriesPath = recordWhileRunning();
    ASSERT_FALSE(HasFailure());
    source.board->disappear();
    ASSERT_TRUE(runEnds());

    EXPECT_EQ(runsEnded, std::vector<bool>{true});
    ASSERT_EQ(reported.size(), 1u) << errors().join('\n').toStdString();
    EXPECT_EQ(reported[0].kind(), ErrorKind::Camera);
    EXPECT_EQ(reported[0].text().toStdString(),
              "Device 'TCD1304 on " + link + "': lost the connection to the board (" + link +
                  ": Input/output error); plugged in again, the next measurement opens it again");

    const std::int64_t measured = session->cyclesCompleted();
    const auto blocks = seriesBlocks(seriesPath, 3648);
    EXPECT_EQ(std::int64_t(blocks.size()), measured) << "one whole block per measurement";
    EXPECT_EQ(session->recordedScans(), measured);
    const auto frames = source.board->frames();
    ASSERT_GE(frames.size(), blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b)
        EXPECT_EQ(asCounts(blocks[b]), summed(frames[b], 1)) << "block " << b;

    source.plugInAgain();
    measureOnce();
    ASSERT_EQ(source.board->frames().size(), 1u);
    EXPECT_EQ(session->rawCounts(), summed(source.board->frames()[0], 1));
    EXPECT_EQ(reported.size(), 1u) << errors().join('\n').toStdString();
    EXPECT_EQ(runsEnded, (std::vector<bool>{true, false}));
    const auto after = seriesBlocks(seriesPath, 3648);
    ASSERT_EQ(std::int64_t(after.size()), measured + 1);
    EXPECT_EQ(asCounts(after.back()), session->rawCounts());
}

} // namespace
