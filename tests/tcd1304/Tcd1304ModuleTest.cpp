#include "Tcd1304Fixture.h"

#include "camera/ModeCodes.h"
#include "support/RealModuleFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

TEST_F(Tcd1304Module, ExportsTheInterfaceVersionAndIsNoSimulator) {
    expectRealModuleExports(Tcd1304ModulePath);
}

TEST_F(Tcd1304Module, ListsTheNamedPortsAndOpensAOneChannelDeviceOf3648Pixels) {
    Tcd1304Emulator second(Baud);
    setenv(
        "HALVANE_SERIAL_PORTS",
        (board->path() + "@4000000, " + second.path() + ",," + board->path() + "@4000000").c_str(),
        1);
    const auto server = load();
    std::vector<std::wstring> list;
    ASSERT_TRUE(server->GetDeviceList(list).ok);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], device());
    EXPECT_EQ(list[1], wide("TCD1304 on " + second.path()));
    if (list.size() > 2) {
        EXPECT_NE(list[2], device()) << "a port is listed once";
    }

    const Opened opened = open(*server, device());
    ASSERT_TRUE(opened.status.ok) << text(opened.status.description);
    EXPECT_EQ(opened.resolution, 12);
    EXPECT_EQ(opened.pixels, 3648);
    EXPECT_EQ(opened.clock, 2);
    ScanLayout layout = ScanLayout::NotReported;
    ASSERT_TRUE(server->GetScanLayout(device(), layout).ok);
    EXPECT_EQ(layout, ScanLayout::Single);
    EXPECT_TRUE(board->received().empty()) << "opening writes nothing to the board";

    std::int32_t resolution = 0, pixels = 0, clock = 0;
    const ServerStatus unknown =
        server->OpenDevice(L"TCD1304 on /dev/ttyUSB9", resolution, pixels, clock);
    EXPECT_EQ(unknown.description, L"No TCD1304 board is named 'TCD1304 on /dev/ttyUSB9'");
    EXPECT_EQ(server->Measure(list[1]).description, L"Device '" + list[1] + L"' is not open");
}

