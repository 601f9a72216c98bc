/*
 * Checks which calls the setup dialog and the thermal build send to the fake camera server, and in
 * what order, along with the temperature readout and its calibration. setup() presses Setup, runs
 * the given steps inside the dialog and cancels any dialog the steps leave open. settle() waits
 * until no run, no cycle in flight and an idle camera, then returns the server log. startReady
 * clears the log and prompts after start, so each expected call list holds only what the test
 * itself caused.
 */
#include "setup/SetupForm.h"
#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"
#include "support/Waiting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using Calls = std::vector<std::string>;

class SetupAndThermal : public MainFormFixture {
protected:
    void startReady(BuildKind kind) {
        start(kind);
        server->clearLog();
        prompts.shown.clear();
    }
    // Presses Setup and runs the given steps in the dialog it opens.
    void setup(const std::function<void()>& inDialog) {
        toolButton(*form, "SetupButton")->click();
        // IsWaiting reports the dialog as open and waiting for an answer.
        ASSERT_TRUE(setupDialog(*form)->IsWaiting());
        inDialog();
        // A dialog the steps left open would hold the run for ever.
        if (setupDialog(*form)->IsWaiting()) {
            ADD_FAILURE() << "the setup dialog is still open";
            part<QPushButton>(*setupDialog(*form), "Button2")->click();
        }
    }
    bool idle() {
        return waitUntil([this] {
            return !form->session().runActive() && form->session().cyclesInFlight() == 0 &&
                   form->session().cameraIdle();
        });
    }
    // The server's calls once every job issued so far has been answered.
    Calls settle() {
        EXPECT_TRUE(idle());
        return server->log();
    }
};

TEST_F(SetupAndThermal, ApplyAfterOkSendsGainThenSettingsInOrder) {
    // The test runs once with the checkbox set and once clear, calling startReady on each pass.
    for (bool high : {true, false}) {
        startReady(BuildKind::Thermal);
        setup([&] {
            part<QCheckBox>(*setupDialog(*form), "CheckBox3")->setChecked(high);
            part<QLineEdit>(*setupDialog(*form), "AveragingEdit")->setText("3");
            part<QLineEdit>(*setupDialog(*form), "IntegrationEdit")->setText("20");
            part<QPushButton>(*setupDialog(*form), "Button1")->click();
        });
        // The checked box sends gain code 64 and the clear one 65, ahead of the mode, averaging
        // and integration settings.
        const std::string gain = high ? "64" : "65";
        EXPECT_EQ(settle(), (Calls{"SetMode(FakeSpec," + gain + ")", "SetMode(FakeSpec,1)",
                                   "SetMode(FakeSpec,1)", "SetAveraging(FakeSpec,3)",
                                   "SetIntegrationTime(FakeSpec,20)"}));
        EXPECT_EQ(form->session().gainCode(), high ? 64 : 65);
        // After averaging is set to 3, the session holds 3 series.
        EXPECT_EQ(form->session().seriesData().size(), 3u);
    }
}

TEST_F(SetupAndThermal, StandardBuildSendsOnlyTheSettingsAndCancelStillSendsThem) {
    startReady(BuildKind::Standard);
    setup([&] {
        part<QRadioButton>(*setupDialog(*form), "MultiTrigButton")->click();
        // Cancelling with Button2 still sends all three settings, with the multi-trigger choice
        // going out as SetMode 4.
        part<QPushButton>(*setupDialog(*form), "Button2")->click();
    });
    EXPECT_EQ(settle(), (Calls{"SetMode(FakeSpec,4)", "SetAveraging(FakeSpec,1)",
                               "SetIntegrationTime(FakeSpec,1)"}));
    EXPECT_EQ(form->session().settings().TriggerMode, 4);
}

TEST_F(SetupAndThermal, SecondSetupPressBringsTheDialogUpAndAppliesOnce) {
    startReady(BuildKind::Standard);
    setup([&] {
        // A second press while the dialog is open only brings it up again, so settle() sees one
        // set of three calls.
        toolButton(*form, "SetupButton")->click();
        EXPECT_TRUE(setupDialog(*form)->isVisible());
        part<QPushButton>(*setupDialog(*form), "Button1")->click();
    });
    EXPECT_EQ(settle().size(), 3u);
}

TEST_F(SetupAndThermal, WavelengthUnitsNeedACalibration) {
    startReady(BuildKind::Standard);
    setup([&] {
        part<QPushButton>(*setupDialog(*form), "Pixelsnm")->click();
        part<QPushButton>(*setupDialog(*form), "Button1")->click();
    });
    // Without a calibration, the button returns to "Pixels" and wavelength units stay off.
    EXPECT_EQ(part<QPushButton>(*setupDialog(*form), "Pixelsnm")->text(), "Pixels");
    EXPECT_FALSE(form->session().settings().WavelengthUnits);
}

TEST_F(SetupAndThermal, RefusedSettingIsShownAndSentAgainBeforeTheNextMeasure) {
    startReady(BuildKind::Standard);
    // Averaging is refused on every call. After the refusal has been reported once, the next
    // single measurement sends all three settings again before Measure.
    server->failOn("SetAveraging", FakeCameraServer::Shared::EveryCall, L"Averaging refused");
    setup([&] { part<QPushButton>(*setupDialog(*form), "Button1")->click(); });
    settle();
    EXPECT_EQ(errors(), QStringList{"Averaging refused"});
    server->failNothing();
    server->clearLog();
    toolButton(*form, "SingleButton")->click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->log(), (Calls{"SetMode(FakeSpec,1)", "SetAveraging(FakeSpec,1)",
                                    "SetIntegrationTime(FakeSpec,1)", "Measure(FakeSpec)",
                                    "ReadData(FakeSpec,0)"}));
}

