#include "session/LampCalibration.h"

#include "files/WholeFile.h"
#include "processing/NoiseLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

QString nm(double value) {
    return QString::number(value, 'f', 3) + " nm";
}

// A share of the lamp's lines or peaks in words.
QString shareText(double share) {
    if (share == 0.5)
        return QStringLiteral("half");
    if (share == 0.75)
        return QStringLiteral("three quarters");
    if (share == 1.0 / 3)
        return QStringLiteral("a third");
    return QString::number(100 * share, 'g', 3) + " %";
}

// Why a channel's lines give no calibration, in the words the user reads.
QString flawOf(const LampMatch& match, const LampTable& lamp) {
    if (match.flaw == FitFlaw::TooFewLines || !match.flawed)
        return QString("too few lamp lines could be matched; %1 are needed.")
            .arg(MinimumMatchedLines);
    const ChannelFit& fit = *match.flawed;
    const QString matched =
        QString("the best match of the lamp's lines (%1 lines) ").arg(fit.lines.size());
    const QString along = lamp.spansTheChannel ? QStringLiteral("along the channel")
                                               : QStringLiteral("between its outermost lines");
    const auto [shortest, longest] = std::minmax_element(lamp.lines.begin(), lamp.lines.end());
    const std::array<double, 2> ends{EvaluateCubic(fit.coefficients, fit.range[0]),
                                     EvaluateCubic(fit.coefficients, fit.range[1])};
    switch (match.flaw) {
    case FitFlaw::NotSteady:
        return matched + "gives wavelengths that do not rise, or fall, steadily " + along + ".";
    case FitFlaw::OutOfOrder:
        return matched + "does not follow the lines' order along the pixels.";
    case FitFlaw::OutsideLamp:
        return matched + QString("gives the channel %1 to %2, more than %3 nm beyond the lamp's "
                                 "lines (%4 to %5).")
                             .arg(nm(ends[0]), nm(ends[1]))
                             .arg(LampRangeMarginNm)
                             .arg(nm(*shortest), nm(*longest));
    case FitFlaw::UnlikeAGrating: {
        const auto range = DispersionRange(fit.coefficients, fit.range);
        return matched + QString("gives a dispersion from %1 to %2 nm per pixel %3; no grating's "
                                 "changes by more than a factor %4.")
                             .arg(range[0], 0, 'g', 4)
                             .arg(range[1], 0, 'g', 4)
                             .arg(along)
                             .arg(MaximumDispersionRatio);
    }
    case FitFlaw::Unresolved:
        return matched + QString("finds them %1 wide at half maximum; a %2 lamp's lines blend "
                                 "when wider than %3 nm. Spread the spectrum over more pixels or "
                                 "narrow the slit.")
                             .arg(nm(fit.lineWidth))
                             .arg(lamp.name)
                             .arg(lamp.widestLineNm);
    case FitFlaw::FewOfThePeaks:
        return QString("only %1 of the %2 peaks found are the lamp's lines; a %3 lamp's are at "
                       "least %4.")
            .arg(fit.lines.size())
            .arg(match.peaks)
            .arg(lamp.name, shareText(lamp.leastPeakShare));
    case FitFlaw::FewOfTheLines:
        return matched + QString("finds only %1 of the %2 lamp lines between %3 and %4; a %5 "
                                 "lamp shows at least %6.")
                             .arg(fit.lines.size())
                             .arg(fit.lines.size() + fit.unmatched.size())
                             .arg(nm(std::min(ends[0], ends[1])), nm(std::max(ends[0], ends[1])),
                                  lamp.name, shareText(lamp.leastLineShare));
    case FitFlaw::None:
    case FitFlaw::TooFewLines:
        break;
    }
    return {};
}

QString refusal(const LampMatch& match, const std::vector<LampPeak>& peaks, const LampTable& lamp) {
    QString failure = flawOf(match, lamp);
    // Clipped lines are left out of the match; a shorter exposure brings them back.
    const auto saturated =
        std::count_if(peaks.begin(), peaks.end(), [](const LampPeak& p) { return p.saturated; });
    if (saturated > 0)
        failure += QString(" %1 of the %2 lines found are saturated; measure with a shorter "
                           "integration time.")
                       .arg(saturated)
                       .arg(peaks.size());
    return failure;
}

// Where a camera's calibration holds: between the outermost lines it rests on.
QString calibratedRange(const QString& channel, const ChannelFit& fit) {
    const auto [first, last] = std::minmax_element(
        fit.lines.begin(), fit.lines.end(),
        [](const MatchedLine& a, const MatchedLine& b) { return a.centre < b.centre; });
    return QString("%1: calibrated between its lines at %2 (pixel %3) and %4 (pixel %5); beyond "
                   "them the wavelengths are extrapolated\n")
        .arg(channel, nm(first->wavelength))
        .arg(first->centre, 0, 'f', 1)
        .arg(nm(last->wavelength))
        .arg(last->centre, 0, 'f', 1);
}

} // namespace

