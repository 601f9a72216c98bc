#include "acquire/AcquireOptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Outcome = AcquireRequest::Outcome;
using Action = AcquireRequest::Action;
using Format = AcquireRequest::Format;

struct ReadCase {
    const char* name;
    QStringList arguments;
    std::function<void(const AcquireRequest&)> check;
};

class AcquireArguments : public testing::TestWithParam<ReadCase> {};

TEST_P(AcquireArguments, AreReadAsTheUserMeantThem) {
    QStringList arguments{"halvane-acquire"};
    arguments << GetParam().arguments;
    GetParam().check(readAcquireCommandLine(arguments));
}

void expectFailure(const AcquireRequest& request, const QString& text) {
    EXPECT_EQ(request.outcome, Outcome::Fail);
    EXPECT_EQ(request.text, "halvane-acquire: " + text + " Try 'halvane-acquire --help'.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireArguments,
    testing::Values(
        ReadCase{"NothingTakesOneRawMeasurementAsCsvToStandardOutput",
                 {},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_EQ(r.action, Action::Measure);
                     EXPECT_EQ(r.kind, BuildKind::Standard);
                     EXPECT_EQ(r.count, 1);
                     EXPECT_EQ(r.format, Format::Csv);
                     EXPECT_TRUE(r.output.isEmpty());
                     EXPECT_EQ(r.integration, 1);
                     EXPECT_EQ(r.averaging, 1);
                     EXPECT_EQ(r.triggerMode, 1);
                     EXPECT_FALSE(r.gainCode);
                 }},
        ReadCase{"EverySettingTakesItsValue",
                 {"--integration", "250",        "--averaging", "8",      "--trigger", "multiple",
                  "--count",       "0",          "--format",    "series", "--output",  "run.txt",
                  "--calibration", "c.ini",      "--dark",      "d.ref",  "--white",   "w.ref",
                  "--device",      "Detector 2", "--thermal",   "--gain", "high"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_EQ(r.integration, 250);
                     EXPECT_EQ(r.averaging, 8);
                     EXPECT_EQ(r.triggerMode, 4);
                     EXPECT_EQ(r.count, 0);
                     EXPECT_EQ(r.format, Format::Series);
                     EXPECT_EQ(r.output, "run.txt");
                     EXPECT_EQ(r.calibration, "c.ini");
                     EXPECT_EQ(r.dark, "d.ref");
                     EXPECT_EQ(r.white, "w.ref");
                     EXPECT_EQ(r.device, L"Detector 2");
                     EXPECT_EQ(r.kind, BuildKind::Thermal);
                     EXPECT_EQ(r.gainCode, 64);
                 }},
        ReadCase{"TriggerAndGainNames",
                 {"--trigger=external", "--thermal", "--gain=normal"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.triggerMode, 3);
                     EXPECT_EQ(r.gainCode, 65);
                 }},
        ReadCase{"SaveDarkAndSaveWhiteAreActions",
                 {"--save-white", "w.ref", "--dark", "d.ref"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.action, Action::SaveWhite);
                     EXPECT_EQ(r.referenceOutput, "w.ref");
                 }},
        ReadCase{
            "List", {"--list"}, [](const AcquireRequest& r) { EXPECT_EQ(r.action, Action::List); }},
        ReadCase{"HelpNamesTheProgramAndHasExamples",
                 {"--help"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Print);
                     EXPECT_TRUE(r.text.startsWith("Usage: halvane-acquire [options]\n"));
                     EXPECT_TRUE(r.text.contains("halvane-acquire --integration 20 --averaging 4 "
                                                 "--output spectrum.csv"));
                     for (const char* option :
                          {"--count", "--integration", "--averaging", "--calibration", "--format",
                           "--output", "--thermal"})
                         EXPECT_TRUE(r.text.contains(option)) << option;
                 }},
        ReadCase{"Version",
                 {"--version"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Print);
                     EXPECT_EQ(r.text, "halvane-acquire " HALVANE_VERSION "\n");
                 }},
        ReadCase{"UnknownOption",
                 {"--colour"},
                 [](const AcquireRequest& r) { expectFailure(r, "Unknown option 'colour'."); }},
        ReadCase{"StrayArgument",
                 {"spectrum.csv"},
                 [](const AcquireRequest& r) {
                     expectFailure(r, "unexpected argument 'spectrum.csv'.");
                 }},
        ReadCase{"IntegrationOfZero",
                 {"--integration", "0"},
                 [](const AcquireRequest& r) {
                     expectFailure(r,
                                   "--integration 0 is not a whole number from 1 to 2147483647.");
                 }},
        ReadCase{"IntegrationNotWhole",
                 {"--integration", "2.5"},
                 [](const AcquireRequest& r) {
                     expectFailure(r,
                                   "--integration 2.5 is not a whole number from 1 to 2147483647.");
                 }},
        ReadCase{"IntegrationBeyond32Bits",
                 {"--integration", "2147483648"},
                 [](const AcquireRequest& r) {
                     expectFailure(
                         r, "--integration 2147483648 is not a whole number from 1 to 2147483647.");
                 }},
        ReadCase{"NegativeCount",
                 {"--count", "-1"},
                 [](const AcquireRequest& r) {
                     expectFailure(
                         r, "--count -1 is not a whole number from 0 to 9223372036854775807.");
                 }},
        ReadCase{"ValueAndTimingOptionsTakeTheirValues",
                 {"--dark", "d.ref", "--white", "w.ref", "--absorbance", "--smooth", "15",
                  "--count", "0", "--interval", "2.5"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_TRUE(r.absorbance);
                     EXPECT_EQ(r.smoothing, 15);
                     EXPECT_EQ(r.intervalMs, 2500);
                 }},
        ReadCase{"WithoutThemValuesAreAsMeasuredAtTheDevicesRate",
                 {"--format", "jcamp"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.format, Format::Jcamp);
                     EXPECT_FALSE(r.absorbance);
                     EXPECT_EQ(r.smoothing, 1);
                     EXPECT_FALSE(r.intervalMs);
                 }},
        ReadCase{"UnknownFormat",
                 {"--format", "xlsx"},
                 [](const AcquireRequest& r) {
                     expectFailure(r, "--format xlsx is none of csv, jcamp, single, series.");
                 }},
        ReadCase{"GainWithoutThermal",
                 {"--gain", "high"},
                 [](const AcquireRequest& r) { expectFailure(r, "--gain needs --thermal."); }},
        ReadCase{"DisplayFileOfSeveral",
                 {"--format", "single", "--count", "3"},
                 [](const AcquireRequest& r) {
                     expectFailure(r, "--count 3: a display file holds one measurement; several "
                                      "go to --format csv or series.");
                 }},
        ReadCase{"SeriesBeyondItsBlockNumbers",
                 {"--format", "series", "--count", "65536"},
                 [](const AcquireRequest& r) {
                     expectFailure(r, "--count 65536: a series file holds at most 65535 blocks.");
                 }},
        ReadCase{"CalibrateFromAFileWithTwoThermalChannels",
                 {"--calibrate", "c.ini", "--from", "lamp.txt", "--thermal", "--lamp", "neon"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_EQ(r.action, Action::Calibrate);
                     EXPECT_EQ(r.referenceOutput, "c.ini");
                     EXPECT_EQ(r.from, "lamp.txt");
                     EXPECT_EQ(r.kind, BuildKind::Thermal);
                     EXPECT_EQ(r.lamp, LampKind::Neon);
                 }},
        ReadCase{"CalibrateMeasuringTakesTheCameraSettingsAndReferences",
                 {"--calibrate", "c.ini", "--integration", "10", "--averaging", "4", "--trigger",
                  "external", "--dark", "d.ref", "--white", "w.ref", "--thermal", "--channels", "2",
                  "--gain", "high", "--device", "Detector 2"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_EQ(r.action, Action::Calibrate);
                     EXPECT_EQ(r.integration, 10);
                     EXPECT_EQ(r.dark, "d.ref");
                     EXPECT_EQ(r.white, "w.ref");
                     EXPECT_TRUE(r.twoChannels);
                 }},
        ReadCase{"ResampleTakesItsStepInNanometres",
                 {"--format", "jcamp", "--calibration", "c.ini", "--resample", "0.25"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_EQ(r.resamplingStep, 0.25);
                 }},
        ReadCase{"ResampleStepTooFine",
                 {"--format", "jcamp", "--calibration", "c.ini", "--resample", "0.0001"},
                 [](const AcquireRequest& r) {
                     expectFailure(r, "--resample 0.0001 is not a step in nm from 0.001 to 100.");
                 }},
        ReadCase{"FromWithoutCalibrate",
                 {"--from", "lamp.txt"},
                 [](const AcquireRequest& r) { expectFailure(r, "--from needs --calibrate."); }},
        ReadCase{"ChannelsWithoutThermal",
                 {"--channels", "2"},
                 [](const AcquireRequest& r) { expectFailure(r, "--channels needs --thermal."); }},
        ReadCase{"LampWithoutCalibrate",
                 {"--lamp", "neon", "--list"},
                 [](const AcquireRequest& r) { expectFailure(r, "--lamp needs --calibrate."); }},
        ReadCase{"StandardOutputByItsNamesInEveryFormat",
                 {"--format", "jcamp", "--output", "/dev//stdout"},
                 [](const AcquireRequest& r) {
                     EXPECT_EQ(r.outcome, Outcome::Run);
                     EXPECT_TRUE(r.output.isEmpty());
                 }},
        ReadCase{"FileDescriptorOneIsStandardOutput",
                 {"--format", "single", "--output", "/dev/fd/1"},
                 [](const AcquireRequest& r) { EXPECT_TRUE(r.output.isEmpty()); }},
        ReadCase{"OtherDescriptorsAreFiles",
                 {"--output", "/dev/fd/2"},
                 [](const AcquireRequest& r) { EXPECT_EQ(r.output, "/dev/fd/2"); }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Each option an action would leave unused, with the value a user would give it.
const std::map<QString, QStringList> Given = {
    {"device", {"--device", "Detector 2"}},
    {"integration", {"--integration", "20"}},
    {"averaging", {"--averaging", "4"}},
    {"trigger", {"--trigger", "external"}},
    {"count", {"--count", "1"}},
    {"format", {"--format", "jcamp"}},
    {"output", {"--output", "b.jdx"}},
    {"calibration", {"--calibration", "c.ini"}},
    {"dark", {"--dark", "d.ref"}},
    {"white", {"--white", "w.ref"}},
    {"save-dark", {"--save-dark", "new-d.ref"}},
    {"save-white", {"--save-white", "new-w.ref"}},
    {"absorbance", {"--absorbance"}},
    {"smooth", {"--smooth", "5"}},
    {"resample", {"--resample", "0.5"}},
    {"interval", {"--interval", "10"}},
    {"thermal", {"--thermal"}},
    {"gain", {"--gain", "high"}},
    {"channels", {"--channels", "2"}},
    {"calibrate", {"--calibrate", "new-c.ini"}},
    {"from", {"--from", "lamp.txt"}},
    {"lamp", {"--lamp", "neon"}},
};

struct Unused {
    const char* acting;
    QStringList arguments;
    const char* reason;
    QStringList unused;
};

class UnusedOption : public testing::TestWithParam<Unused> {};

// An option the action would not use is refused naming both, in either order on the line.
TEST_P(UnusedOption, IsRefusedNamingTheActionItConflictsWith) {
    const Unused& c = GetParam();
    for (const QString& unused : c.unused) {
        const QString expected =
            "--" + unused + " cannot be used with --" + c.acting + ": " + c.reason;
        expectFailure(
            readAcquireCommandLine(QStringList{"halvane-acquire"} + c.arguments + Given.at(unused)),
            expected);
        expectFailure(
            readAcquireCommandLine(QStringList{"halvane-acquire"} + Given.at(unused) + c.arguments),
            expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, UnusedOption,
    testing::Values(
        Unused{"list",
               {"--list"},
               "it lists the camera server's devices and measures nothing.",
               {"device",    "integration", "averaging",   "trigger",  "count",
                "format",    "output",      "calibration", "dark",     "white",
                "save-dark", "save-white",  "absorbance",  "smooth",   "resample",
                "interval",  "thermal",     "gain",        "channels", "calibrate"}},
        Unused{"save-dark",
               {"--save-dark", "a.ref"},
               "it keeps the counts of one measurement as they are, in its own file.",
               {"save-white", "calibrate", "count", "interval", "format", "output", "calibration",
                "dark", "white", "absorbance", "smooth", "resample"}},
        Unused{"save-white",
               {"--save-white", "a.ref"},
               "it keeps the counts of one measurement, less --dark, in its own file.",
               {"calibrate", "count", "interval", "format", "output", "calibration", "white",
                "absorbance", "smooth", "resample"}},
        Unused{"calibrate",
               {"--calibrate", "a.ini"},
               "it finds the lamp's lines in the counts of one measurement, with no calibration "
               "to start from, and writes its own file.",
               {"count", "interval", "format", "output", "calibration", "absorbance", "smooth",
                "resample"}},
        Unused{"from",
               {"--calibrate", "a.ini", "--from", "a.txt"},
               "the lamp's counts come from the display file, not from a camera.",
               {"device", "integration", "averaging", "trigger", "dark", "white", "gain",
                "channels"}}),
    [](const testing::TestParamInfo<Unused>& info) {
        std::string name;
        for (const char c : std::string(info.param.acting))
            if (c != '-')
                name += c;
        return name;
    });

} // namespace
