/*
 * Checks what the window shows of a run: which of Single, Start and Stop are enabled, the run text
 * in status panel 5, and how closing behaves. CycleHold pauses the fake server inside a cycle, so
 * the window can be examined while a measurement is in flight; release() lets the cycle go on.
 * startReady shows the form and clears the server log and prompts, so only what follows the start
 * is checked.
 */
#include "shell/StatusPanels.h"
#include "support/CycleHold.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QProgressBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

// What the window shows of a run: the run buttons, the run's status panel, and its closing.
class RunControlView : public MainFormFixture {
protected:
    // Holds the server's next cycle when asked; TearDown releases it before the form is destroyed.
    CycleHold cycle{*server};

    // The camera thread ends before the hold it may wait at.
    void TearDown() override {
        cycle.release();
        form.reset();
    }

    void startReady(BuildKind kind = BuildKind::Standard) {
        start(kind);
        form->show();
        server->clearLog();
        prompts.shown.clear();
    }
    bool runEnds() {
        return waitUntil(
            [this] { return !form->session().runActive() && form->session().cameraIdle(); });
    }
    void press(const char* name) { toolButton(*form, name)->click(); }
    // The order is Single, Start, Stop.
    std::vector<bool> buttons() const {
        return {toolButton(*form, "SingleButton")->isEnabled(),
                toolButton(*form, "StartButton")->isEnabled(),
                toolButton(*form, "StopButton")->isEnabled()};
    }
    // Panel 5 carries the run state text.
    QString runPanel() const { return statusPanels(*form)->text(5); }
};

TEST_F(RunControlView, SingleMeasurementLeavesEveryRunButtonEnabled) {
    startReady();
    press("SingleButton");
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
}

TEST_F(RunControlView, StopDuringACycleSaysStoppedAndStartsNothingUntilTheCycleEnds) {
    startReady();
    press("StartButton");
    EXPECT_EQ(runPanel(), "Running");
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    press("StopButton");
    EXPECT_EQ(runPanel(), "Stopped");
    // No run starts over the one in flight.
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false}));
    cycle.release();
    ASSERT_TRUE(runEnds());
    // Once the cycle ends, Single and Start come back and Stop stays disabled.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false}));
}

TEST_F(RunControlView, CloseDuringARunKeepsTheWindowUntilTheCycleInFlightEnds) {
    startReady();
    press("StartButton");
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    form->close();
    // The close request is deferred: the window stays visible while the cycle is held and hides
    // only after release.
    EXPECT_TRUE(form->isVisible());
    cycle.release();
    ASSERT_TRUE(waitUntil([this] { return !form->isVisible(); }));
    EXPECT_FALSE(form->session().runActive());
}

// Stop, its key and the two ways of closing during a continuous run, with a Measure in flight
// and the next cycle queued behind it: that Measure completes, and none starts after.
struct EndOfRunAction {
    const char* name;
    std::function<void(TMainForm&)> act;
};

class RunEndView : public RunControlView, public testing::WithParamInterface<EndOfRunAction> {};

TEST_P(RunEndView, StartsNoMeasureAfterItIsPressed) {
    startReady();
    cycle.holdNext();
    press("StartButton");
    ASSERT_TRUE(cycle.held());
    // Two cycles in flight means the held Measure plus the next one queued behind it. The log
    // below must show only the first.
    ASSERT_TRUE(waitUntil([this] { return form->session().cyclesInFlight() == 2; }));
    GetParam().act(*form);
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(),
              (std::vector<std::string>{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"}));
    EXPECT_EQ(form->session().cyclesCompleted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    StopAndClose, RunEndView,
    testing::Values(
        EndOfRunAction{"StopButton",
                       [](TMainForm& form) { toolButton(form, "StopButton")->click(); }},
        EndOfRunAction{"Escape", [](TMainForm& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        EndOfRunAction{
            "CtrlQ",
            [](TMainForm& form) { QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier); }},
        EndOfRunAction{"CloseBox", [](TMainForm& form) { form.close(); }}),
    [](const testing::TestParamInfo<EndOfRunAction>& info) {
        return std::string(info.param.name);
    });

TEST_F(RunControlView, CloseDuringALongMeasurementSaysTheWindowClosesAfterIt) {
    startReady();
    // Held before the press: a single measurement has no later cycle to hold.
    cycle.holdNext();
    press("SingleButton");
    ASSERT_TRUE(cycle.held());
    // The first close only announces itself in the panel and the progress bar. A second close
    // brings up the prompt, and the window still waits for the release.
    form->close();
    EXPECT_EQ(runPanel(), "Closing after this measurement");
    EXPECT_TRUE(
        statusPanels(*form)->progress()->format().startsWith("Closing after this measurement"));
    EXPECT_TRUE(prompts.shown.empty());
    form->close();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Halvane closes when the measurement in progress has ended.");
    EXPECT_TRUE(form->isVisible());
    cycle.release();
    ASSERT_TRUE(waitUntil([this] { return !form->isVisible(); }));
}

TEST_F(RunControlView, RunButtonsComeBackAfterTheEndCodeWithACommandPressedMeanwhile) {
    // Shared with the camera thread, which may still pass it while the fixture is torn down.
    auto endCode = std::make_shared<Gate>();
    server->onSetMode = [endCode](std::int32_t code) {
        // The gate is passed only on the code 160. Because it is closed before the press, the
        // camera thread stops there until the test has pressed DarkButon meanwhile.
        if (code == 160)
            endCode->pass();
    };
    startReady(BuildKind::Thermal);
    endCode->close();
    press("SingleButton");
    ASSERT_TRUE(waitUntil([endCode] { return endCode->someoneWaiting(); }));
    press("DarkButon");
    endCode->open();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
}

TEST_F(RunControlView, WithoutDeviceRestoresTheRunButtons) {
    server->devices = {L"TESTPORT"};
    startReady();
    press("StartButton");
    ASSERT_EQ(prompts.shown.size(), 1u);
    // With this device list Start raises one prompt, and afterwards Start and Single are enabled
    // again while panel 5 still reads Running.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(runPanel(), "Running");
}

TEST_F(RunControlView, ErrorInACycleKeepsTheRunButtonsUntilStop) {
    server->failOn("Measure", 2, L"Trigger timeout");
    startReady();
    press("StartButton");
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(errors(), QStringList{"Trigger timeout"});
    // After the error only Stop stays enabled, and pressing it restores Single and Start.
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, true}));
    press("StopButton");
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false}));
}

TEST_F(RunControlView, KeysAreNamedInTheTooltips) {
    startReady();
    EXPECT_EQ(toolButton(*form, "SingleButton")->toolTip(), "Single Measurement (F5)");
    EXPECT_EQ(toolButton(*form, "StartButton")->toolTip(), "Continous Measurement (F6)");
    EXPECT_EQ(toolButton(*form, "StopButton")->toolTip(), "Stop Measurement (Esc)");
}
