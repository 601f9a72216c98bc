#include "support/CycleHold.h"
#include "support/SessionFixture.h"
#include "support/Waiting.h"

#include <QSignalSpy>

#include <algorithm>

using Calls = std::vector<std::string>;

class SessionRun : public SessionFixture {
protected:
    CycleHold cycle{*server};

    // The camera thread ends before the hold it may wait at.
    void TearDown() override {
        cycle.release();
        session.reset();
    }

    void startReady(BuildKind kind = BuildKind::Standard) {
        start(kind);
        server->clearLog();
        reported.clear();
    }
    void single() {
        session->command([this] { session->single(); });
    }
    void startContinuous() {
        session->command([this] { session->startContinuous(); });
    }
};

TEST_F(SessionRun, SingleMeasurementMeasuresReadsAndShowsTheSpectrum) {
    startReady();
    single();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(), (Calls{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"}));
    // Two interleaved channels of the fake's 100 + k counts.
    EXPECT_EQ(session->rawCounts(),
              (std::vector<std::int64_t>{100, 102, 104, 106, 101, 103, 105, 107}));
    EXPECT_DOUBLE_EQ(session->series1().y[1], 102.0);
    EXPECT_DOUBLE_EQ(session->series2().y[1], 103.0);
    EXPECT_EQ(session->cyclesCompleted(), 1);
}

// The camera never waits for the program: the next cycle is queued behind the one measured.
// Stop cancels that queued cycle; the one whose Measure has begun completes and is shown.
TEST_F(SessionRun, StopCancelsTheCycleQueuedBehindTheOneMeasured) {
    startReady();
    cycle.holdNext();
    startContinuous();
    ASSERT_TRUE(cycle.held());
    ASSERT_TRUE(waitUntil([this] { return session->cyclesInFlight() == 2; }));
    session->stop();
    EXPECT_EQ(session->runState(), RunControl::State::Stopping);
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(session->cyclesCompleted(), 1);
    EXPECT_EQ(server->log(), (Calls{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"}));
}

// Stop and the close request in both builds, with a Measure in flight: it completes and is
// processed, no further Measure starts, and the thermal end code follows it once.
struct EndOfRun {
    const char* name;
    BuildKind kind;
    bool close;
    std::vector<std::string> calls;
};

class SessionEndOfRun : public SessionRun, public testing::WithParamInterface<EndOfRun> {};

TEST_P(SessionEndOfRun, StartsNoMeasureAfterItIsAsked) {
    startReady(GetParam().kind);
    cycle.holdNext();
    startContinuous();
    ASSERT_TRUE(cycle.held());
    ASSERT_TRUE(waitUntil([this] { return session->cyclesInFlight() == 2; }));
    if (GetParam().close)
        EXPECT_FALSE(session->requestClose());
    else
        session->stop();
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(), GetParam().calls);
    EXPECT_EQ(session->cyclesCompleted(), 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

const Calls StandardRun{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"};
const Calls ThermalRun{"SetMode(FakeSpec,162)", "SetMode(FakeSpec,1)",   "Measure(FakeSpec)",
                       "ReadData(FakeSpec,0)",  "SetMode(FakeSpec,160)", "SetMode(FakeSpec,1)"};

INSTANTIATE_TEST_SUITE_P(
    BothBuilds, SessionEndOfRun,
    testing::Values(EndOfRun{"StopStandard", BuildKind::Standard, false, StandardRun},
                    EndOfRun{"CloseStandard", BuildKind::Standard, true, StandardRun},
                    EndOfRun{"StopThermal", BuildKind::Thermal, false, ThermalRun},
                    EndOfRun{"CloseThermal", BuildKind::Thermal, true, ThermalRun}),
    [](const testing::TestParamInfo<EndOfRun>& info) { return std::string(info.param.name); });

// Stop while the run's first cycle still waits behind a setting: nothing is measured, and the
// thermal build's start and end codes still pair.
TEST_F(SessionRun, StopBeforeTheFirstMeasureMeasuresNothing) {
    startReady(BuildKind::Thermal);
    auto setting = std::make_shared<Gate>();
    server->onSetMode = [setting](std::int32_t code) {
        if (code == 162)
            setting->pass();
    };
    setting->close();
    startContinuous();
    ASSERT_TRUE(waitUntil([setting] { return setting->someoneWaiting(); }));
    session->stop();
    setting->open();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(), (Calls{"SetMode(FakeSpec,162)", "SetMode(FakeSpec,1)",
                                    "SetMode(FakeSpec,160)", "SetMode(FakeSpec,1)"}));
    EXPECT_EQ(session->cyclesCompleted(), 0);
}

// Stop ends the run after the cycle whose Measure has begun, processed, and starts none.
TEST_F(SessionRun, StopEndsTheRunAfterTheCycleInFlight) {
    startReady();
    startContinuous();
    ASSERT_TRUE(waitUntil([this] { return session->cyclesCompleted() >= 2; }));
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    session->stop();
    EXPECT_FALSE(session->continuous());
    EXPECT_TRUE(session->runActive());
    const auto atStop = server->log();
    const auto begun = std::count(atStop.begin(), atStop.end(), "Measure(FakeSpec)");
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(session->cyclesCompleted(), begun);
    const auto log = server->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Measure(FakeSpec)"), begun);
}

// A command runs after every cycle started before it was given and before any started after.
TEST_F(SessionRun, CommandRunsBetweenTheCyclesStartedBeforeAndAfterIt) {
    startReady();
    startContinuous();
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    const int startedBefore = session->cyclesCompleted() + session->cyclesInFlight();
    int completedWhenRun = -1;
    int inFlightWhenRun = -1;
    session->command([&] {
        completedWhenRun = session->cyclesCompleted();
        inFlightWhenRun = session->cyclesInFlight();
    });
    cycle.release();
    ASSERT_TRUE(waitUntil([&] { return completedWhenRun >= 0; }));
    EXPECT_EQ(completedWhenRun, startedBefore);
    EXPECT_EQ(inFlightWhenRun, 0);
    session->stop();
    ASSERT_TRUE(runEnds());
}

// The cycle queued behind a failing one is not measured: the run ends at the failure.
TEST_F(SessionRun, FailedCycleEndsTheRunWithoutMeasuringTheOneQueuedBehindIt) {
    startReady();
    server->failOn("Measure", 3, L"Lamp off");
    QSignalSpy finished(session.get(), &Session::runEnded);
    startContinuous();
    ASSERT_TRUE(runEnds());
    const auto log = server->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Measure(FakeSpec)"), 3);
    EXPECT_EQ(session->cyclesCompleted(), 2);
    EXPECT_EQ(errors(), QStringList{"Lamp off"});
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
}

TEST_F(SessionRun, CommandGivenDuringACycleRunsAfterItAndIsServedByTheNext) {
    startReady();
    startContinuous();
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    session->command([this] { session->saveDark(); });
    EXPECT_FALSE(session->flags().SaveDarkPending);
    cycle.release();
    // The measurement that supplies the dark level shows 0.
    ASSERT_TRUE(waitUntil([this] { return session->flags().DarkValid; }));
    session->stop();
    ASSERT_TRUE(runEnds());
}

TEST_F(SessionRun, CloseRequestDuringARunEndsItAfterTheCycleInFlight) {
    startReady();
    QSignalSpy closeReady(session.get(), &Session::closeReady);
    startContinuous();
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    EXPECT_FALSE(session->requestClose());
    EXPECT_TRUE(session->closeRequested());
    EXPECT_FALSE(session->continuous());
    EXPECT_EQ(closeReady.count(), 0);
    cycle.release();
    ASSERT_TRUE(waitUntil([&closeReady] { return closeReady.count() == 1; }));
    EXPECT_FALSE(session->runActive());
}

TEST_F(SessionRun, CommandGivenWhileTheEndCodeIsWithTheServerSendsNoSecondEndCode) {
    // Shared with the camera thread, which may still pass it while the fixture is torn down.
    auto endCode = std::make_shared<Gate>();
    server->onSetMode = [endCode](std::int32_t code) {
        if (code == 160)
            endCode->pass();
    };
    startReady(BuildKind::Thermal);
    QSignalSpy finished(session.get(), &Session::runEnded);
    endCode->close();
    single();
    ASSERT_TRUE(waitUntil([endCode] { return endCode->someoneWaiting(); }));
    session->command([this] { session->saveDark(); });
    EXPECT_TRUE(session->flags().SaveDarkPending);
    endCode->open();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(),
              (Calls{"SetMode(FakeSpec,162)", "SetMode(FakeSpec,1)", "Measure(FakeSpec)",
                     "ReadData(FakeSpec,0)", "SetMode(FakeSpec,160)", "SetMode(FakeSpec,1)"}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
}

TEST_F(SessionRun, WithoutDeviceSaysSoAndStartsNothing) {
    server->devices = {L"TESTPORT"};
    startReady();
    bool started = true;
    session->command([this, &started] { started = session->startContinuous(); });
    EXPECT_FALSE(started);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].text(), "No device found !");
    EXPECT_EQ(reported[0].kind(), ErrorKind::NoDevice);
    EXPECT_TRUE(session->continuous());
    EXPECT_FALSE(session->runActive());
    EXPECT_TRUE(server->log().empty());
}

TEST_F(SessionRun, ErrorInACycleEndsTheRunUntilStop) {
    server->failOn("Measure", 2, L"Trigger timeout");
    startReady();
    QSignalSpy finished(session.get(), &Session::runEnded);
    startContinuous();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(errors(), QStringList{"Trigger timeout"});
    // The run is over, but the buttons keep their run-time state.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(session->continuous());
    session->stop();
    single();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(session->cyclesCompleted(), 2);
}

TEST_F(SessionRun, ReplyOfTheWrongShapeIsAClearErrorAndKeepsThePreviousSpectrum) {
    startReady();
    single();
    ASSERT_TRUE(runEnds());
    auto previous = session->plotValues();
    server->data = [](std::int32_t, std::int32_t) {
        return CountArray{{8}, std::vector<std::int32_t>(8, 7)};
    };
    single();
    ASSERT_TRUE(runEnds());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("one-dimensional")) << errors()[0].toStdString();
    EXPECT_EQ(session->plotValues(), previous);
}

TEST_F(SessionRun, FailedSettingsAreSentAgainBeforeTheNextMeasure) {
    server->failOn("SetAveraging", 1, L"Busy");
    start();
    server->clearLog();
    single();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(), (Calls{"SetMode(FakeSpec,1)", "SetAveraging(FakeSpec,1)",
                                    "SetIntegrationTime(FakeSpec,1)", "Measure(FakeSpec)",
                                    "ReadData(FakeSpec,0)"}));
    server->clearLog();
    single();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(server->log(), (Calls{"Measure(FakeSpec)", "ReadData(FakeSpec,0)"}));
}

TEST_F(SessionRun, CommandGivenDuringAFailingCycleStillRuns) {
    server->failOn("Measure", FakeCameraServer::Shared::EveryCall, L"Lamp off");
    startReady();
    cycle.holdNext();
    single();
    ASSERT_TRUE(cycle.held());
    session->command([this] { session->saveDark(); });
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(errors(), QStringList{"Lamp off"});
    EXPECT_TRUE(session->flags().SaveDarkPending);
}

// The setup dialog is open while a single measurement is in flight and its OK raises the
// averaging: the measurement is shown as it was taken, and the next one uses the new averaging.
TEST_F(SessionRun, MeasurementInFlightKeepsTheAveragingItWasTakenWith) {
    startReady();
    cycle.holdNext();
    single();
    ASSERT_TRUE(cycle.held());
    session->settings().Averaging = 3;
    session->applySetup(std::nullopt);
    cycle.release();
    ASSERT_TRUE(runEnds());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(session->rawCounts()[0], 100);
    EXPECT_DOUBLE_EQ(session->plotValues()[0], 100.0);
    // Drawn again (the display-mode switch) before the next measurement: still its own average.
    session->MakePlotData();
    EXPECT_DOUBLE_EQ(session->plotValues()[0], 100.0);

    single();
    ASSERT_TRUE(runEnds());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(session->rawCounts()[0], 300);
    EXPECT_DOUBLE_EQ(session->plotValues()[0], 100.0);
}

// Commands keep the order they were given in, also when one of them holds the run for a
// dialog: a command given meanwhile waits behind those given before it.
TEST_F(SessionRun, CommandsKeepTheirOrderWhileADialogHoldsTheRun) {
    startReady();
    startContinuous();
    cycle.holdNext();
    ASSERT_TRUE(cycle.held());
    QStringList order;
    session->command([&] {
        order << "setup";
        session->holdRun();
    });
    session->command([&] { order << "record"; });
    cycle.release();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 1; }));
    session->command([&] { order << "later"; });
    EXPECT_EQ(order.join(','), "setup");
    session->releaseRun();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order.join(','), "setup,record,later");
    session->stop();
    ASSERT_TRUE(runEnds());
}

