/*
 * Checks that SettingsFile saves the held settings as lines of a text file in a given folder and
 * reads them back into the same places. Held gathers the five holders, and holders() hands them
 * over together for both write and read. The first test writes a full set and reads it into fresh
 * holders. The second shows that a missing, unconvertible or pathless file changes nothing held.
 */
#include "session/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Where the engine holds the settings, as the session passes them.
struct Held {
    DeviceValues device;
    TMeasurementParameters parameters;
    WavelengthTables wavelengths;
    bool singleChannel = false;
    QString calibrationFileName;

    // The tests read these members after read() to see what it filled, so read() and write() work
    // on this Held's own fields.
    SettingsHolders holders() {
        return {device, parameters, wavelengths, singleChannel, calibrationFileName};
    }
};

// Every field gets a distinct value, so a field written or read into the wrong place shows up. The
// second test also relies on these values to show that a failed read leaves them as they were.
Held someSettings() {
    Held held;
    held.wavelengths.WavelengthMin = 350.5;
    held.wavelengths.WavelengthMax = 1000.25;
    held.device.PortAddress = 888;
    held.device.ClockSpeed = 2;
    held.device.Resolution = 12;
    held.device.PixelCount = 3648;
    held.singleChannel = true;
    held.parameters.Averaging = 7;
    held.parameters.IntegrationTime = 40;
    held.parameters.AveragingLimitDivisor = 3;
    held.parameters.ScansToSave = 9;
    held.parameters.DisplayCh1 = true;
    held.parameters.DisplayCh2 = false;
    held.parameters.WavelengthUnits = true;
    held.parameters.TriggerMode = 4;
    held.calibrationFileName = "/data/cal.ini";
    return held;
}

// Every field goes to its line and comes back to where it was held, but for the device's own
// resolution and element count, which the device reports at every start.
TEST(SettingsFile, WritesEveryFieldAndRestoresAllButTheDevicesOwn) {
    QTemporaryDir folder;
    const SettingsFile file(folder.path());
    Held written = someSettings();
    file.write(written.holders());

    Held read;
    // These are preset to values other than those written (16 rather than 12, 2048 rather than
    // 3648), so the checks below show that read() keeps them as held.
    read.device.Resolution = 16;
    read.device.PixelCount = 2048;
    ASSERT_EQ(file.read(read.holders()).outcome, ReadOutcome::Read);
    EXPECT_EQ(read.wavelengths.WavelengthMin, 350.5);
    EXPECT_EQ(read.wavelengths.WavelengthMax, 1000.25);
    EXPECT_EQ(read.device.PortAddress, 888);
    EXPECT_EQ(read.device.ClockSpeed, 2);
    EXPECT_EQ(read.device.Resolution, 16);
    EXPECT_EQ(read.device.PixelCount, 2048);
    EXPECT_TRUE(read.singleChannel);
    EXPECT_EQ(read.parameters.Averaging, 7);
    EXPECT_EQ(read.parameters.IntegrationTime, 40);
    EXPECT_EQ(read.parameters.AveragingLimitDivisor, 3);
    EXPECT_EQ(read.parameters.ScansToSave, 9);
    EXPECT_TRUE(read.parameters.DisplayCh1);
    EXPECT_FALSE(read.parameters.DisplayCh2);
    EXPECT_TRUE(read.parameters.WavelengthUnits);
    EXPECT_EQ(read.parameters.TriggerMode, 4);
    EXPECT_EQ(read.calibrationFileName, "/data/cal.ini");

    QFile text(file.path());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = text.readAll().split('\n');
    // Lines end in CRLF, so splitting on '\n' leaves a '\r' on each. Entries 4 and 5 carry the
    // written resolution 12 and element count 3648, so both are still written although read() does
    // not restore them.
    EXPECT_EQ(lines[4], "12\r");
    EXPECT_EQ(lines[5], "3648\r");
}

// A file that is missing, bad, or not kept at all leaves every held value as it was.
TEST(SettingsFile, ReadsNothingIntoTheHoldersUnlessTheFileIsGood) {
    QTemporaryDir folder;
    // A null content writes no file and expects Missing. The other content has a readable first
    // line and a non-integer second line, and expects Bad. Both cases use the same folder, and the
    // null case runs first, before any file exists there.
    for (const char* content : {static_cast<const char*>(nullptr), "412.5\r\nabc\r\n"}) {
        const SettingsFile file(folder.path());
        if (content) {
            QFile bad(file.path());
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(content);
        }
        Held held = someSettings();
        const ReadResult result = file.read(held.holders());
        EXPECT_EQ(result.outcome, content ? ReadOutcome::Bad : ReadOutcome::Missing);
        EXPECT_EQ(held.parameters.Averaging, 7);
        EXPECT_EQ(held.wavelengths.WavelengthMin, 350.5);
    }
    // With an empty path the file counts as not used, and read() reports Missing without touching
    // the holders.
    const SettingsFile none{QString()};
    EXPECT_FALSE(none.used());
    Held held = someSettings();
    EXPECT_EQ(none.read(held.holders()).outcome, ReadOutcome::Missing);
}
