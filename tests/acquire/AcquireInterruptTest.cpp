#include "acquire/AcquireProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A camera server whose OpenDevice takes HALVANE_TEST_OPEN_MS and says when it begins.
const QString SlowOpenModule = QStringLiteral(HALVANE_BIN_DIR "/../tests/slow-open-module.so");

// What a row's program writes to, or waits in, when the signal comes.
enum class Waits {
    NoSignal,      // the program ends by itself, for it must not wait at all
    ReaderStopped, // its output is a pipe or FIFO the test opened and never reads
    DeviceOpening, // the camera server is opening the device
};

struct Interruption {
    const char* name;
    QStringList arguments;   // %1 the temporary folder
    QStringList environment; // %1 the temporary folder
    Waits waits;
    int status;
    QString error = {}; // the whole of standard error, %1 the temporary folder
    int signal = SIGINT;
};

// Each row's folder holds "p.csv", "p.txt" and "p.ref" with other data, which neither an
// interrupt nor a refusal may change, and the FIFO "run.fifo".
class AcquireWaits : public AcquireProgram, public testing::WithParamInterface<Interruption> {
protected:
    const QByteArray otherData = "data of another day\n";

    void SetUp() override {
        AcquireProgram::SetUp();
        for (const char* name : {"p.csv", "p.txt", "p.ref"})
            writeFile(file(name), otherData);
        ASSERT_EQ(::mkfifo(QFile::encodeName(file("run.fifo")).constData(), 0600), 0);
    }
    void TearDown() override {
        for (int fd : {unreadPipe_, unreadFifo_})
            if (fd >= 0)
                ::close(fd);
    }

    // Where the program writes: standard output into a pipe the test never reads, and the FIFO
    // opened by the test for reading and never read.
    void openReaders(QProcess& program) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        unreadPipe_ = ends[0];
        const int writeEnd = ends[1];
        program.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        closeInParent_ = writeEnd;
        unreadFifo_ =
            ::open(QFile::encodeName(file("run.fifo")).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(unreadFifo_, 0);
    }

    void afterStart() {
        if (closeInParent_ >= 0)
            ::close(closeInParent_);
        closeInParent_ = -1;
    }

    // Nearly the 64 KiB a pipe holds: the next block waits for the reader.
    bool readerFull() const {
        for (int fd : {unreadPipe_, unreadFifo_}) {
            int held = 0;
            if (::ioctl(fd, FIONREAD, &held) == 0 && held > 60000)
                return true;
        }
        return false;
    }

private:
    int unreadPipe_ = -1;
    int unreadFifo_ = -1;
    int closeInParent_ = -1;
};

// The first signal ends any wait within a second and costs no data: the files the program did
// not get to write are as they were.
TEST_P(AcquireWaits, EndAtTheFirstSignal) {
    const Interruption& c = GetParam();
    QProcess program;
    if (c.waits == Waits::ReaderStopped)
        openReaders(program);
    launch(program, inFolder(c.arguments), inFolder(c.environment));
    afterStart();
    switch (c.waits) {
    case Waits::NoSignal:
        break;
    case Waits::ReaderStopped:
        ASSERT_TRUE(QTest::qWaitFor([&] { return readerFull(); }, 60000));
        break;
    case Waits::DeviceOpening:
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file("opening")); }, 60000));
        break;
    }
    if (c.waits != Waits::NoSignal)
        ::kill(static_cast<pid_t>(program.processId()), c.signal);
    ASSERT_TRUE(program.waitForFinished(5000)) << "still waiting";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.status);
    if (!c.error.isNull()) {
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()), inFolder(c.error));
    }
    for (const char* name : {"p.csv", "p.txt", "p.ref"})
        EXPECT_EQ(contentOf(file(name)), otherData) << name;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System).size(),
              c.waits == Waits::DeviceOpening ? 5 : 4)
        << "no file created";
}

const QStringList SlowOpen{"HALVANE_CAMERA_SERVER=" + SlowOpenModule, "HALVANE_TEST_OPEN_MS=60000",
                           "HALVANE_TEST_OPENING=%1/opening"};
// Opened before the signal can end the wait for it: the start goes on, and stops before the run.
const QStringList ShortOpen{"HALVANE_CAMERA_SERVER=" + SlowOpenModule, "HALVANE_TEST_OPEN_MS=500",
                            "HALVANE_TEST_OPENING=%1/opening"};

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireWaits,
    testing::Values(
        Interruption{"StandardOutputIntoAPipeNobodyReads",
                     {"--count", "0"},
                     {},
                     Waits::ReaderStopped,
                     130,
                     ""},
        Interruption{"FifoWhoseReaderStopped",
                     {"--count", "0", "--format", "series", "--output", "%1/run.fifo"},
                     {},
                     Waits::ReaderStopped,
                     130,
                     "",
                     SIGTERM},
        Interruption{"FifoNobodyOpened",
                     {"--output", "%1/run.fifo"},
                     {},
                     Waits::NoSignal,
                     1,
                     "halvane-acquire: cannot write \"%1/run.fifo\": no process reads it\n"},
        Interruption{"CameraServerModuleThatIsAFifo",
                     {"--output", "%1/p.csv"},
                     {"HALVANE_CAMERA_SERVER=%1/run.fifo"},
                     Waits::NoSignal,
                     1,
                     "halvane-acquire: Could not start camera server: cannot load %1/run.fifo: it "
                     "is not a regular file\n"},
        Interruption{"DeviceThatTakesAMinuteToOpen",
                     {"--output", "%1/p.csv"},
                     SlowOpen,
                     Waits::DeviceOpening,
                     130,
                     ""},
        Interruption{"SignalDuringTheStart",
                     {"--output", "%1/p.csv"},
                     ShortOpen,
                     Waits::DeviceOpening,
                     130,
                     ""},
        Interruption{"SignalDuringTheStartOfARunUntilInterrupted",
                     {"--count", "0", "--output", "%1/p.csv"},
                     ShortOpen,
                     Waits::DeviceOpening,
                     130,
                     "",
                     SIGTERM},
        Interruption{"SignalDuringTheStartOfADisplayFile",
                     {"--format", "single", "--output", "%1/p.txt"},
                     ShortOpen,
                     Waits::DeviceOpening,
                     130,
                     ""},
        Interruption{"SignalDuringTheStartOfADarkReference",
                     {"--save-dark", "%1/p.ref"},
                     ShortOpen,
                     Waits::DeviceOpening,
                     130,
                     ""}),
    [](const testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

} // namespace