LampCalibration CalibrateFromLamp(const std::vector<std::vector<double>>& channels,
                                  double saturation, bool halvesOfOneDetector, LampKind kind) {
    const LampTable& lamp = LampOf(kind);
    LampCalibration result;
    std::vector<ChannelFit> fits;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const QString channel = QString("channel %1").arg(c + 1);
        // Noise alone has peaks enough, but none of a lamp's.
        constexpr double LeastLineCounts = 1;
        const std::vector<LampPeak> peaks = standsAboveNoise(channels[c], LeastLineCounts)
                                                ? FindLampPeaks(channels[c], saturation)
                                                : std::vector<LampPeak>();
        if (peaks.empty()) {
            result.failure = channel + ": no lamp lines found (is the lamp on?).";
            return result;
        }
        if (std::all_of(peaks.begin(), peaks.end(),
                        [](const LampPeak& p) { return p.saturated; })) {
            result.failure = channel + ": every lamp line is saturated; measure with a shorter "
                                       "integration time.";
            return result;
        }
        const LampMatch match =
            MatchLampLines(peaks, lamp, static_cast<std::int32_t>(channels[c].size()));
        if (!match.fit) {
            result.failure = channel + ": " + refusal(match, peaks, lamp);
            return result;
        }
        const auto& fit = match.fit;
        if (fit->rms > lamp.maximumRmsNm) {
            result.failure = QString("%1: the fit's RMS residual is %2 nm, more than %3 nm.")
                                 .arg(channel)
                                 .arg(fit->rms, 0, 'f', 3)
                                 .arg(lamp.maximumRmsNm);
            return result;
        }
        fits.push_back(*fit);
    }
    if (fits.empty()) {
        result.failure = "no channel to calibrate.";
        return result;
    }
    if (halvesOfOneDetector && fits.size() == 2) {
        const auto pixels = static_cast<std::int32_t>(channels[0].size());
        const auto detector = FitAsOneDetector(fits[0], fits[1], lamp, pixels);
        const auto sound = [&](const ChannelFit& fit) {
            return FlawOf(fit.coefficients, fit.lines, lamp, pixels) == FitFlaw::None;
        };
        if (detector && sound((*detector)[0]) && sound((*detector)[1])) {
            fits.assign(detector->begin(), detector->end());
            result.report = "channels 1 and 2 fitted as the two halves of one detector\n";
        }
    }
    for (std::size_t c = 0; c < fits.size(); ++c)
        if (!(fits[c].uncertainty <= lamp.maximumUncertaintyNm)) {
            result.report.clear();
            result.failure = QString("channel %1: the lines leave its wavelengths uncertain by up "
                                     "to %2 nm (one standard error), more than %3 nm.")
                                 .arg(c + 1)
                                 .arg(fits[c].uncertainty, 0, 'f', 3)
                                 .arg(lamp.maximumUncertaintyNm);
            return result;
        }
    for (std::size_t c = 0; c < fits.size(); ++c) {
        const QString channel = QString("channel %1").arg(c + 1);
        for (const MatchedLine& line : fits[c].lines) {
            result.report += QString("%1: %2 nm at pixel %3, residual %4 nm\n")
                                 .arg(channel)
                                 .arg(line.wavelength, 0, 'f', 3)
                                 .arg(line.centre, 0, 'f', 3)
                                 .arg(line.residual, 0, 'f', 4);
            result.lines.push_back({c, line.centre, line.wavelength, line.residual});
        }
        result.rms.push_back(fits[c].rms);
        QStringList unmatched;
        for (double line : fits[c].unmatched)
            unmatched << QString::number(line, 'f', 3) + " nm";
        result.report += QString("%1: %2 lines used, RMS residual %3 nm; not matched: %4\n")
                             .arg(channel)
                             .arg(fits[c].lines.size())
                             .arg(fits[c].rms, 0, 'f', 4)
                             .arg(unmatched.isEmpty() ? QString("none") : unmatched.join(", "));
        if (!lamp.spansTheChannel)
            result.report += calibratedRange(channel, fits[c]);
    }
    result.coefficients = CalibrationCoefficients{
        fits[0].coefficients, fits.size() > 1 ? fits[1].coefficients : fits[0].coefficients};
    return result;
}

double displayFileSaturation(const std::vector<std::vector<double>>& channels) {
    double highest = 0;
    for (const auto& channel : channels)
        for (double value : channel)
            highest = std::max(highest, value);
    for (const auto& channel : channels)
        for (std::size_t i = 0; i + 1 < channel.size(); ++i)
            if (channel[i] == highest && channel[i + 1] == highest)
                return highest;
    return std::numeric_limits<double>::infinity();
}

double deviceSaturation(std::int32_t resolution) {
    return std::ldexp(1.0, resolution) - 1.0;
}

std::vector<std::vector<double>> lampChannels(std::span<const double> plotValues,
                                              std::int32_t pixelCount, bool singleChannel) {
    const auto pixels = static_cast<std::size_t>(std::max(0, pixelCount));
    const std::size_t perChannel = singleChannel ? pixels : pixels / 2;
    const std::size_t channels = singleChannel ? 1 : 2;
    if (plotValues.size() < channels * perChannel)
        throw std::invalid_argument("lampChannels: fewer plot values than the device's pixels");
    std::vector<std::vector<double>> out;
    for (std::size_t k = 0; k < channels; ++k) {
        const auto from = plotValues.begin() + std::ptrdiff_t(k * perChannel);
        out.emplace_back(from, from + std::ptrdiff_t(perChannel));
    }
    return out;
}

std::vector<std::vector<double>> lampChannels(const DisplayChannels& read) {
    if (read.ch1.empty())
        throw std::runtime_error("it holds no records of averages");
    if (read.ch2.empty())
        return {read.ch1};
    const auto half = std::ptrdiff_t(read.ch1.size() / 2);
    if (half == 0)
        throw std::runtime_error("its one record holds no pixel of either channel");
    return {std::vector<double>(read.ch1.begin(), read.ch1.begin() + half),
            std::vector<double>(read.ch2.begin(), read.ch2.begin() + half)};
}

void writeCalibrationFile(const QString& path, const CalibrationCoefficients& coefficients) {
    writeWholeFile(path, CalibrationText(coefficients), QStringLiteral("calibration file"));
}