// Another program cannot open the port while the module holds it. (Root may open it all the
// same, so the test asks the terminal whether it is held exclusively.)
TEST_F(Tcd1304Module, HoldsItsPortExclusivelyWhileOpen) {
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    const int other = ::open(board->path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (other >= 0) {
        int exclusive = 0;
        ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        ::close(other);
    } else {
        EXPECT_EQ(errno, EBUSY);
    }
}

TEST_F(Tcd1304Module, ScanIsTheFrameTurnedOverAgainstItsShieldedDarkLevel) {
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    const CountArray block = measure(*server, device(), 10, 1);
    ASSERT_EQ(block.rows(), 1u);
    ASSERT_EQ(block.columns(), 3648u);
    const auto frames = board->frames();
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<std::int32_t> expected = turnedOver(frames[0]);
    EXPECT_EQ(scan(block, 0), expected);
    // A dark pixel reads near 0, a line's peak far above it.
    EXPECT_LE(std::abs(expected[100]), 8);
    EXPECT_GT(expected[600], 2000);

    CountArray again;
    ASSERT_TRUE(server->ReadData(device(), 0, again).ok);
    EXPECT_EQ(again.values, block.values);
    EXPECT_FALSE(server->ReadData(device(), 1, again).ok);
    ASSERT_TRUE(server->CloseDevice(device()).ok);
    EXPECT_FALSE(server->ReadData(device(), 0, again).ok) << "closing discards the block";
}

struct CommandCase {
    const char* name;
    std::int32_t milliseconds;
    std::int32_t averaging;
    std::uint32_t sh;
    std::uint32_t icg;
    std::vector<std::uint8_t> averaged; // per read-out
};

class Tcd1304Commands : public Tcd1304Module, public testing::WithParamInterface<CommandCase> {};

// SH is the integration time in 2 MHz ticks, ICG its smallest multiple covering the 14776-tick
// read-out; the board averages up to 15 integrations a read-out, and each read-out fills as many
// rows as it averaged.
TEST_P(Tcd1304Commands, SendsTheTimingAndSplitsTheAveragingIntoReadoutsOfAtMost15) {
    const CommandCase& c = GetParam();
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    const CountArray block = measure(*server, device(), c.milliseconds, c.averaging);

    const auto received = board->received();
    ASSERT_EQ(received.size(), c.averaged.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(received[i].valid);
        EXPECT_EQ(received[i].bytes[0], 'E');
        EXPECT_EQ(received[i].bytes[1], 'R');
        EXPECT_EQ(received[i].sh, c.sh);
        EXPECT_EQ(received[i].icg, c.icg);
        EXPECT_EQ(received[i].continuous, 0);
        EXPECT_EQ(received[i].averaged, c.averaged[i]);
    }
    ASSERT_EQ(block.rows(), std::size_t(c.averaging));
    const auto frames = board->frames();
    ASSERT_EQ(frames.size(), c.averaged.size());
    std::size_t row = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int k = 0; k < c.averaged[i]; ++k, ++row)
            EXPECT_EQ(scan(block, row), turnedOver(frames[i])) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Tcd1304Commands,
    testing::Values(CommandCase{"Shortest", 0, 1, 20, 14780, {1}},
                    CommandCase{"OneMillisecond", 1, 1, 2000, 16000, {1}},
                    CommandCase{"SevenMilliseconds", 7, 3, 14000, 28000, {3}},
                    CommandCase{"EightMillisecondsCoverTheReadout", 8, 2, 16000, 16000, {2}},
                    CommandCase{"FifteenOnTheBoard", 1, 15, 2000, 16000, {15}},
                    CommandCase{"SixteenInTwoReadouts", 2, 16, 4000, 16000, {15, 1}},
                    CommandCase{"ThirtyOneInThree", 1, 31, 2000, 16000, {15, 15, 1}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(Tcd1304Module, AveragingZeroReadsNothingAndBoundsAreRefusedWithTheirRange) {
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    EXPECT_EQ(measure(*server, device(), 1, 0).rows(), 0u);
    EXPECT_TRUE(board->received().empty());
    const std::int32_t limit = (1 << 26) / 3648;
    EXPECT_EQ(server->SetAveraging(device(), limit + 1).description,
              L"Device '" + device() + L"': averaging " + std::to_wstring(limit + 1) +
                  L" is outside 0 to " + std::to_wstring(limit) + L" for 3648 elements");
    EXPECT_EQ(server->SetIntegrationTime(device(), -1).description,
              L"Device '" + device() + L"': integration time -1 ms is outside 0 to 2147483 ms");
}

TEST_F(Tcd1304Module, ExternalTriggerIsRefusedNamingTheDevice) {
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    for (const std::int32_t code : {ModeCode::ExternalTrigger, ModeCode::MultipleExternalTrigger}) {
        const ServerStatus refused = server->SetMode(device(), code);
        EXPECT_EQ(refused.description,
                  L"Device '" + device() +
                      L"': the TCD1304 board's firmware has no trigger input, so external "
                      L"trigger (mode " +
                      std::to_wstring(code) + L") is not available; use the internal trigger");
    }
    EXPECT_TRUE(server->SetMode(device(), ModeCode::InternalTrigger).ok);
}

struct FaultCase {
    const char* name;
    Tcd1304Emulator::Fault fault;
    const char* message; // after "Device '...': ", %p standing for the port
};

class Tcd1304Faults : public Tcd1304Module, public testing::WithParamInterface<FaultCase> {};

// The failure names the port; the next measurement flushes what is left and reads a whole frame.
TEST_P(Tcd1304Faults, FailsNamingThePortAndTheNextMeasurementWorks) {
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    board->failNext(GetParam().fault);
    ServerStatus failure;
    measure(*server, device(), 1, 1, &failure);
    std::string message = GetParam().message;
    message.replace(message.find("%p"), 2, board->path());
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(text(failure.description), "Device '" + text(device()) + "': " + message);

    const CountArray block = measure(*server, device(), 1, 1);
    ASSERT_EQ(block.rows(), 1u);
    ASSERT_EQ(board->frames().size(), 1u);
    EXPECT_EQ(scan(block, 0), turnedOver(board->frames()[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tcd1304Faults,
    testing::Values(
        FaultCase{"Silent", Tcd1304Emulator::Fault::Silent,
                  "no answer from the board on %p within 2000 ms (is it a TCD1304 board with "
                  "the UART firmware, at 4000000 baud?)"},
        FaultCase{"ShortFrame", Tcd1304Emulator::Fault::ShortFrame,
                  "a short frame from the board on %p: 3694 of 7388 bytes within 2000 ms"},
        FaultCase{"Garbled", Tcd1304Emulator::Fault::Garbled,
                  "a garbled frame from the board on %p: element 0 reads 58380, beyond the "
                  "12-bit ADC's 4095"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A board another program left streaming: each command's measurement is the frame that command
// was answered with, whole and aligned, and the stream is told once.
TEST_F(Tcd1304Module, ABoardLeftStreamingGivesEachCommandItsOwnFrameAndIsToldOnce) {
    board->leaveStreaming();
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    std::vector<std::string> notices;
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(server->SetIntegrationTime(device(), 10).ok);
        const ServerStatus measured = server->Measure(device());
        ASSERT_TRUE(measured.ok) << text(measured.description);
        if (!measured.description.empty())
            notices.push_back(text(measured.description));
        CountArray block;
        ASSERT_TRUE(server->ReadData(device(), 0, block).ok);
        const auto answers = board->answers();
        ASSERT_EQ(answers.size(), std::size_t(k + 1));
        EXPECT_EQ(scan(block, 0), turnedOver(answers.back())) << "measurement " << k;
    }
    EXPECT_GT(board->streamed(), 0u);
    EXPECT_EQ(board->received().size(), 4u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Device '" + text(device()) + "': the board on " + board->path() +
                              " sent frames it was not asked for (left streaming by another "
                              "program?); they were dropped and each measurement is its own "
                              "command's frame");
}

// A board that never stops streaming is a failure once the measurement's time is up, never a
// hang, and never a stale frame taken for the answer.
TEST_F(Tcd1304Module, ABoardThatNeverStopsStreamingFailsWithinTheMeasurementsTime) {
    board->leaveStreaming(true);
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    ServerStatus failure;
    measure(*server, device(), 10, 1, &failure);
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(text(failure.description), "Device '" + text(device()) + "': the board on " +
                                             board->path() +
                                             " did not stop sending within 2000 ms (is another "
                                             "program streaming from it?)");
}

// A board that answers each command with a stream of good frames: over many measurements each
// is the last frame of its own answer, never a spectrum shifted by a frame's part.
TEST_F(Tcd1304Module, ABoardStreamingItsAnswersNeverGivesAShiftedSpectrum) {
    board->answerEachWith(3);
    const auto server = load();
    ASSERT_TRUE(open(*server, device()).status.ok);
    int noticed = 0;
    for (std::size_t k = 0; k < 15; ++k) {
        ASSERT_TRUE(server->SetIntegrationTime(device(), 1 + std::int32_t(k % 3)).ok);
        const ServerStatus measured = server->Measure(device());
        ASSERT_TRUE(measured.ok) << text(measured.description);
        noticed += !measured.description.empty();
        CountArray block;
        ASSERT_TRUE(server->ReadData(device(), 0, block).ok);
        const auto answers = board->answers();
        ASSERT_EQ(answers.size(), k + 1);
        EXPECT_EQ(scan(block, 0), turnedOver(answers.back())) << "measurement " << k;
    }
    EXPECT_EQ(board->frames().size(), 45u);
    EXPECT_EQ(noticed, 1);
}

// The port is reached through a link, as /dev/serial/by-id reaches a board, so the board
// plugged in again is behind the same name.
TEST_F(Tcd1304Module, UnpluggedIsAClearErrorAndPluggedInAgainWorksWithoutARestart) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath("ttyACM0");
    ASSERT_TRUE(QFile::link(QString::fromStdString(board->path()), link));
    usePort(link.toStdString());
    const std::wstring name = wide("TCD1304 on " + link.toStdString());
    const auto server = load();
    ASSERT_TRUE(open(*server, name).status.ok);
    measure(*server, name, 1, 1);

    board->disappear();
    ServerStatus lost;
    measure(*server, name, 1, 1, &lost);
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(text(lost.description),
              "Device '" + text(name) + "': lost the connection to the board (" +
                  link.toStdString() +
                  ": Input/output error); plugged in again, the next measurement opens it again");
    board.reset();
    ASSERT_TRUE(QFile::remove(link));
    ServerStatus gone;
    measure(*server, name, 1, 1, &gone);
    EXPECT_EQ(text(gone.description), "Device '" + text(name) + "': cannot open " +
                                          link.toStdString() + ": No such file or directory");

    board = std::make_unique<Tcd1304Emulator>(Baud);
    ASSERT_TRUE(QFile::link(QString::fromStdString(board->path()), link));
    const CountArray block = measure(*server, name, 1, 1);
    ASSERT_EQ(block.rows(), 1u);
    ASSERT_EQ(board->frames().size(), 1u);
    EXPECT_EQ(scan(block, 0), turnedOver(board->frames()[0]));
}

TEST_F(Tcd1304Module, ABadPortListIsEveryOperationsError) {
    setenv("HALVANE_SERIAL_PORTS", "/dev/ttyACM0@fast", 1);
    const auto server = load();
    std::vector<std::wstring> list;
    const ServerStatus refused = server->GetDeviceList(list);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(text(refused.description)
                  .rfind("HALVANE_SERIAL_PORTS: '/dev/ttyACM0@fast' has no "
                         "baud rate the serial port knows after '@' (9600, ",
                         0),
              0u)
        << text(refused.description);
    EXPECT_EQ(server->Measure(device()).description, refused.description);
}

} // namespace
