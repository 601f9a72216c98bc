/*
 * Runs the halvane-acquire program through the AcquireProgram fixture and checks how it refuses,
 * ends early or writes to standard output. Each Refusal row gives arguments, an exit status and
 * the exact single line expected on standard error, with %1 filled in by inFolder from the
 * fixture's temporary folder. AcquireRefusal fills that folder with inputs and links in SetUp and
 * snapshots every entry's content before and after the run, so a refusal must leave the folder as
 * it was. AcquireRefusedSetting makes the simulator fail a setting through HALVANE_SIM_FAIL and
 * checks that run.csv gets no measurement. The last suite names standard output three ways for
 * each format and checks that no file appears.
 */
#include "acquire/AcquireProgram.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace {

// One row of the parameterised suite; name becomes the test's suffix through the lambda that ends
// INSTANTIATE_TEST_SUITE_P, so each name must be unique and a valid identifier.
struct Refusal {
    const char* name;
    QStringList arguments; // %1 the temporary folder
    // The rows expect 2 for conflicting options and unreadable inputs, and 1 for outputs that
    // cannot be created or written.
    int status;
    // The test appends a newline and compares with the whole of standard error, so the program
    // must print exactly this one line and nothing else there.
    QString error; // the line on standard error, %1 the temporary folder
};

// Every row runs with a camera-server module that does not exist: a refusal that came after
// the camera's first call would be its failure instead. The folder holds a dark and a white
// reference, a calibration and a display file, two symbolic links to the dark reference (one
// named with an escape), a hard link to the white one and a folder; none may change, and
// nothing may be added.
class AcquireRefusal : public AcquireProgram, public testing::WithParamInterface<Refusal> {
protected:
    // A fatal ASSERT failure in SetUp makes gtest skip the test body, so a link or folder that
    // cannot be made shows up as a SetUp failure rather than as a wrong refusal.
    void SetUp() override {
        AcquireProgram::SetUp();
        // Each reference is a comment line followed by 2048 count lines, the same element count
        // the CSV tests expect for one measurement.
        writeFile(file("d.ref"), "# dark\n" + QByteArray("1000\n").repeated(2048));
        writeFile(file("w.ref"), "# white\n" + QByteArray("20000\n").repeated(2048));
        // A real calibration copied from the build directory, so --calibration and the row that
        // would overwrite it name a readable file.
        writeFile(file("c.ini"), contentOf(HALVANE_BIN_DIR "/calibration-halves.ini"));
        // CRLF lines starting with "Single" and 2048, the same start the standard-output suite
        // expects of a display file, so it can stand as the display file for --from.
        writeFile(file("lamp.txt"), "Single\r\n2048\r\nScan 0,   \r\n0, 1\r\n");
        // Both targets are the relative name d.ref, resolved against the link's own folder, so
        // both links reach the dark reference; the second name carries an escape character for the
        // row that checks escaped names.
        for (const char* link : {"link.csv", "\x1b[1m.csv"})
            ASSERT_EQ(::symlink("d.ref", QFile::encodeName(file(link)).constData()), 0);
        // A hard link shares the white reference's file without any symbolic link to follow, so
        // only the file itself ties hard.ref to w.ref for the OutputIsAHardLinkToTheWhiteReference
        // row.
        ASSERT_EQ(::link(QFile::encodeName(file("w.ref")).constData(),
                         QFile::encodeName(file("hard.ref")).constData()),
                  0);
        // sub gives the path %1/sub/../d.ref a real folder to pass through, and is the folder that
        // --save-white must refuse to write over.
        ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    }

    // Keys every entry, hidden and system ones included, by name; std::map keeps them sorted, so
    // two snapshots compare equal regardless of listing order, and an entry that is added, removed
    // or changed makes them differ.
    std::map<QString, QByteArray> contents() const {
        std::map<QString, QByteArray> found;
        for (const QString& name :
             QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden))
            found[name] = contentOf(file(name.toLocal8Bit().constData()));
        return found;
    }
};