TEST_F(SetupAndThermal, WithoutServerNothingIsCalledAndCalibrationSaysSo) {
    serverMissing = true;
    startReady(BuildKind::Thermal);
    setup([&] { part<QPushButton>(*setupDialog(*form), "Button1")->click(); });
    toolButton(*form, "CalTen")->click();
    // The calibration press prompts "Doing Cal 10" first and then reports that no server is
    // running, leaving the flag clear.
    EXPECT_EQ(prompts.texts(), (QStringList{"Doing Cal 10", "No camera server is running."}));
    EXPECT_FALSE(form->session().calibrated10());
}

TEST_F(SetupAndThermal, RunCodesBracketSingleAndContinuousRunsAndTheExit) {
    startReady(BuildKind::Thermal);
    toolButton(*form, "SingleButton")->click();
    ASSERT_TRUE(idle());
    // A single run is bracketed by code 162 before Measure and 160 after ReadData, each followed
    // by SetMode 1.
    EXPECT_EQ(server->log(),
              (Calls{"SetMode(FakeSpec,162)", "SetMode(FakeSpec,1)", "Measure(FakeSpec)",
                     "ReadData(FakeSpec,0)", "SetMode(FakeSpec,160)", "SetMode(FakeSpec,1)"}));
    server->clearLog();
    toolButton(*form, "StartButton")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().cyclesCompleted() >= 3; }));
    toolButton(*form, "StopButton")->click();
    ASSERT_TRUE(idle());
    auto log = server->log();
    // A continuous run sends 162 first and 160 exactly once, as the second-to-last call.
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetMode(FakeSpec,160)"), 1);
    EXPECT_EQ(log.front(), "SetMode(FakeSpec,162)");
    EXPECT_EQ(log[log.size() - 2], "SetMode(FakeSpec,160)");
    server->clearLog();
    // Closing the form sends CloseDevice and then the same 160 and 1 exit codes.
    form->FormDestroy();
    EXPECT_EQ(server->log(),
              (Calls{"CloseDevice(FakeSpec)", "SetMode(FakeSpec,160)", "SetMode(FakeSpec,1)"}));
}

// The replies to the two calibration presses and to the readout, together with the texts expected
// in panels 8 to 10.
struct Readout {
    const char* name;
    std::wstring cal10, cal50, now;
    QStringList panels;
};

class TemperatureReadout : public SetupAndThermal, public ::testing::WithParamInterface<Readout> {};

TEST_P(TemperatureReadout, ShowsWholeDegreesOrAQuestionMark) {
    startReady(BuildKind::Thermal);
    server->temperatureReply = GetParam().cal10;
    toolButton(*form, "CalTen")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().calibrated10(); }));
    server->temperatureReply = GetParam().cal50;
    toolButton(*form, "Cal50")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().calibrated50(); }));
    server->temperatureReply = GetParam().now;
    // Reads the temperatures directly; the readout is done once panel 8 has text.
    form->session().GetTemperatures();
    ASSERT_TRUE(waitUntil([this] { return !statusPanels(*form)->text(8).isEmpty(); }));
    EXPECT_EQ((QStringList{statusPanels(*form)->text(8), statusPanels(*form)->text(9),
                           statusPanels(*form)->text(10)}),
              GetParam().panels);
    EXPECT_EQ(statusPanels(*form)->text(7), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TemperatureReadout,
                         ::testing::Values(Readout{"AllSensorsCalibrated",
                                                   L"700 700 700 ",
                                                   L"1500 1500 1500 ",
                                                   L"980 1030 956 ",
                                                   {"T1 is 24", "T2 is 26", "T3 is 22"}},
                                           Readout{"SensorWithoutStepShowsQuestionMark",
                                                   L"700 700 700 ",
                                                   L"1500 720 1500 ",
                                                   L"980 1030 956 ",
                                                   {"T1 is 24", "T2 is ?", "T3 is 22"}},
                                           Readout{"UnreadableReplyShowsQuestionMarks",
                                                   L"700 700 700 ",
                                                   L"1500 1500 1500 ",
                                                   L"garbage",
                                                   {"T1 is ?", "T2 is ?", "T3 is ?"}}),
                         [](const ::testing::TestParamInfo<Readout>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SetupAndThermal, UnreadableReadoutIsReportedOnce) {
    startReady(BuildKind::Thermal);
    server->temperatureReply = L"700 700 700 ";
    toolButton(*form, "CalTen")->click();
    toolButton(*form, "Cal50")->click();
    ASSERT_TRUE(waitUntil([this] { return form->session().calibrated50(); }));
    // Every SendCommand fails from here on, yet three readouts produce a single reported error.
    server->failOn("SendCommand", FakeCameraServer::Shared::EveryCall, L"No reply");
    for (int i = 0; i < 3; ++i) {
        form->session().GetTemperatures();
        settle();
    }
    EXPECT_EQ(errors(), QStringList{"No reply"});
    EXPECT_EQ(statusPanels(*form)->text(8), "T1 is ?");
}

TEST_F(SetupAndThermal, CalibrationReplyThatDoesNotConvertKeepsTheFlagClear) {
    startReady(BuildKind::Thermal);
    // A reply that starts with a space produces an error naming an empty value, and the 10-degree
    // calibration flag stays clear.
    server->temperatureReply = L" 812 905 1013 ";
    toolButton(*form, "CalTen")->click();
    settle();
    EXPECT_EQ(errors(), QStringList{"'' is not a valid integer value"});
    EXPECT_FALSE(form->session().calibrated10());
}
