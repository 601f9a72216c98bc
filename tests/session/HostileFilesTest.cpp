#include "support/HostileFile.h"
#include "support/SessionFixture.h"

#include <string>

namespace {

// Where the program meets the file.
enum class Where {
    SettingsAtStart,    // the device properties file itself
    CalibrationAtStart, // the calibration file the settings name
    LoadDisplay,        // chosen in Load Display
    SeriesFile,         // chosen as the series file
};

struct HostileCase {
    const char* name;
    Where where;
    Hostile input;
    const char* message; // a part of the one error box; %1 is the file's path
};

} // namespace

// A hostile file wherever the program reads or writes one: it answers at once with one clear
// error, goes on measuring, and writes a whole settings file at exit.
class HostileFiles : public SessionFixture, public ::testing::WithParamInterface<HostileCase> {
protected:
    QString hostile;

    // Valid settings for the fake's four elements, naming the calibration file.
    static DeviceProperties settingsNaming(const QString& calibration) {
        DeviceProperties settings = usualSettings(4);
        settings.CalibrationFileName = calibration;
        return settings;
    }
};

TEST_P(HostileFiles, AreRefusedAtOnceAndTheProgramGoesOn) {
    const HostileCase& c = GetParam();
    switch (c.where) {
    case Where::SettingsAtStart:
        hostile = settingsPath();
        makeHostileFile(
            hostile, c.input,
            bytesOf(
                "0\r\n0\r\n35\0\r\n1\r\n16\r\n4\r\n0\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n1\r\n"
                "\r\n"));
        start();
        break;
    case Where::CalibrationAtStart:
        hostile = folder.filePath("calibration.ini");
        makeHostileFile(hostile, c.input, bytesOf("35\0\r\n1\r\n0\r\n0\r\n900\r\n1\r\n0\r\n0\r\n"));
        writeSettings(settingsNaming(hostile));
        start();
        break;
    case Where::LoadDisplay:
        writeSettings(settingsNaming(""));
        start();
        hostile = folder.filePath("display.txt");
        makeHostileFile(hostile, c.input,
                        bytesOf("Single\r\n2\r\nScan 0,   \r\n0,\0 12.0\n1, 13.0\n"));
        session->command([this] { session->loadDisplay(hostile); });
        break;
    case Where::SeriesFile:
        writeSettings(settingsNaming(""));
        start();
        hostile = folder.filePath("series.txt");
        makeHostileFile(hostile, c.input, {});
        session->command([this] { session->chooseSeriesFile(hostile); });
        if (session->seriesFileReady())
            session->command([this] { session->record(); });
        EXPECT_FALSE(session->recording());
        break;
    }
    if (HasFatalFailure())
        return;

    ASSERT_EQ(errors().size(), 1) << errors().join("|").toStdString();
    const QString expected = QString::fromUtf8(c.message).arg(hostile);
    EXPECT_TRUE(errors()[0].contains(expected)) << errors()[0].toStdString() << "\nwithout\n"
                                                << expected.toStdString();
    if (c.where == Where::CalibrationAtStart) {
        EXPECT_FALSE(session->wavelengths().WavelengthCalibrated);
    }

    reported.clear();
    measureOnce();
    EXPECT_EQ(errors(), QStringList{});

    session->shutdown();
    const QList<QByteArray> lines = readSettings().split('\n');
    ASSERT_EQ(lines.size(), 17) << readSettings().toStdString();
    // A calibration file refused unread is not met again at the next start.
    if (c.where == Where::CalibrationAtStart && c.input != Hostile::NulByte) {
        EXPECT_EQ(lines[15], "\r");
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, HostileFiles,
    ::testing::Values(HostileCase{"SettingsDevZero", Where::SettingsAtStart, Hostile::DevZero,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"SettingsFifo", Where::SettingsAtStart, Hostile::Fifo,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"SettingsSparse2GB", Where::SettingsAtStart, Hostile::Sparse2GB,
                                  "\"%1\": line 1 is longer than 1048576 bytes"},
                      HostileCase{"SettingsNulByte", Where::SettingsAtStart, Hostile::NulByte,
                                  "'35\\0' is not a valid integer value"},
                      HostileCase{"CalibrationDevZero", Where::CalibrationAtStart, Hostile::DevZero,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"CalibrationFifo", Where::CalibrationAtStart, Hostile::Fifo,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"CalibrationSparse2GB", Where::CalibrationAtStart,
                                  Hostile::Sparse2GB,
                                  "\"%1\": line 1 is longer than 1048576 bytes"},
                      HostileCase{"CalibrationNulByte", Where::CalibrationAtStart, Hostile::NulByte,
                                  "'35\\0' is not a valid floating point value"},
                      HostileCase{"LoadDisplayDevZero", Where::LoadDisplay, Hostile::DevZero,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"LoadDisplayFifo", Where::LoadDisplay, Hostile::Fifo,
                                  "\"%1\": it is not a regular file"},
                      HostileCase{"LoadDisplaySparse2GB", Where::LoadDisplay, Hostile::Sparse2GB,
                                  "\"%1\": line 1 is longer than 1048576 bytes"},
                      HostileCase{"SeriesLinkToDevFull", Where::SeriesFile, Hostile::DevFull,
                                  "File io error\ncannot create \"%1\": it is not a regular file"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