// Takes the snapshot before the run so that the comparison at the end covers every file SetUp
// made.
TEST_P(AcquireRefusal, BeforeTheCameraAndNothingChanged) {
    const Refusal& c = GetParam();
    const auto before = contents();
    // no-module.so is never created, so if the program wrote that file the second snapshot would
    // show it.
    const Finished run =
        acquire(inFolder(c.arguments), {"HALVANE_CAMERA_SERVER=" + file("no-module.so")});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, inFolder(c.error) + "\n");
    // A refusal writes nothing to standard output either.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(contents(), before);
}

// Status 1 rows place their outputs in the folder none, which SetUp never makes.
// WhiteSavedOverTheDarkByAnotherPath and DarkOverItselfWithSaveDark name d.ref through sub/.. and
// ./, while the link rows reach it through link.csv. In AveragingBeyondAnyDevice, 1048576 is 2^20,
// one more than the bound 1048575 that its message states.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireRefusal,
    testing::Values(
        // No file is overwritten unasked, whatever path names it.
        Refusal{"OutputIsTheDarkReference",
                {"--dark", "%1/d.ref", "--output", "%1/d.ref"},
                2,
                "halvane-acquire: --output \"%1/d.ref\" would overwrite the file of --dark."},
        Refusal{
            "OutputIsTheCalibration",
            {"--calibration", "%1/c.ini", "--output", "%1/c.ini"},
            2,
            "halvane-acquire: --output \"%1/c.ini\" would overwrite the file of --calibration."},
        Refusal{"OutputIsALinkToTheDarkReference",
                {"--dark", "%1/d.ref", "--format", "series", "--output", "%1/link.csv"},
                2,
                "halvane-acquire: --output \"%1/link.csv\" would overwrite the file of --dark."},
        Refusal{"OutputIsAHardLinkToTheWhiteReference",
                {"--white", "%1/w.ref", "--format", "single", "--output", "%1/hard.ref"},
                2,
                "halvane-acquire: --output \"%1/hard.ref\" would overwrite the file of --white."},
        Refusal{"WhiteSavedOverTheDarkByAnotherPath",
                {"--dark", "%1/d.ref", "--save-white", "%1/sub/../d.ref"},
                2,
                "halvane-acquire: --save-white \"%1/sub/../d.ref\" would overwrite the file of "
                "--dark."},
        Refusal{"CalibrationOverTheDarkReference",
                {"--dark", "%1/d.ref", "--calibrate", "%1/link.csv"},
                2,
                "halvane-acquire: --calibrate \"%1/link.csv\" would overwrite the file of "
                "--dark."},
        Refusal{"CalibrationOverItsDisplayFile",
                {"--calibrate", "%1/lamp.txt", "--from", "%1/lamp.txt"},
                2,
                "halvane-acquire: --calibrate \"%1/lamp.txt\" would overwrite the file of --from."},
        // An option the action would leave unused is refused naming both, before anything.
        Refusal{"FormatAndOutputWithSaveDark",
                {"--save-dark", "%1/a.ref", "--format", "jcamp", "--output", "%1/b.jdx"},
                2,
                "halvane-acquire: --format cannot be used with --save-dark: it keeps the counts "
                "of one measurement as they are, in its own file. Try 'halvane-acquire --help'."},
        Refusal{"OutputWithCalibrate",
                {"--calibrate", "%1/new.ini", "--output", "%1/t.txt", "--format", "series"},
                2,
                "halvane-acquire: --format cannot be used with --calibrate: it finds the lamp's "
                "lines in the counts of one measurement, with no calibration to start from, and "
                "writes its own file. Try 'halvane-acquire --help'."},
        Refusal{"SmoothWithList",
                {"--list", "--smooth", "5"},
                2,
                "halvane-acquire: --smooth cannot be used with --list: it lists the camera "
                "server's devices and measures nothing. Try 'halvane-acquire --help'."},
        Refusal{"DarkOverItselfWithSaveDark",
                {"--dark", "%1/./d.ref", "--save-dark", "%1/d.ref"},
                2,
                "halvane-acquire: --dark cannot be used with --save-dark: it keeps the counts of "
                "one measurement as they are, in its own file. Try 'halvane-acquire --help'."},
        Refusal{"CameraSettingWithFrom",
                {"--calibrate", "%1/new.ini", "--from", "%1/lamp.txt", "--integration", "10"},
                2,
                "halvane-acquire: --integration cannot be used with --from: the lamp's counts "
                "come from the display file, not from a camera. Try 'halvane-acquire --help'."},
        // Every output is checked before the camera's first call.
        Refusal{"CsvInAMissingFolder",
                {"--output", "%1/none/run.csv"},
                1,
                "halvane-acquire: cannot create \"%1/none/run.csv\": No such file or directory"},
        Refusal{"DisplayFileInAMissingFolder",
                {"--format", "single", "--output", "%1/none/display.txt"},
                1,
                "halvane-acquire: Could not create the display file \"%1/none/display.txt\": No "
                "such file or directory"},
        Refusal{"DarkReferenceInAMissingFolder",
                {"--save-dark", "%1/none/d.ref"},
                1,
                "halvane-acquire: Could not create the dark reference file \"%1/none/d.ref\": No "
                "such file or directory"},
        Refusal{"WhiteReferenceOverAFolder",
                {"--save-white", "%1/sub"},
                1,
                "halvane-acquire: Could not write the white reference file \"%1/sub\": it is not "
                "a regular file"},
        Refusal{"CalibrationInAMissingFolder",
                {"--integration", "10", "--calibrate", "%1/none/c.ini"},
                1,
                "halvane-acquire: Could not create the calibration file \"%1/none/c.ini\": No "
                "such file or directory"},
        Refusal{"CalibrationFromADisplayFileInAMissingFolder",
                {"--calibrate", "%1/none/c.ini", "--from", "%1/lamp.txt"},
                1,
                "halvane-acquire: Could not create the calibration file \"%1/none/c.ini\": No "
                "such file or directory"},
        // The setup dialog's bound for the fewest elements needs no device.
        Refusal{"AveragingBeyondAnyDevice",
                {"--averaging", "1048576"},
                2,
                "halvane-acquire: --averaging 1048576 is not a whole number from 1 to 1048575. "
                "Try 'halvane-acquire --help'."},
        // A file name's control characters are shown escaped, in every message.
        Refusal{"CalibrationNamedWithANewlineAndAnEscape",
                {"--calibration", "%1/a\nb\x1b[31m.ini"},
                2,
                "halvane-acquire: Could not read the calibration file \"%1/a\\x0ab\\x1b[31m.ini\": "
                "it cannot be opened"},
        Refusal{"DarkReferenceNamedWithATitleSequence",
                {"--dark", "%1/\x1b]0;title\x07.ref"},
                2,
                "halvane-acquire: Could not read the dark reference file "
                "\"%1/\\x1b]0;title\\x07.ref\": it cannot be opened"},
        Refusal{"DisplayFileToCalibrateFromNamedWithAnEscape",
                {"--calibrate", "%1/new.ini", "--from", "%1/lamp\x1b[2J.txt"},
                2,
                "halvane-acquire: Could not read the display file \"%1/lamp\\x1b[2J.txt\": it "
                "cannot be opened"},
        Refusal{"OutputNamedWithANewline",
                {"--output", "%1/none\n/run.csv"},
                1,
                "halvane-acquire: cannot create \"%1/none\\x0a/run.csv\": No such file or "
                "directory"},
        Refusal{"ReferenceNamedWithACarriageReturn",
                {"--save-dark", "%1/none/\r.ref"},
                1,
                "halvane-acquire: Could not create the dark reference file \"%1/none/\\x0d.ref\": "
                "No such file or directory"},
        Refusal{"OutputOverAnInputByALinkNamedWithAnEscape",
                {"--dark", "%1/d.ref", "--output", "%1/\x1b[1m.csv"},
                2,
                "halvane-acquire: --output \"%1/\\x1b[1m.csv\" would overwrite the file of "
                "--dark."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Unlike arguments, environment is passed to the program without inFolder, so its entries must not
// use %1.
struct RefusedSetting {
    const char* name;
    QStringList arguments; // %1 the temporary folder
    QStringList environment;
};

// Uses only the fixture's folder; SetUp adds no files, so run.csv exists only if the program makes
// it.
class AcquireRefusedSetting : public AcquireProgram,
                              public testing::WithParamInterface<RefusedSetting> {};

// A setting the camera server refuses ends the run before anything is measured with the settings
// it had before.
TEST_P(AcquireRefusedSetting, FailsAndMeasuresNothing) {
    const RefusedSetting& c = GetParam();
    // The run measures through the simulator, since neither row sets HALVANE_CAMERA_SERVER.
    const Finished run = acquire(inFolder(c.arguments), c.environment);
    EXPECT_EQ(run.status, 1);
    // Only a nonempty message is required; its wording is the simulator's or the server's.
    EXPECT_FALSE(run.err.isEmpty());
    // Compared with an empty QByteArray, so not even the table's header line may reach run.csv.
    EXPECT_EQ(contentOf(file("run.csv")), QByteArray()) << "no measurement";
}

// The first row asks for 60001, beyond the simulator's bound; the second lets the run start with
// --count 3 and makes call number 2 of SetIntegrationTime fail.
INSTANTIATE_TEST_SUITE_P(Cases, AcquireRefusedSetting,
                         testing::Values(RefusedSetting{"IntegrationBeyondTheSimulatorsBound",
                                                        {"--integration", "60001", "--output",
                                                         "%1/run.csv"},
                                                        {}},
                                         RefusedSetting{"IntegrationRefusedAtTheRunsStart",
                                                        {"--integration", "50", "--count", "3",
                                                         "--output", "%1/run.csv"},
                                                        {"HALVANE_SIM_FAIL=SetIntegrationTime:2"}}),
                         [](const testing::TestParamInfo<RefusedSetting>& info) {
                             // The row's name becomes the test's suffix.
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// The simulator's refusal of a call number past its counter reaches the user as it is.
TEST_F(AcquireProgram, CallNumberTooLargeForTheSimulatorIsSaidSo) {
    // The call number has twenty digits, about 1e20, which is more than even an unsigned 64-bit
    // integer can hold (about 1.8e19).
    const Finished run =
        acquire({"--output", file("run.csv")}, {"HALVANE_SIM_FAIL=Measure:99999999999999999999"});
    EXPECT_EQ(run.status, 1);
    // contains rather than equality, so the program may print other text around the simulator's
    // message as long as that message is kept word for word.
    EXPECT_TRUE(run.err.contains("HALVANE_SIM_FAIL: in 'Measure:99999999999999999999' the call "
                                 "number is too large"))
        << run.err.toStdString();
    // The run fails before any measurement reaches the file.
    EXPECT_EQ(contentOf(file("run.csv")), QByteArray());
}

} // namespace

namespace {

// start is the prefix that standard output must begin with for format.
struct StandardOutputCase {
    const char* name;
    const char* format;
    QByteArray start;
};

class AcquireToStandardOutput : public AcquireProgram,
                                public testing::WithParamInterface<StandardOutputCase> {};

// Standard output is one output whichever way it is named, in every format: the data there,
// nothing else, and no file made.
TEST_P(AcquireToStandardOutput, TakesEveryFormatByEveryName) {
    const StandardOutputCase& c = GetParam();
    // No --output at all, /dev/stdout and /dev/fd/1: both paths name descriptor 1 on Linux, so all
    // three runs should write to the same place.
    for (const QStringList& named : {QStringList{}, QStringList{"--output", "/dev/stdout"},
                                     QStringList{"--output", "/dev/fd/1"}}) {
        // No %1 appears here, so the arguments need no inFolder.
        const Finished run = acquire(QStringList{"--format", c.format} + named);
        // Each failure message names the output option that was tried, since the loop runs all
        // three through the same assertions.
        EXPECT_EQ(run.status, 0) << named.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.start)) << named.join(' ').toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    // Checked once after all three runs, so a file left by any of them fails the test.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Csv must start with the table's Header line; display and series files start with their CRLF
// first lines, Single plus the element count, or Multiple.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcquireToStandardOutput,
    testing::Values(StandardOutputCase{"Csv", "csv", Header + "\n"},
                    StandardOutputCase{"Jcamp", "jcamp", "##TITLE="},
                    StandardOutputCase{"DisplayFile", "single", "Single\r\n2048\r\n"},
                    StandardOutputCase{"SeriesFile", "series", "Multiple\r\n"}),
    [](const testing::TestParamInfo<StandardOutputCase>& info) {
        // The row's name becomes the test's suffix.
        return std::string(info.param.name);
    });

} // namespace
