#include "shell/StatusPanels.h"
#include "support/MainFormFixture.h"
#include "support/MainWindowParts.h"

#include <QFile>

#include <algorithm>

// What the window shows after its start sequence; the sequence itself is the session's.
class StartSequenceView : public MainFormFixture {
protected:
    QString panel(int index) const { return statusPanels(*form)->text(index); }
    bool enabled(const char* name) const { return toolButton(*form, name)->isEnabled(); }
    bool hidden(const char* name) const { return part<QWidget>(*form, name)->isHidden(); }
};

TEST_F(StartSequenceView, TestPortShowsNotConnectedAndLeavesOnlyStopDisabled) {
    server->devices = {L"TESTPORT", L"Other"};
    start();
    EXPECT_EQ(panel(6), "Not connected!");
    EXPECT_FALSE(enabled("StopButton"));
    EXPECT_TRUE(enabled("StartButton"));
    EXPECT_TRUE(enabled("SingleButton"));
}

TEST_F(StartSequenceView, ConnectedDeviceIsNamedAndTheWindowReady) {
    start();
    EXPECT_EQ(panel(6), "Connected to FakeSpec");
    EXPECT_TRUE(hidden("InProcess"));
    EXPECT_EQ(toolButton(*form, "RecordButton")->text(), "Record");
    EXPECT_TRUE(hidden("Plot3DButton"));
}

TEST_F(StartSequenceView, TheDeviceNamedOnTheCommandLineIsOpened) {
    server->devices = {L"FakeSpec", L"Second"};
    deviceName = L"Second";
    start();
    EXPECT_EQ(panel(6), "Connected to Second");
    EXPECT_EQ(errors(), QStringList());
    const auto log = server->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "OpenDevice(Second)"), log.end());
}

TEST_F(StartSequenceView, ADeviceNotInTheListIsSaidWithTheDevicesThereAre) {
    server->devices = {L"FakeSpec", L"Second"};
    deviceName = L"Third";
    start();
    EXPECT_EQ(panel(6), "Not connected!");
    EXPECT_EQ(errors(), QStringList{"The camera server has no device named \"Third\" (it has: "
                                    "FakeSpec, Second)."});
}

// A one-channel camera in the standard build: one trace over every element, not two halves.
TEST_F(StartSequenceView, AOneChannelDeviceDrawsOneTraceInTheStandardBuild) {
    server->layout = ScanLayout::Single;
    start();
    measureOnce();
    const ChartSeries& trace = form->session().series1();
    EXPECT_EQ(std::count(trace.drawn.begin(), trace.drawn.end(), true), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_DOUBLE_EQ(trace.y[std::size_t(k)], 100 + k) << k;
    EXPECT_EQ(errors(), QStringList());
}

// The boxes of a start without a camera server, in order, and the loader's reason on stderr.
TEST_F(StartSequenceView, MissingServerShowsBothMessagesAndSaysWhyOnStandardError) {
    serverMissing = true;
    testing::internal::CaptureStderr();
    start();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(
        prompts.texts(),
        (QStringList{"Click to Start search for connected devices. This may take a few moments",
                     "Could not start camera server\nno module"}));
    for (const auto& shown : prompts.shown) {
        EXPECT_EQ(shown.caption, "Halvane");
        EXPECT_EQ(shown.icon, PromptIcon::None);
        EXPECT_EQ(shown.buttons, PromptButtons::Ok);
    }
    // Qt may print its own notes too; the reason is a line of its own.
    EXPECT_TRUE(printed.split('\n').contains("Halvane: could not start camera server: no module"))
        << printed.toStdString();
}

TEST_F(StartSequenceView, MissingServerKeepsTheRunPanelAndShowsNotConnected) {
    serverMissing = true;
    start();
    EXPECT_FALSE(hidden("InProcess"));
    EXPECT_TRUE(enabled("StopButton"));
    EXPECT_TRUE(enabled("StartButton"));
    form->FormPaint();
    EXPECT_EQ(panel(3), "Averaging: 0");
    EXPECT_EQ(panel(4), "Integration: 0 ms");
    EXPECT_EQ(panel(6), "Not connected!");
}

struct FailingStep {
    const char* operation;
    int call;
};

class FailedStartView : public StartSequenceView,
                        public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailedStartView, LeavesTheWindowReady) {
    server->failOn(GetParam().operation, GetParam().call, L"Device says no");
    start();
    ASSERT_EQ(errors(), QStringList{"Device says no"});
    EXPECT_TRUE(hidden("InProcess"));
    EXPECT_EQ(toolButton(*form, "RecordButton")->text(), "Record");
}

constexpr int EveryCall = FakeCameraServer::Shared::EveryCall;

INSTANTIATE_TEST_SUITE_P(EachStep, FailedStartView,
                         ::testing::Values(FailingStep{"GetDeviceList", EveryCall},
                                           FailingStep{"OpenDevice", EveryCall},
                                           FailingStep{"SetMode", 1},
                                           FailingStep{"SetAveraging", EveryCall},
                                           FailingStep{"SetIntegrationTime", EveryCall}),
                         [](const ::testing::TestParamInfo<FailingStep>& info) {
                             std::string name = info.param.operation;
                             if (info.param.call != EveryCall)
                                 name += "_" + std::to_string(info.param.call);
                             return name;
                         });