// A setting the server refuses during a run (the setup dialog's OK between two cycles) ends the
// run: nothing is measured with the settings it had before.
TEST_F(SessionRun, RefusedSettingEndsTheRunBeforeAnotherMeasure) {
    startReady();
    QSignalSpy ended(session.get(), &Session::runEnded);
    cycle.holdNext();
    startContinuous();
    ASSERT_TRUE(cycle.held());
    ASSERT_TRUE(waitUntil([this] { return session->cyclesInFlight() == 2; }));
    session->holdRun();
    cycle.release();
    ASSERT_TRUE(waitUntil([this] { return session->cyclesInFlight() == 0; }));
    server->failOn("SetAveraging", FakeCameraServer::Shared::EveryCall, L"Averaging refused");
    session->settings().Averaging = 2;
    session->applySetup(std::nullopt);
    session->releaseRun();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(errors(), QStringList{"Averaging refused"});
    const auto log = server->log();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (Calls{"SetMode(FakeSpec,1)", "SetAveraging(FakeSpec,2)"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Measure(FakeSpec)"), 2);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended[0][0].toBool());
}

struct CycleFailure {
    const char* name;
    std::function<void(FakeCameraServer::Shared&)> arrange;
    QString error;
};

class SessionRunFailure : public SessionRun, public testing::WithParamInterface<CycleFailure> {};

// An error box lets the window's events run while it waits, as a modal box does: the run has
// ended before the error is reported, so nothing is measured or started under the box. A block
// of the wrong shape is found on the camera thread, as a server failure is.
TEST_P(SessionRunFailure, ErrorBoxOfAFailedCycleHoldsTheRun) {
    startReady();
    GetParam().arrange(*server);
    QSignalSpy measuring(session.get(), &Session::measuring);
    int measuresWhenShown = -1;
    QObject::connect(session.get(), &Session::failed, [&] {
        QTest::qWait(300);
        const auto log = server->log();
        measuresWhenShown = int(std::count(log.begin(), log.end(), "Measure(FakeSpec)"));
    });
    startContinuous();
    ASSERT_TRUE(runEnds());
    EXPECT_EQ(errors(), QStringList{GetParam().error});
    // The failing cycle is the last measured: the one queued behind it is not.
    EXPECT_EQ(measuresWhenShown, 2);
    const auto log = server->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Measure(FakeSpec)"), 2);
    EXPECT_LT(measuring.count(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SessionRunFailure,
    testing::Values(
        CycleFailure{"CameraServerFailure",
                     [](FakeCameraServer::Shared& s) { s.failOn("Measure", 2, L"Lamp off"); },
                     "Lamp off"},
        CycleFailure{"ReplyOfTheWrongShape",
                     [](FakeCameraServer::Shared& s) {
                         s.data = [calls = std::make_shared<int>(0)](std::int32_t rows,
                                                                     std::int32_t pixels) {
                             if (++*calls == 2)
                                 return CountArray{{8}, std::vector<std::int32_t>(8, 7)};
                             return CountArray::matrix(rows, pixels);
                         };
                     },
                     "The camera server returned a one-dimensional array of 8 counts; the "
                     "measurement needs 1 \u00d7 8."}),
    [](const testing::TestParamInfo<CycleFailure>& info) { return std::string(info.param.name); });
