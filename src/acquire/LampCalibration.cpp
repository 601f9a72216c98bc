#include "acquire/LampCalibration.h"

#include <algorithm>
#include <cmath>
#include <limits>

LampCalibration CalibrateFromLamp(const std::vector<std::vector<double>>& channels,
                                  double saturation, bool halvesOfOneDetector) {
    LampCalibration result;
    std::vector<ChannelFit> fits;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const QString channel = QString("channel %1").arg(c + 1);
        const std::vector<LampPeak> peaks = FindLampPeaks(channels[c], saturation);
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
        const auto fit = MatchLampLines(peaks, MercuryArgonLines(),
                                        static_cast<std::int32_t>(channels[c].size()));
        if (!fit) {
            result.failure = QString("%1: too few lamp lines could be matched; %2 are needed.")
                                 .arg(channel)
                                 .arg(MinimumMatchedLines);
            // Clipped lines are left out of the match; a shorter exposure brings them back.
            const auto saturated = std::count_if(peaks.begin(), peaks.end(),
                                                 [](const LampPeak& p) { return p.saturated; });
            if (saturated > 0)
                result.failure += QString(" %1 of the %2 lines found are saturated; measure "
                                          "with a shorter integration time.")
                                      .arg(saturated)
                                      .arg(peaks.size());
            return result;
        }
        if (fit->rms > MaximumRmsNm) {
            result.failure = QString("%1: the fit's RMS residual is %2 nm, more than %3 nm.")
                                 .arg(channel)
                                 .arg(fit->rms, 0, 'f', 3)
                                 .arg(MaximumRmsNm);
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
        if (const auto detector = FitAsOneDetector(fits[0], fits[1], MercuryArgonLines(), pixels)) {
            fits.assign(detector->begin(), detector->end());
            result.report = "channels 1 and 2 fitted as the two halves of one detector\n";
        }
    }
    for (std::size_t c = 0; c < fits.size(); ++c) {
        const QString channel = QString("channel %1").arg(c + 1);
        for (const MatchedLine& line : fits[c].lines)
            result.report += QString("%1: %2 nm at pixel %3, residual %4 nm\n")
                                 .arg(channel)
                                 .arg(line.wavelength, 0, 'f', 3)
                                 .arg(line.centre, 0, 'f', 3)
                                 .arg(line.residual, 0, 'f', 4);
        QStringList unmatched;
        for (double line : fits[c].unmatched)
            unmatched << QString::number(line, 'f', 3) + " nm";
        result.report += QString("%1: %2 lines used, RMS residual %3 nm; not matched: %4\n")
                             .arg(channel)
                             .arg(fits[c].lines.size())
                             .arg(fits[c].rms, 0, 'f', 4)
                             .arg(unmatched.isEmpty() ? QString("none") : unmatched.join(", "));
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
