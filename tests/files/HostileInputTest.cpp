/*
 * Runs each file reader against inputs a hostile file system can present, built by
 * makeHostileFile: device nodes, a FIFO, a sparse 2 GB file, a line over the 1048576-byte bound,
 * and a NUL byte inside a value. Each HostileCase pairs a Reader with one Hostile input and the
 * message expected. readWith maps the Reader to its call, turning a thrown runtime_error into its
 * text and a successful read into an empty string. The test also bounds the bytes this thread read
 * during the call, so none reads the input to its end. It also checks that a refused settings file
 * is moved to its path with ".bad" appended.
 */
#include "files/CalibrationFile.h"
#include "files/DevicePropertiesFile.h"
#include "files/DisplayFile.h"
#include "files/ReferenceFile.h"
#include "files/SeriesFileReader.h"
#include "processing/ChartPoints.h"
#include "support/HostileFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// One value per reader entry point. Display, DisplayChannels and DisplayBlock read the same kind
// of file through different calls and can end with different messages.
enum class Reader {
    Settings,
    Calibration,
    Display,
    DisplayChannels,
    Reference,
    SeriesBlocks,
    DisplayBlock
};

struct HostileCase {
    const char* name;
    Reader reader;
    Hostile input;
    const char* message; // %1 is the file's path; empty when the file reads without a message
};

const QByteArray SettingsWithNul =
    bytesOf("0\r\n0\r\n35\0\r\n1\r\n16\r\n4\r\n0\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n1\r\n\r\n");
const QByteArray CalibrationWithNul = bytesOf("35\0\r\n1\r\n0\r\n0\r\n900\r\n1\r\n0\r\n0\r\n");
const QByteArray DisplayWithNul = bytesOf("Single\r\n2\r\nScan 0,   \r\n0,\0 12.0\n1, 13.0\n");
const QByteArray ReferenceWithNul = bytesOf("# dark\n1\n2\0\n");
const QByteArray SeriesWithNul =
    bytesOf("Multiple\r\n01.02.26 10:00:00\r\nScan 0,   \r\n0,\0 12.0\n1, 13.0\n\n");

// What a file holds before its long line.
QByteArray contentBeforeLongLine(Reader reader) {
    switch (reader) {
    case Reader::Display:
    case Reader::DisplayChannels:
    case Reader::DisplayBlock:
        return "Single\r\n2\r\n";
    case Reader::SeriesBlocks:
        return "Multiple\r\n01.02.26 10:00:00\r\n";
    default:
        return {};
    }
}

// Every enumerator has its case; the final return is reached only for a value outside the enum.
QByteArray contentWithNul(Reader reader) {
    switch (reader) {
    case Reader::SeriesBlocks:
        return SeriesWithNul;
    case Reader::Settings:
        return SettingsWithNul;
    case Reader::Calibration:
        return CalibrationWithNul;
    case Reader::Display:
    case Reader::DisplayChannels:
    case Reader::DisplayBlock:
        return DisplayWithNul;
    case Reader::Reference:
        return ReferenceWithNul;
    }
    return {};
}

// Each input the readers may meet in a hostile file system: each ends at once with its message,
// and none is read to its end.
class HostileInput : public ::testing::TestWithParam<HostileCase> {
protected:
    QTemporaryDir dir;

    // The three display readers share display.txt. The settings file uses the name from
    // DevicePropertiesFileName.
    QString pathFor(Reader reader) const {
        switch (reader) {
        case Reader::Settings:
            return dir.filePath(QString::fromLatin1(DevicePropertiesFileName));
        case Reader::Calibration:
            return dir.filePath("calibration.ini");
        case Reader::Display:
        case Reader::DisplayChannels:
        case Reader::DisplayBlock:
            return dir.filePath("display.txt");
        case Reader::SeriesBlocks:
            return dir.filePath("series.txt");
        case Reader::Reference:
            return dir.filePath("dark.ref");
        }
        return {};
    }

