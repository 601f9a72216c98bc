/*
 * Tests CalibrateFromLamp, which takes one count vector per channel and a saturation level and
 * returns a LampCalibration: coefficients on success, otherwise a one-line failure, plus a report,
 * per-line results and per-channel RMS residuals. Spectra come from the support header's synthetic
 * lamp. Tests of success check that the report and the numeric fields agree. Tests of refusal
 * match the exact wording the user reads. The last tests cover displayFileSaturation, which looks
 * for a clipped flat top in a file's channels, and deviceSaturation, which gives a converter's
 * full scale.
 */
#include "session/LampCalibration.h"
#include "support/SyntheticLamp.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// With a single channel given, the second channel's cubic must equal the first's, and the report
// still speaks of channel 1 alone.
TEST(CalibrateFromLamp, OneChannelRepeatsItsCubicAsChannelTwo) {
    const Synthetic s = spectrum(2048, rising(2048), Lamp, 30000, 60);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    ASSERT_TRUE(calibration.coefficients) << calibration.failure.toStdString();
    EXPECT_EQ(calibration.coefficients->ch1, calibration.coefficients->ch2);
    EXPECT_TRUE(calibration.report.contains("channel 1: 546.074 nm at pixel "));
    EXPECT_TRUE(calibration.report.contains("lines used, RMS residual"));
}

// Scripts take the lines and residuals as numbers: the same the report prints, channel by
// channel.
TEST(CalibrateFromLamp, LinesAndRmsAreTheNumbersOfTheReport) {
    const Synthetic lamp = spectrum(1024, rising(1024), Lamp, 30000, 60);
    const LampCalibration calibration = CalibrateFromLamp({lamp.counts, lamp.counts}, 65535);
    ASSERT_TRUE(calibration.coefficients) << calibration.failure.toStdString();
    QString report;
    std::size_t counted[2] = {0, 0};
    // Lines are tallied per channel so each summary's line count can be checked. The ASSERT_LT
    // keeps the tally index inside the two-element array.
    for (const LampCalibration::Line& line : calibration.lines) {
        ASSERT_LT(line.channel, 2U);
        ++counted[line.channel];
        // The line format: wavelength and pixel to three decimals, residual to four, one report
        // line per matched lamp line.
        EXPECT_TRUE(calibration.report.contains(QString("channel %1: %2 nm at pixel %3, residual "
                                                        "%4 nm\n")
                                                    .arg(line.channel + 1)
                                                    .arg(line.wavelength, 0, 'f', 3)
                                                    .arg(line.pixel, 0, 'f', 3)
                                                    .arg(line.residual, 0, 'f', 4)));
    }
    // One RMS entry per channel given, here two, printed to four decimals in each channel's
    // summary.
    ASSERT_EQ(calibration.rms.size(), 2U);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(calibration.report.contains(QString("channel %1: %2 lines used, RMS residual "
                                                        "%3 nm;")
                                                    .arg(c + 1)
                                                    .arg(counted[c])
                                                    .arg(calibration.rms[c], 0, 'f', 4)))
            << c;
}

// A calibration no cubic follows (a ripple of 0.25 nm along the channel) leaves residuals the
// fit cannot take: it is refused, not written.
TEST(CalibrateFromLamp, ResidualAboveATenthOfANanometreIsRefused) {
    const Calibration cubic = rising(2048);
    // The ripple's period is 2π·40 ≈ 251 pixels, about 8 periods over 2048 pixels. A cubic cannot
    // follow that, so nearly its whole RMS of 0.25/√2 ≈ 0.18 nm stays in the residuals, above the
    // 0.1 nm limit.
    const Synthetic s = spectrum(
        2048, [cubic](double p) { return cubic(p) + 0.25 * std::sin(p / 40.0); }, Lamp, 30000, 0);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_TRUE(calibration.failure.startsWith("channel 1: the fit's RMS residual is "))
        << calibration.failure.toStdString();
    EXPECT_TRUE(calibration.failure.endsWith(" nm, more than 0.1 nm."));
}

// The strong lines clipped and too few weak ones left: the message says how many are
// saturated, so the user knows to shorten the exposure.
TEST(CalibrateFromLamp, TooFewLinesBesideSaturatedOnesAsksForAShorterExposure) {
    // Raising the fourth argument from 30000 to 600000 drives the strong lines past the 65535
    // saturation passed in. The matchable lines left number fewer than the 6 the message requires.
    const Synthetic s = spectrum(2048, rising(2048), Lamp, 600000, 60);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_TRUE(calibration.failure.startsWith(
        "channel 1: too few lamp lines could be matched; 6 are needed. "))
        << calibration.failure.toStdString();
    EXPECT_TRUE(calibration.failure.endsWith(
        " lines found are saturated; measure with a shorter integration time."))
        << calibration.failure.toStdString();
}

