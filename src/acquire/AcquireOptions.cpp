/*
 * Turns the acquisition program's argument list into an AcquireRequest. QCommandLineParser
 * declares every option. A parse error, a stray argument, --help or --version ends the work at
 * once with a Fail or Print outcome. Otherwise each option is checked and copied into the request.
 * Every broken rule throws Failure, which is caught in one place and becomes a Fail outcome whose
 * text names the program and points to --help. The order matters: combinations are refused before
 * any value is read, and rules that compare options run only after all of those options have been
 * copied into the request.
 */
#include "acquire/AcquireOptions.h"

#include "measurement/SetupChecks.h"
#include "processing/Resampling.h"
#include "processing/SpectrumTransforms.h"

#include <QCommandLineParser>
#include <QDir>

#include <cmath>
#include <limits>

namespace {

// Used as the prefix of every failure message, in the usage line of --help and in the --version
// text, so these do not depend on the name the executable was started under.
const QString Program = QStringLiteral("halvane-acquire");

// Set as the parser's application description, so --help prints it between the usage line and the
// option list.
const QString Description = QStringLiteral(
    "Takes spectra with a line-array spectrometer camera, without a window, and writes them as\n"
    "CSV, as JCAMP-DX or as the display and series files of the windowed programs.\n"
    "\n"
    "Examples:\n"
    "  halvane-acquire --list\n"
    "  halvane-acquire --integration 20 --averaging 4 --output spectrum.csv\n"
    "  halvane-acquire --integration 20 --format single --output spectrum.txt\n"
    "  halvane-acquire --integration 20 --save-dark dark.ref      (lamp off)\n"
    "  halvane-acquire --integration 20 --dark dark.ref --save-white white.ref\n"
    "  halvane-acquire --integration 20 --dark dark.ref --white white.ref --count 100 \\\n"
    "      --calibration calibration.ini --output series.csv\n"
    "  halvane-acquire --count 0 --format series --output run.txt    (until Ctrl+C)\n"
    "  halvane-acquire --dark dark.ref --white white.ref --absorbance --smooth 5 \\\n"
    "      --calibration calibration.ini --format jcamp --output sample.jdx\n"
    "  halvane-acquire --calibration calibration.ini --format jcamp --resample 0.5 \\\n"
    "      --output evenly.jdx                   (a value every 0.5 nm)\n"
    "  halvane-acquire --count 60 --interval 10 --output kinetics.csv   (one every 10 s)\n"
    "  halvane-acquire --thermal --gain high --integration 50\n"
    "  halvane-acquire --integration 10 --calibrate calibration.ini      (lamp in view)\n"
    "  halvane-acquire --calibrate calibration.ini --from lamp.txt\n"
    "  halvane-acquire --calibrate calibration.ini --lamp fluorescent --from cfl.txt\n"
    "\n"
    "Values are raw counts; with --dark, less the dark reference; with --white, percent of\n"
    "the white reference; with --absorbance, -log10 of its fraction; with --smooth, a moving\n"
    "average of those. CSV has a row per element: pixel,wavelength_nm,ch1,ch2 (and\n"
    "measurement, for several, and time_s, with --interval), '.' as decimal separator, an\n"
    "empty field where a value does not exist. Exit status: 0 done, 1 a camera or file\n"
    "failure, 2 a bad option or input file, 130 interrupted (the measurement in flight is\n"
    "written first).\n"
    "\n"
    "The camera-server module is the one HALVANE_CAMERA_SERVER names, else the simulated\n"
    "spectrometer installed with the program.");

// Thrown by every check below and caught only at the end of readAcquireCommandLine, so no Failure
// leaves this file. It does not derive from std::exception, so handlers for standard exceptions
// never catch it.
struct Failure {
    QString text;
};

// toLongLong refuses text that is not an integer or does not fit in 64 bits; the range is
// inclusive at both ends. For example, "--integration 0" with bounds 1 and 2147483647 gives
// "--integration 0 is not a whole number from 1 to 2147483647."
std::int64_t integerValue(const QString& option, const QString& text, std::int64_t lowest,
                          std::int64_t highest) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        throw Failure{QStringLiteral("--%1 %2 is not a whole number from %3 to %4.")
                          .arg(option, text)
                          .arg(lowest)
                          .arg(highest)};
    return value;
}

