#include "shell/MainForm.h"

#include "base/VisibleText.h"
#include "display/ChartMenu.h"
#include "display/LineMarkers.h"
#include "display/SpectrumChart.h"
#include "prompts/Guard.h"
#include "session/AsError.h"
#include "session/LampCalibration.h"
#include "session/MeasurementExport.h"
#include "shell/LampCalibrationDialog.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

// The chart menu's items the window runs: they ask for files and use the session.

namespace {

const QString ExportFilter =
    QStringLiteral("CSV table (*.csv);;JCAMP-DX spectrum (*.jdx *.dx *.jcamp)");
const QString CalibrationFilter = QStringLiteral("ini files (*.ini)");

// A two-channel display file numbers its points by pixel whatever the axis's unit.
bool pixelNumbers(std::span<const double> x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != double(i))
            return false;
    return true;
}

// A JCAMP-DX file of wavelengths: the step of the even grid its values are moved onto, offered
// about as fine as the wavelengths' spacing, or none for the wavelengths themselves, which many
// programs do not read. False: cancelled.
bool askResamplingStep(IPrompts& prompts, std::span<const double> wavelengths,
                       std::optional<double>& step) {
    NumberQuestion question;
    question.caption = QStringLiteral("Export JCAMP-DX");
    question.text = QStringLiteral(
        "The wavelengths a calibration gives are not evenly spaced, and many programs read a "
        "JCAMP-DX spectrum only from evenly spaced points. Write the values at every multiple of "
        "this step, linear between the wavelengths around it (none: at the wavelengths "
        "themselves):");
    const ResamplingOffer offer = resamplingOffer(wavelengths);
    question.value = offer.suggested;
    question.minimum = 0;
    question.maximum = offer.largest;
    question.decimals = 3;
    question.increment = 0.1;
    question.suffix = QStringLiteral(" nm");
    question.minimumText = QStringLiteral("none");
    const std::optional<double> answer = prompts.number(question);
    if (!answer)
        return false;
    step = *answer > 0 ? answer : std::nullopt;
    return true;
}

} // namespace

// The format follows the chosen name's suffix.
void TMainForm::exportShown() {
    auto path = prompts_.saveFile(ExportFilter, "csv");
    if (!path || !mayOverwrite(*path))
        return;
    const ValueTransform& transform = chartMenu_->shown().transform();
    const bool jcamp = exportFormatOf(*path) == ExportFormat::Jcamp;
    std::optional<double> step;
    if (displayFile_.isEmpty()) {
        const std::vector<double> wavelengths = session_.exactWavelengths(0);
        if (jcamp && !wavelengths.empty() && !askResamplingStep(prompts_, wavelengths, step))
            return;
        writeExport(*path, session_, transform, step);
        return;
    }
    const ChartSeries& loaded = session_.series1();
    const std::size_t count = std::min(displayPoints_, loaded.size());
    const std::span<const double> x = std::span(loaded.x).first(count);
    const bool nanometres = session_.settings().WavelengthUnits && !pixelNumbers(x);
    if (jcamp && nanometres && !askResamplingStep(prompts_, x, step))
        return;
    writeExport(*path,
                {QFileInfo(displayFile_).fileName(), x, std::span(loaded.y).first(count),
                 nanometres, session_.flags().WhiteValid && !session_.flags().RawMode},
                transform, step);
}

void TMainForm::calibrateFromLamp() {
    if (displayFile_.isEmpty() && !session_.flags().RawMode) {
        prompts_.message("Calibrate from lamp works on counts: switch to Raw Data first.",
                         ApplicationTitle, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    LampCalibrationDialog dialog(
        {[this](LampKind lamp) { return lampCalibration(lamp); },
         [this](const LampCalibration& c) { showLampLines(c); },
         [this](const CalibrationCoefficients& c) { return saveLampCalibration(c); }},
        this);
    dialog.exec();
    lampMarkers_->show({});
}

// The counts of the last measurement, or of the display file shown, as halvane-acquire
// --calibrate takes them; a display file clips where its lines have flat tops. A file that
// cannot be read is the failure shown.
LampCalibration TMainForm::lampCalibration(LampKind lamp) const {
    if (displayFile_.isEmpty())
        return CalibrateFromLamp(lampChannels(session_.exactValues(), session_.device().PixelCount,
                                              session_.singleChannel()),
                                 deviceSaturation(session_.device().Resolution),
                                 session_.halvesOfOneDetector(), lamp);
    try {
        const auto channels = lampChannels(readDisplayChannels(displayFile_));
        return CalibrateFromLamp(channels, displayFileSaturation(channels),
                                 channels.size() == 2 && session_.halvesOfOneDetector(), lamp);
    } catch (const std::exception& error) {
        LampCalibration failed;
        failed.failure = QString("Could not read the display file \"%1\": %2")
                             .arg(visibleText(displayFile_), QString::fromUtf8(error.what()));
        return failed;
    }
}

// Each line at its point of the chart, named by its wavelength. A display file is drawn from its
// first channel only.
void TMainForm::showLampLines(const LampCalibration& calibration) {
    std::vector<LineMarkers::Marker> markers;
    for (const LampCalibration::Line& line : calibration.lines) {
        if (!displayFile_.isEmpty() && line.channel != 0)
            continue;
        const ChartSeries& series = line.channel == 0 ? session_.series1() : session_.series2();
        const auto index = static_cast<std::size_t>(std::lround(std::max(0.0, line.pixel)));
        if (index < series.size())
            markers.push_back(
                {series.x[index], series.y[index], QString::number(line.wavelength, 'f', 1)});
    }
    lampMarkers_->show(markers);
}

// Written whole, then read as the start reads a calibration file; the chart turns to nm.
bool TMainForm::saveLampCalibration(const CalibrationCoefficients& coefficients) {
    auto path = prompts_.saveFile(CalibrationFilter, "ini");
    if (!path || !mayOverwrite(*path))
        return false;
    try {
        writeCalibrationFile(*path, coefficients);
        session_.loadCalibrationFile(*path);
    } catch (...) {
        showFailure(prompts_, asError(std::current_exception()));
        return false;
    }
    lampMarkers_->show({});
    session_.setWavelengthUnits(true);
    SetupChart();
    // A display file's points stay in pixel numbers; a measurement's are drawn again in nm.
    if (displayFile_.isEmpty())
        session_.MakePlotData();
    UpdateClick();
    return true;
}
