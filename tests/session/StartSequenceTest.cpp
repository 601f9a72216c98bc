/*
 * Checks the session's start and shutdown against the fake camera server that SessionFixture
 * provides. start() runs the start sequence, server->log() records each server call in order, and
 * errors() and reported collect the messages shown. shutdown() closes the device and decides
 * whether the settings file is written. The tests cover the test port, the defaults used when
 * there is no file, a full round trip of the file, each failing server step, an unusable element
 * count, an unreadable file and modules the loader refuses.
 */
#include "support/SessionFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using Calls = std::vector<std::string>;

class StartSequence : public SessionFixture {
protected:
    // A user's settings of another device; its calibration file exists nowhere, so the start
    // reads none whatever the machine holds.
    static DeviceProperties savedValues() {
        // Each value differs from the default the start takes when there is no file (averaging 1,
        // integration 1, divisor 1, trigger 1, clock 5, port 0), so every restored field can be
        // told apart.
        DeviceProperties values;
        values.WavelengthMin = 412.5;
        values.WavelengthMax = 987.25;
        values.PortAddress = 888;
        values.ClockSpeed = 7;
        values.Resolution = 12;
        values.PixelCount = 1024;
        values.SingleChannel = true;
        values.Averaging = 4;
        values.IntegrationTime = 250;
        values.AveragingLimitDivisor = 2;
        values.ScansToSave = 5;
        values.DisplayCh1 = true;
        values.DisplayCh2 = false;
        values.WavelengthUnits = true;
        values.TriggerMode = 3;
        values.CalibrationFileName = "/nonexistent/halvane/cal.ini";
        return values;
    }
    // This is the exact file text these values produce. It is compared byte for byte with the file
    // after shutdown to prove the file was left alone.
    const QByteArray SavedSettings = settingsText(savedValues());
};

// TESTPORT comes first in the list, so it is opened and set to mode 1, averaging 0 and integration
// 0. It never counts as connected, no saved value is taken, and shutdown only closes it and does
// not rewrite the file.
TEST_F(StartSequence, TestPortIsNoDeviceAndLeavesTheSettingsFileAlone) {
    server->devices = {L"TESTPORT", L"Other"};
    writeSettings(SavedSettings);
    start();
    EXPECT_FALSE(session->device().Connected);
    EXPECT_EQ(session->settings().Averaging, 0);
    EXPECT_EQ(session->settings().TriggerMode, 1);
    EXPECT_EQ(session->settings().ScansToSave, 1);
    EXPECT_EQ(calibrationAsked, 1);
    EXPECT_EQ(server->log(),
              (Calls{"GetDeviceList()", "OpenDevice(TESTPORT)", "SetMode(TESTPORT,1)",
                     "SetAveraging(TESTPORT,0)", "SetIntegrationTime(TESTPORT,0)"}));
    server->clearLog();
    session->shutdown();
    EXPECT_EQ(server->log(), (Calls{"CloseDevice(TESTPORT)"}));
    EXPECT_EQ(readSettings(), SavedSettings);
}