// The match is exact and case-sensitive, and the first entry that matches wins. Names are gathered
// only while the search goes on, so on a failure every name is listed in table order: "--trigger
// auto is none of internal, external, multiple."
template <class Value>
Value choice(const QString& option, const QString& text,
             std::initializer_list<std::pair<const char*, Value>> choices) {
    QStringList names;
    for (const auto& [name, value] : choices) {
        if (text == QLatin1String(name))
            return value;
        names << QString::fromLatin1(name);
    }
    throw Failure{QStringLiteral("--%1 %2 is none of %3.")
                      .arg(option, text, names.join(QStringLiteral(", ")))};
}

// Whole milliseconds from 1 ms to a day, which a timer takes.
std::int64_t intervalMs(const QString& text) {
    constexpr double Day = 86400;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The negated form also refuses NaN, because NaN fails both comparisons. Since the lowest
    // value, 0.001 s, rounds to 1 ms, the result is never 0, and the request relies on that
    // because it reads an intervalMs of 0 as "no interval". For example, "2.5" gives 2500.
    if (!ok || !(seconds >= 0.001 && seconds <= Day))
        throw Failure{QStringLiteral("--interval %1 is not a number of seconds from 0.001 to %2.")
                          .arg(text)
                          .arg(Day)};
    return std::llround(seconds * 1000);
}

// A step of the even grid: the calibration's wavelengths are uneven, and a reader that takes only
// XYDATA reads nothing of the XYPOINTS they make.
double resamplingStep(const QString& text) {
    bool ok = false;
    const double step = text.toDouble(&ok);
    // The same negated test as in intervalMs, so NaN is refused along with steps outside the
    // bounds.
    if (!ok || !isResamplingStep(step))
        throw Failure{QStringLiteral("--resample %1 is not a step in nm from %2 to %3.")
                          .arg(text)
                          .arg(MinResamplingStep)
                          .arg(MaxResamplingStep)};
    return step;
}

// The names of standard output: reopened, it would be a file of its own in every format, emptied
// where the shell appends to it.
bool namesStandardOutput(const QString& path) {
    // cleanPath folds "." segments and doubled slashes, so "/dev/./stdout" and "/dev//fd/1" also
    // count as standard output.
    const QString clean = QDir::cleanPath(path);
    return clean == QLatin1String("/dev/stdout") || clean == QLatin1String("/dev/fd/1") ||
           clean == QLatin1String("/proc/self/fd/1");
}

// An action that would leave another option unused: the user asked for something that would not
// happen.
struct Exclusion {
    // The option, without dashes, that selects an action; the row applies only when this option is
    // set.
    const char* acting;
    // Appended after the colon in the refusal message.
    const char* reason;
    // The options refused when the acting option is set.
    std::initializer_list<const char*> unused;
};

// Rows are checked in order, and only the first conflict found is reported. The list, save-dark
// and save-white rows together name every other action, so any two of list, save-dark, save-white
// and calibrate are refused here. That is why the action assignments further down never overwrite
// one another. save-white accepts --dark because it subtracts the dark reference, while save-dark
// refuses it.
const Exclusion Exclusions[] = {
    {"list",
     "it lists the camera server's devices and measures nothing.",
     {"device",      "integration", "averaging", "trigger",   "count",      "format",     "output",
      "calibration", "dark",        "white",     "save-dark", "save-white", "absorbance", "smooth",
      "resample",    "interval",    "thermal",   "gain",      "channels",   "calibrate"}},
    {"save-dark",
     "it keeps the counts of one measurement as they are, in its own file.",
     {"save-white", "calibrate", "count", "interval", "format", "output", "calibration", "dark",
      "white", "absorbance", "smooth", "resample"}},
    {"save-white",
     "it keeps the counts of one measurement, less --dark, in its own file.",
     {"calibrate", "count", "interval", "format", "output", "calibration", "white", "absorbance",
      "smooth", "resample"}},
    {"calibrate",
     "it finds the lamp's lines in the counts of one measurement, with no calibration to start "
     "from, and writes its own file.",
     {"count", "interval", "format", "output", "calibration", "absorbance", "smooth", "resample"}},
    {"from",
     "the lamp's counts come from the display file, not from a camera.",
     {"device", "integration", "averaging", "trigger", "dark", "white", "gain", "channels"}},
};