TEST(CalibrateFromLamp, SecondChannelThatFailsSaysWhichChannel) {
    const Synthetic lamp = spectrum(1024, rising(1024), Lamp, 30000, 60);
    // An empty line list gives channel 2 no peaks. Channel 1 would calibrate alone, so the failure
    // must name the channel that failed.
    const Synthetic dark = spectrum(1024, rising(1024), {}, 0, 60);
    const LampCalibration calibration = CalibrateFromLamp({lamp.counts, dark.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_EQ(calibration.failure, "channel 2: no lamp lines found (is the lamp on?).");
}

struct RefusalCase {
    const char* name;
    Synthetic lamp;
    // Matched against the whole failure text, so any extra sentence fails the case.
    QString reason; // the one line that says why, a regular expression
};

// Each reason a lamp's spectrum gives no calibration, in the words the user reads.
TEST(CalibrateFromLamp, SaysWhyWhatIsNoCalibrationIsRefused) {
    // Thirty weak extra lines from 372.5 to 967 nm, 20.5 nm apart. They outnumber the lamp's
    // lines, so fewer than half the peaks found match.
    std::vector<Line> crowded = Lamp;
    for (int k = 0; k < 30; ++k)
        crowded.push_back({372.5 + 20.5 * k, 0.3});
    // Only Lamp's first seven lines. That is 7 of the 20 lamp lines inside the channel, below the
    // half the message asks for.
    const std::vector<Line> mercury(Lamp.begin(), Lamp.begin() + 7);
    // Decimals in the patterns are left open only where rounding can vary. For example, the
    // 150–1150 nm channel's ends may print as 149.9xx or 150.0xx; either lies over 100 nm beyond
    // the lamp lines at 365 and 922 nm.
    const std::vector<RefusalCase> cases{
        {"among as many other peaks", spectrum(2048, rising(2048), crowded, 30000, 60),
         R"(channel 1: only 19 of the 51 peaks found are the lamp's lines; a mercury-argon )"
         R"(lamp's are at least half\.)"},
        {"mercury lines only", spectrum(2048, rising(2048), mercury, 30000, 60),
         R"(channel 1: the best match of the lamp's lines \(7 lines\) finds only 7 of the 20 )"
         R"(lamp lines between 349\.\d{3} nm and 999\.\d{3} nm; a mercury-argon lamp shows )"
         R"(at least half\.)"},
        {"a channel from 150 to 1150 nm", spectrum(2048, rising(2048, 150, 1000), Lamp, 30000, 60),
         R"(channel 1: the best match of the lamp's lines \(20 lines\) gives the channel )"
         R"((149\.9|150\.0)\d\d nm to (1149\.9|1150\.0)\d\d nm, more than 100 nm beyond )"
         R"(the lamp's lines )"
         R"(\(365\.015 nm to 922\.450 nm\)\.)"},
        {"a prism's dispersion",
         spectrum(
             2048,
             [](double p) {
                 // The dispersion is 650·(0.3 + 1.4x)/2047 nm per pixel. That is about 0.095 at x
                 // = 0 and 0.54 at x = 1, a change by a factor near 5.7, far past 1.5.
                 const double x = p / 2047;
                 return 350 + 650 * (0.3 * x + 0.7 * x * x);
             },
             Lamp, 30000, 60),
         R"(channel 1: the best match of the lamp's lines \(\d+ lines\) gives a dispersion )"
         R"(from 0\.09\d* to 0\.5\d* nm per pixel along the channel; no grating's changes by )"
         R"(more than a factor 1\.5\.)"},
        // The standard build's channel 1 alone: its cubic runs on 100 nm past its last line.
        {"mercury's end of a detector", spectrum(1024, rising(2048), Lamp, 30000, 60),
         R"(channel 1: the lines leave its wavelengths uncertain by up to 0\.0\d\d nm \(one )"
         R"(standard error\), more than 0\.02 nm\.)"},
        {"lines narrower than a pixel", spectrum(512, rising(512), Lamp, 30000, 60),
         R"(channel 1: the fit's RMS residual is 0\.1\d\d nm, more than 0\.1 nm\.)"},
    };
    for (const RefusalCase& c : cases) {
        const LampCalibration calibration = CalibrateFromLamp({c.lamp.counts}, 65535);
        EXPECT_FALSE(calibration.coefficients) << c.name;
        // anchoredPattern requires the regular expression to cover the whole failure, not a part
        // of it.
        const QRegularExpression reason(QRegularExpression::anchoredPattern(c.reason));
        EXPECT_TRUE(reason.match(calibration.failure).hasMatch())
            << c.name << ": " << calibration.failure.toStdString();
        // A refused calibration leaves no report to show.
        EXPECT_TRUE(calibration.report.isEmpty()) << c.name;
    }
}

// Peaks that are no lamp's, 20 to 100 of them: never a calibration, and one line that says why.
TEST(CalibrateFromLamp, RandomPeaksAreNoLamp) {
    // 5 peak counts × 2 detector widths × 2 seeds give 20 spectra, each of which must be refused.
    for (int count : {20, 40, 60, 80, 100})
        for (int pixels : {1024, 3648})
            for (unsigned seed : {1u, 2u}) {
                const LampCalibration calibration =
                    CalibrateFromLamp({randomPeaks(pixels, count, seed)}, 65535);
                EXPECT_FALSE(calibration.coefficients)
                    << count << " peaks on " << pixels << " pixels, seed " << seed << ":\n"
                    << calibration.report.toStdString();
                // However the match fails, the reason is a single line naming channel 1.
                EXPECT_TRUE(calibration.failure.startsWith("channel 1: ") &&
                            !calibration.failure.contains('\n'))
                    << calibration.failure.toStdString();
            }
}

// A dark spectrum, the dark level with its noise, has peaks enough, but the lamp is off: said as
// where no peak stands out at all, in the window's dialog as on the command line.
TEST(CalibrateFromLamp, DarkSpectrumIsNoLampLight) {
    // The fixed seed makes the noise repeat on every run. Rounding gives whole counts, as a
    // detector reports.
    std::mt19937_64 bits(3);
    std::normal_distribution<double> noise(1000, 8);
    std::vector<double> dark(2048);
    for (double& value : dark)
        value = std::round(noise(bits));
    // Noise alone yields the same words as a channel with no lines, so the user is told to check
    // the lamp.
    EXPECT_EQ(CalibrateFromLamp({dark}, 65535).failure,
              "channel 1: no lamp lines found (is the lamp on?).");
}

struct SaturationCase {
    const char* name;
    std::vector<std::vector<double>> channels;
    double saturation;
};

// The expected result wherever no clipped flat top is found.
constexpr double NotClipped = std::numeric_limits<double>::infinity();

// Only neighbours at the highest value of the whole file are a clipped line's flat top.
TEST(DisplayFileSaturation, IsTheFlatTopOfTheHighestValue) {
    // Two equal neighbours at the file's highest value make a flat top. Equal values apart, a flat
    // below a higher peak elsewhere, and maxima at the end of one channel and the start of the
    // next do not; an empty channel has none.
    const std::vector<SaturationCase> cases{
        {"flat top in channel 1", {{1000, 52000, 52000, 1000}}, 52000},
        {"flat top in channel 2", {{1000, 2000, 1000}, {1000, 4000, 4000, 1000}}, 4000},
        {"highest values apart", {{1000, 52000, 1000, 52000}}, NotClipped},
        {"flat below the highest", {{3000, 3000, 1000}, {1000, 5000, 1000}}, NotClipped},
        {"highest at the ends of two channels", {{1000, 7000}, {7000, 1000}}, NotClipped},
        {"no values", {{}}, NotClipped},
    };
    for (const SaturationCase& c : cases)
        EXPECT_EQ(displayFileSaturation(c.channels), c.saturation) << c.name;
}

TEST(DisplayFileSaturation, FindsWhereALampSpectrumWasClipped) {
    // Clipped at 40000, below the 65535 used elsewhere. The flat tops of the strongest lines must
    // report that value, not the highest code.
    const Synthetic clipped = spectrum(2048, rising(2048), Lamp, 600000, 60, 40000);
    EXPECT_EQ(displayFileSaturation({clipped.counts}), 40000);
    const Synthetic below = spectrum(2048, rising(2048), Lamp, 30000, 60);
    EXPECT_EQ(displayFileSaturation({below.counts}), NotClipped);
}

// Averaged counts reach at most the converter's largest code.
TEST(DeviceSaturation, IsTheConvertersFullScale) {
    // Full scale is 2^bits − 1: 12 bits give 4095, 16 bits give 65535.
    const std::vector<std::pair<std::int32_t, double>> cases{{12, 4095}, {14, 16383}, {16, 65535}};
    for (const auto& [resolution, fullScale] : cases)
        EXPECT_EQ(deviceSaturation(resolution), fullScale) << resolution << " bits";
}

} // namespace
