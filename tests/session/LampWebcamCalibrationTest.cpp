#include "processing/WavelengthCalibration.h"
#include "session/LampCalibration.h"
#include "support/SyntheticLamp.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

struct WebcamLamp {
    const char* name;
    LampKind kind;
    const std::vector<Line>* lines;
    double middleNm; // the wavelength the middle column sees
    // Lines up to this wide at half maximum, in nm, always calibrate: a fluorescent lamp's six
    // lines left apart at 5 nm may leave the fit too uncertain, a neon lamp's blend beyond 1.8 nm.
    double resolvedNm;
};

const WebcamLamp Fluorescent{"Fluorescent", LampKind::Fluorescent, &FluorescentLamp, 550, 3.5};
const WebcamLamp Neon{"Neon", LampKind::Neon, &NeonLamp, 660, 1.75};

struct Frame {
    int columns;
    bool falling;
};

using Row = std::tuple<WebcamLamp, double, double, Frame>;

std::string rowName(const testing::TestParamInfo<Row>& info) {
    const auto& [lamp, pixelsPerNm, width, frame] = info.param;
    std::string w = std::to_string(width);
    w = w.substr(0, w.find('.') + 2);
    std::replace(w.begin(), w.end(), '.', 'p');
    return std::string(lamp.name) + std::to_string(int(pixelsPerNm)) + "PxPerNmWidth" + w + "Px" +
           std::to_string(frame.columns) + (frame.falling ? "Falling" : "Rising");
}

// The pixels of the outermost lines a calibration rests on, from its report.
std::array<double, 2> calibratedPixels(const QString& report) {
    static const QRegularExpression range(R"(calibrated between its lines at [0-9.]+ nm \(pixel )"
                                          R"(([0-9.]+)\) and [0-9.]+ nm \(pixel ([0-9.]+)\))");
    const auto found = range.match(report);
    if (!found.hasMatch())
        return {0, -1};
    const double a = found.captured(1).toDouble(), b = found.captured(2).toDouble();
    return {std::min(a, b), std::max(a, b)};
}

// The largest difference from the truth, through the program's own wavelength table, at every
// pixel between the outermost lines.
double largestError(const CalibrationCoefficients& written, const Calibration& truth, int columns,
                    std::array<double, 2> between) {
    WavelengthTables tables;
    bool single = true;
    ComputeWavelengths(written.ch1, written.ch2, columns, BuildKind::Thermal, single, tables);
    double largest = 0;
    for (int p = int(std::ceil(between[0])); p <= int(std::floor(between[1])); ++p)
        largest = std::max(largest, std::fabs(tables.Ch1Wavelengths[std::size_t(p)] - truth(p)));
    return largest;
}

class WebcamLampCalibration : public testing::TestWithParam<Row> {
protected:
    // The worst error of each lamp over its rows.
    static std::map<std::string, double>& worst() {
        static std::map<std::string, double> figures;
        return figures;
    }
    static void TearDownTestSuite() {
        for (const auto& [lamp, error] : worst())
            std::printf("%s: worst error %.3f nm between the outermost lines\n", lamp.c_str(),
                        error);
    }
};