// For example, "--list --save-dark x" matches the list row first and gives "--save-dark cannot be
// used with --list: it lists the camera server's devices and measures nothing."
void refuseUnusedOptions(const QCommandLineParser& parser) {
    for (const Exclusion& exclusion : Exclusions) {
        if (!parser.isSet(QLatin1String(exclusion.acting)))
            continue;
        for (const char* unused : exclusion.unused)
            if (parser.isSet(QLatin1String(unused)))
                throw Failure{QStringLiteral("--%1 cannot be used with --%2: %3")
                                  .arg(QLatin1String(unused), QLatin1String(exclusion.acting),
                                       QLatin1String(exclusion.reason))};
    }
}

// Absorbance and smoothing change the values written: a display or series file holds what the
// windows show.
void checkValueOptions(const AcquireRequest& request) {
    // A smoothing of 1 is what the request holds when --smooth is not given. When both options are
    // set, the message names --absorbance.
    if (!request.absorbance && request.smoothing == 1)
        return;
    const QString option =
        request.absorbance ? QStringLiteral("--absorbance") : QStringLiteral("--smooth");
    if (request.format == AcquireRequest::Format::Single ||
        request.format == AcquireRequest::Format::Series)
        throw Failure{option + QStringLiteral(" is written as --format csv or jcamp; a display "
                                              "or series file holds what the windows show.")};
    // parser.value gives an empty string for an option that was not given, so an empty path here
    // means the option was absent.
    if (request.absorbance && (request.dark.isEmpty() || request.white.isEmpty()))
        throw Failure{QStringLiteral("--absorbance needs --dark and --white: it is of the "
                                     "fraction of the white reference's light that came through.")};
}

} // namespace

