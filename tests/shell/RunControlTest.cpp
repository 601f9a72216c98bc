#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QProgressBar>

// What the window shows of a run: the run buttons, the run's status panel, and its closing.
class RunControlView : public MainFormFixture {
protected:
    Gate gate;

    void SetUp() override {
        server->onMeasure = [this] { gate.pass(); };
    }
    // The camera thread ends before the gate it may wait at.
    void TearDown() override {
        gate.open();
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
    // Holds the next Measure on the camera thread until the gate opens.
    void holdNextCycle() { gate.close(); }
    bool cycleHeld() {
        return waitUntil([this] { return gate.someoneWaiting(); });
    }
    void press(const char* name) { toolButton(*form, name)->click(); }
    std::vector<bool> buttons() const {
        return {toolButton(*form, "SingleButton")->isEnabled(),
                toolButton(*form, "StartButton")->isEnabled(),
                toolButton(*form, "StopButton")->isEnabled()};
    }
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
    holdNextCycle();
    ASSERT_TRUE(cycleHeld());
    press("StopButton");
    EXPECT_EQ(runPanel(), "Stopped");
    // No run starts over the one in flight.
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false}));
    gate.open();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false}));
}

TEST_F(RunControlView, CloseDuringARunKeepsTheWindowUntilTheCycleInFlightEnds) {
    startReady();
    press("StartButton");
    holdNextCycle();
    ASSERT_TRUE(cycleHeld());
    form->close();
    EXPECT_TRUE(form->isVisible());
    gate.open();
    ASSERT_TRUE(waitUntil([this] { return !form->isVisible(); }));
    EXPECT_FALSE(form->session().runActive());
}

TEST_F(RunControlView, CloseDuringALongMeasurementSaysTheWindowClosesAfterIt) {
    startReady();
    // Held before the press: a single measurement has no later cycle to hold.
    holdNextCycle();
    press("SingleButton");
    ASSERT_TRUE(cycleHeld());
    form->close();
    EXPECT_EQ(runPanel(), "Closing after this measurement");
    EXPECT_TRUE(
        statusPanels(*form)->progress()->format().startsWith("Closing after this measurement"));
    EXPECT_TRUE(prompts.shown.empty());
    form->close();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Halvane closes when the measurement in progress has ended.");
    EXPECT_TRUE(form->isVisible());
    gate.open();
    ASSERT_TRUE(waitUntil([this] { return !form->isVisible(); }));
}

TEST_F(RunControlView, RunButtonsComeBackAfterTheEndCodeWithACommandPressedMeanwhile) {
    // Shared with the camera thread, which may still pass it while the fixture is torn down.
    auto endCode = std::make_shared<Gate>();
    server->onSetMode = [endCode](std::int32_t code) {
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
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(runPanel(), "Running");
}

TEST_F(RunControlView, ErrorInACycleKeepsTheRunButtonsUntilStop) {
    server->failures["Measure#2"] = L"Trigger timeout";
    startReady();
    press("StartButton");
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(errors(), QStringList{"Trigger timeout"});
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