// With no file the session connects to the device, takes the default of 1 for each measurement
// setting and leaves the display and unit flags off. Shutdown then writes a new file.
TEST_F(StartSequence, RealDeviceWithoutFileTakesDefaultsAndWritesTheFileAtExit) {
    start();
    const auto& p = session->settings();
    EXPECT_TRUE(session->device().Connected);
    EXPECT_EQ(p.DeviceName, L"FakeSpec");
    EXPECT_EQ(p.Averaging, 1);
    EXPECT_EQ(p.IntegrationTime, 1);
    EXPECT_EQ(p.AveragingLimitDivisor, 1);
    EXPECT_EQ(p.TriggerMode, 1);
    EXPECT_EQ(p.ScansToSave, 1);
    EXPECT_FALSE(p.DisplayCh1 || p.DisplayCh2 || p.WavelengthUnits);
    EXPECT_FALSE(session->singleChannel());
    EXPECT_EQ(session->device().PortAddress, 0);
    EXPECT_EQ(session->seriesData().size(), 1u);
    EXPECT_EQ(server->log(), (Calls{"GetDeviceList()", "OpenDevice(FakeSpec)",
                                    "SetMode(FakeSpec,1)", "SetMode(FakeSpec,1)",
                                    "SetAveraging(FakeSpec,1)", "SetIntegrationTime(FakeSpec,1)"}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
    session->shutdown();
    // The defaults, and the device's own clock, resolution and elements.
    DeviceProperties written;
    written.ClockSpeed = 5;
    written.Resolution = 16;
    written.PixelCount = 8;
    written.Averaging = written.IntegrationTime = written.AveragingLimitDivisor = 1;
    written.ScansToSave = written.TriggerMode = 1;
    EXPECT_EQ(readSettings(), settingsText(written));
}

TEST_F(StartSequence, ThermalBuildStartsSingleChannelWithoutFile) {
    start(BuildKind::Thermal);
    EXPECT_TRUE(session->singleChannel());
}

// Every saved value comes back except three. Resolution and element count come from the device (16
// and 8 rather than 12 and 1024), and ScansToSave is 1 after start rather than the saved 5. The
// saved trigger mode 3 reaches the server through SetMode, and the calibration name is kept even
// though that file does not exist.
TEST_F(StartSequence, SettingsFileRoundTripRestoresTheUsersValues) {
    writeSettings(SavedSettings);
    start();
    const auto& p = session->settings();
    EXPECT_DOUBLE_EQ(session->wavelengths().WavelengthMin, 412.5);
    EXPECT_EQ(session->device().PortAddress, 888);
    EXPECT_EQ(session->device().ClockSpeed, 7);
    EXPECT_EQ(session->device().Resolution, 16);
    EXPECT_EQ(session->device().PixelCount, 8);
    EXPECT_TRUE(session->singleChannel());
    EXPECT_EQ(p.Averaging, 4);
    EXPECT_EQ(p.IntegrationTime, 250);
    EXPECT_EQ(p.AveragingLimitDivisor, 2);
    EXPECT_EQ(p.ScansToSave, 1);
    EXPECT_TRUE(p.DisplayCh1);
    EXPECT_FALSE(p.DisplayCh2);
    EXPECT_TRUE(p.WavelengthUnits);
    EXPECT_EQ(p.TriggerMode, 3);
    EXPECT_EQ(session->calibrationFileName(), "/nonexistent/halvane/cal.ini");
    EXPECT_EQ(session->seriesData().size(), 4u);
    EXPECT_EQ(server->log(),
              (Calls{"GetDeviceList()", "OpenDevice(FakeSpec)", "SetMode(FakeSpec,3)",
                     "SetMode(FakeSpec,3)", "SetAveraging(FakeSpec,4)",
                     "SetIntegrationTime(FakeSpec,250)"}));
    session->shutdown();
    // The resolution and elements come from the device, the scans to save are those after start.
    DeviceProperties written = savedValues();
    written.Resolution = 16;
    written.PixelCount = 8;
    written.ScansToSave = 1;
    EXPECT_EQ(readSettings(), settingsText(written));
}

// Only the first listed device is opened. Entry 1 of the log follows the GetDeviceList call at
// entry 0.
TEST_F(StartSequence, OnlyTheFirstOfSeveralDevicesIsUsed) {
    server->devices = {L"First", L"Second"};
    start();
    EXPECT_EQ(session->device().DeviceName, L"First");
    EXPECT_EQ(server->log()[1], "OpenDevice(First)");
}

// With no server, the message has two lines: a fixed heading and the loader's reason. No server
// call is made, not even at shutdown, and the file is left exactly as it was written.
TEST_F(StartSequence, MissingServerIsReportedAndTouchesNothing) {
    serverMissing = true;
    writeSettings(SavedSettings);
    start();
    EXPECT_FALSE(session->hasServer());
    EXPECT_EQ(errors(), QStringList{"Could not start camera server\nno module"});
    EXPECT_EQ(reported[0].kind(), ErrorKind::ServerNotStarted);
    EXPECT_FALSE(session->device().Connected);
    EXPECT_EQ(session->settings().Averaging, 0);
    EXPECT_EQ(session->settings().IntegrationTime, 0);
    session->shutdown();
    EXPECT_TRUE(server->log().empty());
    EXPECT_EQ(readSettings(), SavedSettings);
}

// Each case gives the operation to fail, which call of it fails (or EveryCall), whether the device
// still counts as connected afterwards, and whether shutdown leaves a settings file.
struct FailingStep {
    const char* operation;
    int call;
    bool connected;
    bool fileWritten;
};

constexpr int EveryCall = FakeCameraServer::Shared::EveryCall;

class StartSequenceFailure : public SessionFixture,
                             public ::testing::WithParamInterface<FailingStep> {};

// Whichever step fails, the server's own text is the only message, and the start still finishes
// with ScansToSave at 1. A file exists after shutdown only in the cases where the device stayed
// connected: a failure in GetDeviceList or OpenDevice leaves neither a connection nor a file.
TEST_P(StartSequenceFailure, ShowsTheServersTextAndFinishesTheStart) {
    server->failOn(GetParam().operation, GetParam().call, L"Device says no");
    start();
    EXPECT_EQ(errors(), QStringList{"Device says no"});
    EXPECT_EQ(session->device().Connected, GetParam().connected);
    EXPECT_EQ(session->settings().ScansToSave, 1);
    session->shutdown();
    EXPECT_EQ(QFile::exists(settingsPath()), GetParam().fileWritten);
}

INSTANTIATE_TEST_SUITE_P(EachStep, StartSequenceFailure,
                         ::testing::Values(FailingStep{"GetDeviceList", EveryCall, false, false},
                                           FailingStep{"OpenDevice", EveryCall, false, false},
                                           FailingStep{"SetMode", 1, true, true},
                                           FailingStep{"SetAveraging", EveryCall, true, true},
                                           FailingStep{"SetIntegrationTime", EveryCall, true,
                                                       true}),
                         [](const ::testing::TestParamInfo<FailingStep>& info) {
                             // The test name is the operation, with the call number added unless
                             // every call fails, for example SetMode_1.
                             std::string name = info.param.operation;
                             if (info.param.call != EveryCall)
                                 name += "_" + std::to_string(info.param.call);
                             return name;
                         });

// An empty list gives a plain message, and the log holds only GetDeviceList. Shutdown therefore
// makes no CloseDevice call.
TEST_F(StartSequence, EmptyDeviceListIsSaidInPlainWords) {
    server->devices.clear();
    start();
    EXPECT_EQ(errors(), QStringList{"The camera server reports no device."});
    EXPECT_FALSE(session->device().Connected);
    session->shutdown();
    EXPECT_TRUE(server->log().size() == 1);
}

// Two channels take every other element each: an odd count would drop one from every scan.
TEST_F(StartSequence, UnusablePixelCountIsRefusedAndTheDeviceNotUsed) {
    // The counts 0 and 70000 are refused when no layout is reported, and the odd count 63 is
    // refused under both the Halves and the Dual layout.
    const struct {
        int count;
        ScanLayout layout;
    } cases[] = {{0, ScanLayout::NotReported},
                 {70000, ScanLayout::NotReported},
                 {63, ScanLayout::Halves},
                 {63, ScanLayout::Dual}};
    for (const auto& [count, layout] : cases) {
        // The same fixture starts again for each case, so clearing reported leaves only this
        // start's message in errors().
        reported.clear();
        server->pixelCount = count;
        server->layout = layout;
        start();
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].contains(QString::number(count)));
        // For an odd count the message names the device and its count, as the expected opening
        // text shows.
        if (count == 63) {
            EXPECT_TRUE(errors()[0].startsWith("The device \"FakeSpec\" reports 63 elements"))
                << errors()[0].toStdString();
        }
        EXPECT_FALSE(session->device().Connected);
        // A refused count is not kept, and the device is neither connected nor used, so shutdown
        // writes no file.
        EXPECT_EQ(session->device().PixelCount, 0);
        session->shutdown();
        EXPECT_FALSE(QFile::exists(settingsPath()));
    }
}

