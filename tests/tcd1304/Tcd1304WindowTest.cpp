#include "Tcd1304Fixture.h"

#include "support/RealModuleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The main window of the standard build on the real TCD1304 module, its board emulated.
class Tcd1304Window : public RealModuleWindow<EmulatedBoard> {
protected:
    // The one trace: the 3648 pixels drawn, pixel numbers against the last frame turned over;
    // the second series draws nothing.
    void expectOneTraceOfTheLastFrame() {
        const ChartSeries& trace = form->session().series1();
        ASSERT_GE(trace.size(), 3648u);
        EXPECT_EQ(std::count(trace.drawn.begin(), trace.drawn.end(), true), 3648);
        const auto frames = source.board->frames();
        ASSERT_FALSE(frames.empty());
        const std::vector<std::int32_t> expected = turnedOver(frames.back());
        std::vector<std::int32_t> values;
        for (std::size_t x = 0; x < 3648; ++x) {
            EXPECT_TRUE(trace.drawn[x]) << x;
            EXPECT_EQ(trace.x[x], double(x));
            values.push_back(std::int32_t(trace.y[x]));
        }
        EXPECT_EQ(values, expected);
        const std::vector<bool>& second = form->session().series2().drawn;
        EXPECT_EQ(std::count(second.begin(), second.end(), true), 0) << "no second trace";
    }
};

TEST_F(Tcd1304Window, NamesTheBoardsPortAndDrawsOneTraceOf3648Pixels) {
    start();
    EXPECT_EQ(statusPanels(*form)->text(6),
              QString::fromStdString("Connected to TCD1304 on " + source.board->path()));
    measureOnce();
    EXPECT_EQ(source.board->frames().size(), 1u);
    expectOneTraceOfTheLastFrame();
    EXPECT_EQ(errors(), QStringList());
}

// A board that does not answer a Single: the module's timeout ends the wait with one error box
// naming the port, leaving Stop to press as any failed cycle does; then the next Single
// measures.
TEST_F(Tcd1304Window, SilentBoardDuringASingleShowsOneErrorNamingThePortAndMeasuresAfter) {
    start();
    form->show();
    source.board->failNext(Tcd1304Emulator::Fault::Silent);
    press("SingleButton");
    ASSERT_TRUE(waitUntil([this] { return !errors().isEmpty(); }));
    ASSERT_TRUE(
        waitUntil([this] { return !form->session().runActive() && form->session().cameraIdle(); }));

    ASSERT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
    const std::string port = source.board->path();
    EXPECT_EQ(errors()[0].toStdString(),
              "Device 'TCD1304 on " + port + "': no answer from the board on " + port +
                  " within 2000 ms (is it a TCD1304 board with the UART firmware, at 4000000 "
                  "baud?)");
    EXPECT_EQ(prompts.shown.back().caption, "Halvane");
    expectStopEndsTheFailedRun();
    measureOnce();
    ASSERT_EQ(source.board->frames().size(), 1u);
    expectOneTraceOfTheLastFrame();
    EXPECT_EQ(errors().size(), 1) << errors().join('\n').toStdString();
}

} // namespace
