#include "session/RunControl.h"
#include "support/CoreApp.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Events = std::vector<std::string>;
using State = RunControl::State;

// Run control on its own: the steps it asks for are logged, and the test plays the camera by
// reporting cycles processed.
class RunState : public testing::Test {
protected:
    Events events;
    RunControl::Cancel lastCancel;
    RunControl control{{[this](const RunControl::Cancel& cancel, bool first) {
                            lastCancel = cancel;
                            events.push_back(first ? "start first" : "start");
                        },
                        [this] { events.push_back("end step"); },
                        [this](bool failed) { events.push_back(failed ? "failed" : "finished"); },
                        [this] { events.push_back("close ready"); },
                        [this](std::exception_ptr) { events.push_back("command error"); }}};

    void SetUp() override { coreApp(); }

    // The camera reports n cycles processed.
    void processed(int n = 1) {
        for (int i = 0; i < n; ++i)
            control.cycleProcessed();
    }
    void command(const char* name) {
        control.command([this, name] { events.push_back(name); });
    }
};

TEST_F(RunState, SingleRunMeasuresOnceThenTakesItsEndStep) {
    control.begin(false, 1);
    EXPECT_EQ(control.state(), State::Stopping);
    processed();
    EXPECT_EQ(events, (Events{"start first", "end step"}));
    control.ended(false);
    EXPECT_EQ(control.state(), State::Idle);
    EXPECT_EQ(events.back(), "finished");
}

TEST_F(RunState, ContinuousRunKeepsOneCycleQueuedBehindTheOneMeasured) {
    control.begin(true, 0);
    EXPECT_EQ(control.state(), State::Running);
    EXPECT_EQ(control.cyclesInFlight(), RunControl::PipelineDepth);
    processed();
    EXPECT_EQ(events, (Events{"start first", "start", "start"}));
    EXPECT_EQ(control.cyclesInFlight(), RunControl::PipelineDepth);
}

// Stop and the close request cancel the cycles queued; the run ends when those in flight have
// been processed, whatever they were.
TEST_F(RunState, StopAndCloseCancelTheQueuedCyclesAndEndTheRunOnce) {
    for (bool close : {false, true}) {
        events.clear();
        control.begin(true, 0);
        const RunControl::Cancel cancel = lastCancel;
        if (close)
            EXPECT_FALSE(control.requestClose());
        else
            control.stop();
        EXPECT_EQ(control.state(), close ? State::Closing : State::Stopping);
        EXPECT_TRUE(cancel->load());
        processed(2);
        control.ended(false);
        Events expected{"start first", "start", "end step", "finished"};
        if (close)
            expected.push_back("close ready");
        EXPECT_EQ(events, expected);
    }
}

// A single measurement is not cut short: Stop pressed during it changes nothing of the run.
TEST_F(RunState, StopDuringASingleMeasurementCancelsNothing) {
    control.begin(false, 1);
    control.stop();
    EXPECT_FALSE(lastCancel->load());
    EXPECT_EQ(control.state(), State::Stopping);
}

TEST_F(RunState, RunOfACountStartsExactlyThatMany) {
    control.begin(true, 3);
    processed(3);
    control.ended(false);
    EXPECT_EQ(events, (Events{"start first", "start", "start", "end step", "finished"}));
}

// A failed cycle ends the run without its end step once the cycles in flight are processed.
TEST_F(RunState, FailureCancelsTheQueueAndEndsWithoutTheEndStep) {
    control.begin(true, 0);
    control.fail();
    EXPECT_TRUE(lastCancel->load());
    processed();
    EXPECT_EQ(control.state(), State::Failed);
    processed();
    EXPECT_EQ(events, (Events{"start first", "start", "failed"}));
    EXPECT_EQ(control.state(), State::Idle);
}

// A command given during a cycle runs once the cycles started before it are processed, before
// any further cycle starts.
TEST_F(RunState, CommandWaitsForTheCyclesInFlightAndRunsBeforeTheNext) {
    control.begin(true, 0);
    command("dark");
    processed();
    EXPECT_EQ(events, (Events{"start first", "start"}));
    processed();
    EXPECT_EQ(events, (Events{"start first", "start", "dark"}));
    ASSERT_TRUE(
        waitUntil([this] { return control.cyclesInFlight() == RunControl::PipelineDepth; }));
    control.stop();
}

TEST_F(RunState, HoldKeepsTheNextCycleUntilReleased) {
    control.begin(true, 0);
    control.hold();
    processed(2);
    EXPECT_EQ(control.cyclesInFlight(), 0);
    control.release();
    ASSERT_TRUE(
        waitUntil([this] { return control.cyclesInFlight() == RunControl::PipelineDepth; }));
    control.stop();
}

TEST_F(RunState, CommandErrorIsReportedAndTheCommandsAfterItStillRun) {
    control.command([] { throw std::runtime_error("bad"); });
    command("after");
    EXPECT_EQ(events, (Events{"command error", "after"}));
}

TEST_F(RunState, CloseWithoutARunIsAtOnce) {
    EXPECT_TRUE(control.requestClose());
    EXPECT_FALSE(control.closeRequested());
}

// A failure outside any cycle (a setting refused while a dialog held the run) ends the run
// without its end step, once the hold is released.
TEST_F(RunState, FailureBetweenCyclesEndsTheRunWhenTheHoldIsReleased) {
    control.begin(true, 0);
    control.hold();
    processed(2);
    control.fail();
    control.endIfFailed();
    EXPECT_EQ(control.state(), State::Failed);
    control.release();
    ASSERT_TRUE(waitUntil([this] { return control.state() == State::Idle; }));
    EXPECT_EQ(events, (Events{"start first", "start", "failed"}));
}