// Every frame, dispersion and line width of a webcam; the channel reaches far beyond the lamp's
// lines at 1 pixel per nm. Lines narrow enough to tell apart calibrate within 0.3 nm of the truth
// between the outermost lines the calibration rests on; wider ones do so or are refused with the
// reason on one line.
TEST_P(WebcamLampCalibration, WithinThreeTenthsOfANanometreBetweenItsOutermostLinesOrSaysWhyNot) {
    const auto& [lamp, pixelsPerNm, width, frame] = GetParam();
    const WebcamView view{frame.columns, pixelsPerNm, lamp.middleNm, frame.falling};
    const Synthetic s = webcamSpectrum(view, *lamp.lines, width, 3);
    const LampCalibration calibration =
        CalibrateFromLamp({s.counts}, webcamSaturation(), false, lamp.kind);
    if (!calibration.coefficients) {
        std::printf("refused: %s\n", qPrintable(calibration.failure));
        EXPECT_GT(width / pixelsPerNm, lamp.resolvedNm) << calibration.failure.toStdString();
        EXPECT_TRUE(calibration.failure.startsWith("channel 1: ") &&
                    calibration.failure.endsWith('.') && !calibration.failure.contains('\n'))
            << calibration.failure.toStdString();
        return;
    }
    const auto between = calibratedPixels(calibration.report);
    ASSERT_LT(between[0], between[1]) << calibration.report.toStdString();
    const double error =
        largestError(*calibration.coefficients, s.wavelength, view.columns, between);
    std::printf("largest error %.3f nm over pixels %.1f to %.1f\n", error, between[0], between[1]);
    worst()[lamp.name] = std::max(worst()[lamp.name], error);
    EXPECT_LE(error, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Webcams, WebcamLampCalibration,
                         testing::Combine(testing::Values(Fluorescent, Neon),
                                          testing::Values(1.0, 2.0, 3.0),
                                          testing::Values(2.0, 3.5, 5.0),
                                          testing::Values(Frame{640, false}, Frame{640, true},
                                                          Frame{1280, false}, Frame{1280, true})),
                         rowName);

struct MessageCase {
    const char* name;
    Synthetic spectrum;
    LampKind lamp;
    QString reason; // the one line that says why, a regular expression
};

// A refusal names the chosen lamp and its limits.
TEST(WebcamLampRefusal, SaysWhyInTheChosenLampsTerms) {
    const WebcamView coarse{640, 1, 660, false};
    const WebcamView fine{640, 3, 550, false};
    std::vector<Line> crowded = FluorescentLamp;
    for (int k = 0; k < 40; ++k)
        crowded.push_back({401.5 + 5.5 * k, 0.3});
    const std::vector<MessageCase> cases{
        {"neon lines 3.5 nm wide", webcamSpectrum(coarse, NeonLamp, 3.5, 3), LampKind::Neon,
         R"(channel 1: the best match of the lamp's lines \(\d+ lines\) finds them \d\.\d{3} nm )"
         R"(wide at half maximum; a neon lamp's lines blend when wider than 1\.8 nm\. Spread the )"
         R"(spectrum over more pixels or narrow the slit\.)"},
        {"a fluorescent lamp among many other peaks", webcamSpectrum(fine, crowded, 2, 3),
         LampKind::Fluorescent,
         R"(channel 1: only \d+ of the \d+ peaks found are the lamp's lines; a fluorescent )"
         R"(lamp's are at least a third\.)"},
    };
    for (const MessageCase& c : cases) {
        const LampCalibration calibration =
            CalibrateFromLamp({c.spectrum.counts}, webcamSaturation(), false, c.lamp);
        EXPECT_FALSE(calibration.coefficients) << c.name;
        const QRegularExpression reason(QRegularExpression::anchoredPattern(c.reason));
        EXPECT_TRUE(reason.match(calibration.failure).hasMatch())
            << c.name << ": " << calibration.failure.toStdString();
    }
}

// One lamp's spectrum is no calibration from another's lines, and peaks that are no lamp's are
// none from any: the looser checks of a camera's lamps still tell them apart.
TEST(WebcamLampRefusal, AnotherLampsSpectrumOrRandomPeaksAreRefused) {
    const WebcamView view{1280, 2, 600, false};
    const std::vector<std::tuple<const char*, std::vector<double>, LampKind>> cases{
        {"neon as fluorescent", webcamSpectrum(view, NeonLamp, 2, 3).counts, LampKind::Fluorescent},
        {"fluorescent as neon", webcamSpectrum(view, FluorescentLamp, 2, 3).counts, LampKind::Neon},
        {"fluorescent as mercury-argon", webcamSpectrum(view, FluorescentLamp, 2, 3).counts,
         LampKind::MercuryArgon},
    };
    for (const auto& [name, counts, lamp] : cases)
        EXPECT_FALSE(CalibrateFromLamp({counts}, webcamSaturation(), false, lamp).coefficients)
            << name;
    for (LampKind lamp : {LampKind::Fluorescent, LampKind::Neon})
        for (int count : {20, 40, 60})
            for (unsigned seed : {1u, 2u}) {
                const LampCalibration calibration =
                    CalibrateFromLamp({randomPeaks(1280, count, seed)}, 65535, false, lamp);
                EXPECT_FALSE(calibration.coefficients)
                    << LampOf(lamp).name << ", " << count << " peaks, seed " << seed << ":\n"
                    << calibration.report.toStdString();
            }
}

// A camera's calibration says where it holds; the pen lamp's holds over the whole channel.
TEST(WebcamLampReport, SaysBetweenWhichLinesTheCalibrationHolds) {
    const Synthetic cfl = webcamSpectrum({1280, 1, 550, false}, FluorescentLamp, 2, 3);
    const LampCalibration camera =
        CalibrateFromLamp({cfl.counts}, webcamSaturation(), false, LampKind::Fluorescent);
    ASSERT_TRUE(camera.coefficients) << camera.failure.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(channel 1: calibrated between its lines at 404\.656 nm )"
                                   R"(\(pixel \d+\.\d\) and 650\.800 nm \(pixel \d+\.\d\); )"
                                   R"(beyond them the wavelengths are extrapolated\n)")
                    .match(camera.report)
                    .hasMatch())
        << camera.report.toStdString();
    EXPECT_TRUE(camera.report.contains("channel 1: 611.600 nm at pixel "));
    const Synthetic pen = spectrum(2048, rising(2048), Lamp, 30000, 60);
    const LampCalibration spectrometer = CalibrateFromLamp({pen.counts}, 65535);
    ASSERT_TRUE(spectrometer.coefficients);
    EXPECT_FALSE(spectrometer.report.contains("extrapolated"));
}

} // namespace