    // The message the reader ends with; empty when it read the file.
    static QString readWith(Reader reader, const QString& path) {
        try {
            switch (reader) {
            case Reader::Settings: {
                // The settings reader reports failure through ReadResult rather than by throwing,
                // so its error text is returned directly.
                const ReadResult result = readDeviceProperties(path, u'.');
                return result.outcome == ReadOutcome::Read ? QString() : result.error;
            }
            case Reader::Calibration: {
                CalibrationCoefficients c;
                // The calibration NUL case still arrives as a message: its conversion error is
                // thrown and caught below as a runtime_error.
                EXPECT_EQ(readCalibrationFile(path, u'.', c), CalibrationReadOutcome::Read);
                return {};
            }
            case Reader::Display: {
                ChartSeries series;
                // Four points give room for both lines of values. y[0] is 0.0 because the NUL ends
                // that number, and y[1] is 13.0 from "1, 13.0".
                series.appendPoints(4);
                const std::optional<LoadedDisplay> loaded = loadDisplayFile(path, series);
                EXPECT_TRUE(loaded && loaded->loaded);
                EXPECT_EQ(series.y[0], 0.0);
                EXPECT_EQ(series.y[1], 13.0);
                return {};
            }
            case Reader::DisplayChannels:
                readDisplayChannels(path);
                return {};
            case Reader::Reference:
                readReferenceFile(path, "dark");
                return {};
            case Reader::SeriesBlocks:
                readSeriesFile(path);
                return {};
            case Reader::DisplayBlock:
                readDisplayFile(path);
                return {};
            }
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        // Reached only for a Reader value no case handles.
        return {};
    }
};

TEST_P(HostileInput, EndsAtOnceWithItsMessage) {
    const HostileCase& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString path = pathFor(c.reader);
    // LongLine cases get the header text placed before the long line; every other input gets the
    // reader's NUL text.
    makeHostileFile(path, c.input,
                    c.input == Hostile::LongLine ? contentBeforeLongLine(c.reader)
                                                 : contentWithNul(c.reader));
    // makeHostileFile's fatal failures only return from it, so this check keeps the test from
    // reading a file that was never made.
    if (HasFatalFailure())
        return;
    // An empty message means the file should read without error; otherwise %1 becomes the path.
    const QString expected = *c.message ? QString::fromUtf8(c.message).arg(path) : QString();
    // The per-thread byte counter is read before and after, so the difference covers only this
    // reader's call.
    const std::int64_t readBefore = bytesReadByThisThread();
    EXPECT_EQ(readWith(c.reader, path), expected);
    // A long line is refused at the bound, before the rest of the file is read.
    EXPECT_LT(bytesReadByThisThread() - readBefore, std::int64_t{3} << 20);
    // A settings file that cannot be used is set aside, so the next start does not meet it.
    if (c.reader == Reader::Settings) {
        // Either check is enough, so a dangling symbolic link counts as still present.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(path + ".bad").exists() || QFileInfo(path + ".bad").isSymLink());
    }
}

// Shared by the DevZero, DevFull and Fifo cases, which are all refused before any line is read.
constexpr const char* NotRegularSettings =
    "Could not read the device properties file \"%1\": it is not a regular file";
constexpr const char* NotRegularCalibration =
    "Could not read the calibration file \"%1\": it is not a regular file";
constexpr const char* NotRegularDisplay =
    "Could not read the display file \"%1\": it is not a regular file";
constexpr const char* NotRegularSeries =
    "Could not read the series file \"%1\": it is not a regular file";

INSTANTIATE_TEST_SUITE_P(
    EveryReader, HostileInput,
    ::testing::Values(
        HostileCase{"SettingsDevZero", Reader::Settings, Hostile::DevZero, NotRegularSettings},
        HostileCase{"SettingsDevFull", Reader::Settings, Hostile::DevFull, NotRegularSettings},
        HostileCase{"SettingsFifo", Reader::Settings, Hostile::Fifo, NotRegularSettings},
        HostileCase{"SettingsSparse2GB", Reader::Settings, Hostile::Sparse2GB,
                    "Could not read the device properties file \"%1\": line 1 is longer than "
                    "1048576 bytes"},
        HostileCase{"SettingsLongLine", Reader::Settings, Hostile::LongLine,
                    "Could not read the device properties file \"%1\": line 1 is longer than "
                    "1048576 bytes"},
        HostileCase{"SettingsNulByte", Reader::Settings, Hostile::NulByte,
                    "'35\\0' is not a valid integer value"},
        HostileCase{"CalibrationDevZero", Reader::Calibration, Hostile::DevZero,
                    NotRegularCalibration},
        HostileCase{"CalibrationDevFull", Reader::Calibration, Hostile::DevFull,
                    NotRegularCalibration},
        HostileCase{"CalibrationFifo", Reader::Calibration, Hostile::Fifo, NotRegularCalibration},
        HostileCase{"CalibrationSparse2GB", Reader::Calibration, Hostile::Sparse2GB,
                    "Could not read the calibration file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"CalibrationLongLine", Reader::Calibration, Hostile::LongLine,
                    "Could not read the calibration file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"CalibrationNulByte", Reader::Calibration, Hostile::NulByte,
                    "'35\\0' is not a valid floating point value (line 1 of the calibration "
                    "file \"%1\")"},
        HostileCase{"DisplayDevZero", Reader::Display, Hostile::DevZero, NotRegularDisplay},
        HostileCase{"DisplayDevFull", Reader::Display, Hostile::DevFull, NotRegularDisplay},
        HostileCase{"DisplayFifo", Reader::Display, Hostile::Fifo, NotRegularDisplay},
        HostileCase{"DisplaySparse2GB", Reader::Display, Hostile::Sparse2GB,
                    "Could not read the display file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"DisplayLongLine", Reader::Display, Hostile::LongLine,
                    "Could not read the display file \"%1\": line 3 is longer than 1048576 "
                    "bytes"},
        // Numbers of a display file convert without messages: the NUL ends the number.
        HostileCase{"DisplayNulByte", Reader::Display, Hostile::NulByte, ""},
        // A lamp calibration reads each field whole.
        HostileCase{"DisplayChannelsFifo", Reader::DisplayChannels, Hostile::Fifo,
                    NotRegularDisplay},
        HostileCase{"DisplayChannelsSparse2GB", Reader::DisplayChannels, Hostile::Sparse2GB,
                    "Could not read the display file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"DisplayChannelsLongLine", Reader::DisplayChannels, Hostile::LongLine,
                    "Could not read the display file \"%1\": line 3 is longer than 1048576 "
                    "bytes"},
        HostileCase{"DisplayChannelsNulByte", Reader::DisplayChannels, Hostile::NulByte,
                    "Could not read the display file \"%1\": line 4 holds a value that is no "
                    "number"},
        HostileCase{"ReferenceDevZero", Reader::Reference, Hostile::DevZero,
                    "Could not read the dark reference file \"%1\": it is not a regular file"},
        HostileCase{"ReferenceFifo", Reader::Reference, Hostile::Fifo,
                    "Could not read the dark reference file \"%1\": it is not a regular file"},
        HostileCase{"ReferenceSparse2GB", Reader::Reference, Hostile::Sparse2GB,
                    "Could not read the dark reference file \"%1\": line 1 is longer than "
                    "1048576 bytes"},
        HostileCase{"ReferenceLongLine", Reader::Reference, Hostile::LongLine,
                    "Could not read the dark reference file \"%1\": line 1 is longer than "
                    "1048576 bytes"},
        HostileCase{"ReferenceNulByte", Reader::Reference, Hostile::NulByte,
                    "Could not read the dark reference file \"%1\": line 3 is not a number"},
        // Measurements read back, as the Python module reads them.
        HostileCase{"SeriesBlocksDevZero", Reader::SeriesBlocks, Hostile::DevZero,
                    NotRegularSeries},
        HostileCase{"SeriesBlocksFifo", Reader::SeriesBlocks, Hostile::Fifo, NotRegularSeries},
        HostileCase{"SeriesBlocksSparse2GB", Reader::SeriesBlocks, Hostile::Sparse2GB,
                    "Could not read the series file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"SeriesBlocksLongLine", Reader::SeriesBlocks, Hostile::LongLine,
                    "Could not read the series file \"%1\": line 3 is longer than 1048576 "
                    "bytes"},
        HostileCase{"SeriesBlocksNulByte", Reader::SeriesBlocks, Hostile::NulByte,
                    "Could not read the series file \"%1\": line 4 holds a value that is no "
                    "number"},
        HostileCase{"DisplayBlockDevZero", Reader::DisplayBlock, Hostile::DevZero,
                    NotRegularDisplay},
        HostileCase{"DisplayBlockFifo", Reader::DisplayBlock, Hostile::Fifo, NotRegularDisplay},
        HostileCase{"DisplayBlockSparse2GB", Reader::DisplayBlock, Hostile::Sparse2GB,
                    "Could not read the display file \"%1\": line 1 is longer than 1048576 "
                    "bytes"},
        HostileCase{"DisplayBlockLongLine", Reader::DisplayBlock, Hostile::LongLine,
                    "Could not read the display file \"%1\": line 3 is longer than 1048576 "
                    "bytes"},
        HostileCase{"DisplayBlockNulByte", Reader::DisplayBlock, Hostile::NulByte,
                    "Could not read the display file \"%1\": line 4 holds a value that is no "
                    "number"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