// The third line is not an integer. The start reports it, keeps the file beside the original path
// with .bad added, and takes no value from the file: WavelengthMin is 0.0 rather than the 412.5 on
// the first line. The device still connects.
TEST_F(StartSequence, UnconvertibleLineIsReportedKeptAsBadAndDefaultsUsed) {
    writeSettings("412.5\r\n987.25\r\nabc\r\n");
    start();
    EXPECT_EQ(errors(), QStringList{"'abc' is not a valid integer value"});
    EXPECT_TRUE(QFile::exists(settingsPath() + ".bad"));
    EXPECT_DOUBLE_EQ(session->wavelengths().WavelengthMin, 0.0);
    EXPECT_EQ(session->settings().Averaging, 1);
    EXPECT_TRUE(session->device().Connected);
}

TEST_F(StartSequence, SettingsFileThatCannotBeWrittenAtExitIsReported) {
    start();
    // A directory at the file's path, made after start, makes the write at shutdown fail. The
    // single error names the file, and the directory stays in place.
    ASSERT_TRUE(QDir(folder.path()).mkdir("DevicePropertiesFile.ini"));
    session->shutdown();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("DevicePropertiesFile.ini")) << errors()[0].toStdString();
    EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
}

// The close failure is shown, yet the settings file is still written at shutdown.
TEST_F(StartSequence, FailingCloseDeviceIsShownAndTheSettingsStillWritten) {
    server->failOn("CloseDevice", FakeCameraServer::Shared::EveryCall, L"Cable pulled");
    start();
    session->shutdown();
    EXPECT_EQ(errors(), QStringList{"Cable pulled"});
    EXPECT_TRUE(QFile::exists(settingsPath()));
}