// Never lets an exception out. It returns a request with a Print outcome (help or version text), a
// Fail outcome with a message, or the outcome AcquireRequest starts with, all fields filled.
AcquireRequest readAcquireCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Without a value name the option becomes a flag. The copy it returns is what isSet and value
    // are later asked about.
    auto option = [&parser](const char* name, const char* text, const char* value = nullptr) {
        QCommandLineOption added(QString::fromLatin1(name), QString::fromLatin1(text),
                                 value ? QString::fromLatin1(value) : QString());
        parser.addOption(added);
        return added;
    };
    const auto list = option("list", "List the camera server's devices and exit.");
    const auto device = option("device", "Use the device <name> (default: the first).", "name");
    const auto integration =
        option("integration", "Integration time in milliseconds (default 1).", "ms");
    const auto averaging = option("averaging",
                                  "Scans averaged per measurement (default 1); averaging x "
                                  "elements at most 2^26 (32768 for 2048 elements).",
                                  "n");
    const auto trigger =
        option("trigger", "Trigger: internal (default), external or multiple.", "mode");
    const auto count = option("count", "Take <n> measurements (default 1); 0: until Ctrl+C.", "n");
    const auto format = option("format",
                               "csv (default), jcamp (a JCAMP-DX file of one measurement), single "
                               "(a display file) or series (a series file).",
                               "kind");
    const auto output = option("output",
                               "Write to <file> (default: standard output, which /dev/stdout "
                               "and /dev/fd/1 name too).",
                               "file");
    const auto calibration =
        option("calibration", "Give wavelengths in nm from this calibration file.", "file");
    const auto dark = option("dark", "Subtract the dark reference in <file>.", "file");
    const auto white = option("white", "Give percent of the white reference in <file>.", "file");
    const auto saveDark =
        option("save-dark", "Take one measurement and keep it as dark reference.", "file");
    const auto saveWhite =
        option("save-white", "Take one measurement and keep it as white reference.", "file");
    const auto absorbance =
        option("absorbance", "Give absorbance, -log10(percent / 100); needs --dark and --white.");
    const auto smooth = option("smooth",
                               "Smooth the values written with a centred moving average of <n> "
                               "points: 3, 5, 9, 15 or 25.",
                               "n");
    const auto resample = option("resample",
                                 "With --format jcamp and --calibration: write the values on an "
                                 "even grid, every multiple of <nm> (0.001 to 100) within each "
                                 "channel's wavelengths, linear between the calibration's "
                                 "wavelengths.",
                                 "nm");
    const auto interval = option("interval",
                                 "With --count: start the measurements every <s> seconds from "
                                 "the first (one whose time has passed at once, the next on time).",
                                 "s");
    const auto thermal = option("thermal", "The thermal build's detector: run codes, one layout.");
    const auto gain = option("gain", "Thermal detector gain: normal or high.", "level");
    const auto channels = option("channels", "Thermal detector channels: 1 (default) or 2.", "n");
    const auto calibrate =
        option("calibrate", "Find the lamp's lines and write the calibration to <file>.", "file");
    const auto from = option(
        "from", "With --calibrate: the lamp from a display file (averages, pixels).", "file");
    const auto lamp = option("lamp",
                             "With --calibrate: the lamp in view, hg-ar (a mercury-argon pen "
                             "lamp, default), fluorescent (a compact fluorescent or tube lamp) "
                             "or neon (a neon glow lamp).",
                             "kind");

    AcquireRequest request;
    // Fields set before the failure stay in the returned copy; callers should look only at the
    // outcome and the text. Example text: "halvane-acquire: --gain needs --thermal. Try
    // 'halvane-acquire --help'."
    const auto fail = [&request](const QString& text) {
        request.outcome = AcquireRequest::Outcome::Fail;
        request.text = QStringLiteral("%1: %2 Try '%1 --help'.").arg(Program, text);
        return request;
    };
    // parse, unlike process, neither prints nor exits, so unknown options and missing values come
    // back here as errorText.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().front()));
    if (parser.isSet(help)) {
        request.outcome = AcquireRequest::Outcome::Print;
        QString text = parser.helpText();
        // Replaces the first line of Qt's help text, the usage line, so that it shows the fixed
        // program name.
        text.replace(0, text.indexOf('\n'), QStringLiteral("Usage: %1 [options]").arg(Program));
        request.text = text;
        return request;
    }
    if (parser.isSet(version)) {
        request.outcome = AcquireRequest::Outcome::Print;
        request.text = Program + QStringLiteral(" ") + QStringLiteral(HALVANE_VERSION) + "\n";
        return request;
    }
    try {
        constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
        // Checked before the exclusion table, so "--from x" alone is reported as needing
        // --calibrate rather than as clashing with some other option.
        for (const QCommandLineOption& needing : {from, lamp})
            if (parser.isSet(needing) && !parser.isSet(calibrate))
                throw Failure{
                    QStringLiteral("--%1 needs --calibrate.").arg(needing.names().front())};
        refuseUnusedOptions(parser);
        if (parser.isSet(list))
            request.action = AcquireRequest::Action::List;
        if (parser.isSet(saveDark)) {
            request.action = AcquireRequest::Action::SaveDark;
            request.referenceOutput = parser.value(saveDark);
        }
        if (parser.isSet(saveWhite)) {
            request.action = AcquireRequest::Action::SaveWhite;
            request.referenceOutput = parser.value(saveWhite);
        }
        if (parser.isSet(calibrate)) {
            request.action = AcquireRequest::Action::Calibrate;
            request.referenceOutput = parser.value(calibrate);
        }
        if (parser.isSet(from))
            request.from = parser.value(from);
        if (parser.isSet(lamp)) {
            request.lamp = choice<LampKind>("lamp", parser.value(lamp),
                                            {{"hg-ar", LampKind::MercuryArgon},
                                             {"fluorescent", LampKind::Fluorescent},
                                             {"neon", LampKind::Neon}});
        }
        // Left empty when --device is not given, which the help text describes as "the first"
        // device.
        request.device = parser.value(device).toStdWString();
        if (parser.isSet(integration))
            request.integration = static_cast<std::int32_t>(
                integerValue("integration", parser.value(integration), 1, Int32Max));
        // The setup dialog's bound for the fewest elements; the device's own is checked once
        // its elements are known, before any measurement.
        if (parser.isSet(averaging))
            request.averaging = static_cast<std::int32_t>(
                integerValue("averaging", parser.value(averaging), 1, AveragingLimit(1, 1) - 1));
        if (parser.isSet(trigger))
            request.triggerMode =
                choice<std::int32_t>("trigger", parser.value(trigger),
                                     {{"internal", 1}, {"external", 3}, {"multiple", 4}});
        // A count of 0 means run until interrupted. The rules after checkValueOptions compare this
        // value against the format and the interval.
        if (parser.isSet(count))
            request.count = integerValue("count", parser.value(count), 0,
                                         std::numeric_limits<std::int64_t>::max());
        if (parser.isSet(format))
            request.format =
                choice<AcquireRequest::Format>("format", parser.value(format),
                                               {{"csv", AcquireRequest::Format::Csv},
                                                {"jcamp", AcquireRequest::Format::Jcamp},
                                                {"single", AcquireRequest::Format::Single},
                                                {"series", AcquireRequest::Format::Series}});
        // A name of standard output leaves output empty, exactly as if --output were not given, so
        // nothing reopens that stream as a file.
        if (!namesStandardOutput(parser.value(output)))
            request.output = parser.value(output);
        request.calibration = parser.value(calibration);
        request.dark = parser.value(dark);
        request.white = parser.value(white);
        // Read before --channels and --gain, because both checks below look at request.kind.
        if (parser.isSet(thermal))
            request.kind = BuildKind::Thermal;
        if (parser.isSet(channels)) {
            if (request.kind != BuildKind::Thermal)
                throw Failure{QStringLiteral("--channels needs --thermal.")};
            request.twoChannels =
                choice<bool>("channels", parser.value(channels), {{"1", false}, {"2", true}});
        }
        if (parser.isSet(gain)) {
            if (request.kind != BuildKind::Thermal)
                throw Failure{QStringLiteral("--gain needs --thermal.")};
            // The two words map to codes stored in gainCode as they are.
            request.gainCode =
                choice<std::int32_t>("gain", parser.value(gain), {{"normal", 65}, {"high", 64}});
        }
        if (parser.isSet(smooth)) {
            const QString text = parser.value(smooth);
            bool ok = false;
            const long long n = text.toLongLong(&ok);
            // isOfferedSmoothing decides which values are accepted; the message lists the values
            // the help text offers.
            if (!ok || !isOfferedSmoothing(n))
                throw Failure{QStringLiteral("--smooth %1 is none of 3, 5, 9, 15, 25.").arg(text)};
            request.smoothing = static_cast<std::int32_t>(n);
        }
        request.absorbance = parser.isSet(absorbance);
        if (parser.isSet(resample)) {
            // The step is parsed first, so a malformed step is reported before the format and
            // calibration rules. Both of those fields were already read above, so the checks see
            // the values the user gave.
            request.resamplingStep = resamplingStep(parser.value(resample));
            if (request.format != AcquireRequest::Format::Jcamp)
                throw Failure{QStringLiteral("--resample is of a JCAMP-DX file's values; it "
                                             "needs --format jcamp.")};
            if (request.calibration.isEmpty())
                throw Failure{QStringLiteral("--resample moves the values from the "
                                             "calibration's wavelengths onto an even grid; it "
                                             "needs --calibration.")};
        }
        if (parser.isSet(interval))
            request.intervalMs = intervalMs(parser.value(interval));
        // Runs only now, once format, absorbance, smoothing, dark and white are all in the
        // request.
        checkValueOptions(request);
        if (request.format == AcquireRequest::Format::Single && request.count != 1)
            throw Failure{QStringLiteral("--count %1: a display file holds one measurement; "
                                         "several go to --format csv or series.")
                              .arg(request.count)};
        if (request.format == AcquireRequest::Format::Jcamp && request.count != 1)
            throw Failure{QStringLiteral("--count %1: a JCAMP-DX file holds one measurement; "
                                         "several go to --format csv or series.")
                              .arg(request.count)};
        // A nonzero intervalMs means --interval was given. A count of 0 passes this check, since
        // an unbounded run can be timed.
        if (request.intervalMs && request.count == 1)
            throw Failure{QStringLiteral("--interval is the time between the starts of "
                                         "measurements; it needs --count other than 1.")};
        // A count of 0, meaning unbounded, passes this check, so a series written until
        // interruption is not limited here.
        if (request.format == AcquireRequest::Format::Series && request.count > MaxSeriesBlocks)
            throw Failure{QStringLiteral("--count %1: a series file holds at most %2 blocks.")
                              .arg(request.count)
                              .arg(MaxSeriesBlocks)};
    } catch (const Failure& failure) {
        return fail(failure.text);
    }
    return request;
}