struct ModuleCase {
    const char* name;
    QByteArray content;                // of the module file; empty: no file at all
    QString reason;                    // what the message's second line starts with
    const char* builtModule = nullptr; // a module of the test build instead of content
};

// The program's own module loader; the module of the wrong interface version is built for this
// test program.
class UnloadableModule : public SessionFixture, public ::testing::WithParamInterface<ModuleCase> {};

// The path is either a module built for the tests or camera-server.so in the fixture folder. The
// content is written only when one is given, so MissingFile leaves no file at that path.
TEST_P(UnloadableModule, ReportGivesTheLoadersReason) {
    const QString path = GetParam().builtModule
                             ? QStringLiteral(HALVANE_TEST_MODULE_DIR "/") + GetParam().builtModule
                             : folder.filePath("camera-server.so");
    if (!GetParam().content.isEmpty()) {
        QFile module(path);
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        module.write(GetParam().content);
    }
    // The environment variable points the loader at the path, and loadRealModule makes the fixture
    // load it instead of the fake server. The variable is unset right after start so later tests
    // do not see it.
    qputenv("HALVANE_CAMERA_SERVER", QFile::encodeName(path));
    loadRealModule = true;
    start();
    qunsetenv("HALVANE_CAMERA_SERVER");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].kind(), ErrorKind::ServerNotStarted);
    const QStringList lines = reported[0].text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Could not start camera server");
    // The reason's %1 is filled in with the path. Only the start of the second line is compared,
    // since the rest is the loader's own text.
    EXPECT_TRUE(lines[1].startsWith(GetParam().reason.arg(path))) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Loader, UnloadableModule,
    ::testing::Values(ModuleCase{"MissingFile", {}, "cannot load %1: "},
                      ModuleCase{"NotAModule", "plain text, no library", "cannot load %1: "},
                      ModuleCase{"WrongInterfaceVersion",
                                 {},
                                 "%1: interface version ",
                                 "wrong-version-module.so"}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });
