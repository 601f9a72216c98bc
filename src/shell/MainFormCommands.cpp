/*
 * Implements the main window's button handlers and display refreshes. A handler asks the user
 * through IPrompts when it needs a file name or a yes/no answer, hands the work to the Session,
 * then redraws the chart and status panels from the session's settings, device values and flags.
 * Start, Stop and Single are enabled and disabled around the session's run state, so a new run is
 * not requested while one is active. The open-dialog folder and filter are shared state:
 * chooseCalibrationFile sets them and LoadScanClick reuses them. Status panels are addressed by
 * index, with 0 to 2 holding the cursor readout.
 */
#include "shell/MainForm.h"

#include "base/NumberText.h"
#include "display/ChartImage.h"
#include "display/ChartMenu.h"
#include "display/CursorReadout.h"
#include "display/ImageSizeDialog.h"
#include "display/SpectrumChart.h"
#include "measurement/TemperatureReply.h"
#include "prompts/Guard.h"
#include "setup/SetupForm.h"
#include "shell/StatusPanels.h"
#include "shell/WidgetColors.h"

#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QString DataFilesFilter = QStringLiteral("Data Files [*.txt] (*.txt)");
const QString OverwriteQuestion = QStringLiteral("File already exist!Overwrite? ");
const QString ImageFilesFilter =
    QStringLiteral("PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf)");

} // namespace

// The start sequence; the window is ready to use whichever step fails.
void TMainForm::FormCreate() {
    plot3DButton_->hide();
    // The message is modal and comes before session_.start(), so the device search begins only
    // after the user acknowledges it.
    prompts_.message("Click to Start search for connected devices. This may take a few moments",
                     ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
    // A failed start returns before the chart is set up, the halt panel hidden or finishStart
    // called.
    if (!session_.start())
        return;
    // The bool that run returns is ignored here, so a failing chart setup does not stop
    // finishStart.
    run([this] { SetupChart(); });
    haltPanel_->hide();
    session_.finishStart();
    setCaption(recordButton_->defaultAction(), "Record");
    run([this] { UpdateClick(); });
}

// The open-file dialog keeps the calibration filter, also for Load Display.
std::optional<QString> TMainForm::chooseCalibrationFile() {
    // An empty folder, as on first use, falls back to the folder of the shipped calibration files.
    const QString folder = openDialogFolder_.isEmpty() ? dataFolder_ : openDialogFolder_;
    openDialogFilter_ = "ini files (*.ini)";
    auto chosen = prompts_.openFile(openDialogFilter_, folder);
    // The folder changes only when a file is chosen; a cancel keeps the last one.
    if (chosen)
        openDialogFolder_ = QFileInfo(*chosen).absolutePath();
    return chosen;
}

bool TMainForm::mayOverwrite(const QString& path) {
    // Short-circuits: there is no question for a new file, and only a Yes answer allows
    // overwriting an existing one.
    return !QFileInfo::exists(path) ||
           prompts_.message(OverwriteQuestion, ApplicationTitle, PromptIcon::Question,
                            PromptButtons::YesNo) == PromptAnswer::Yes;
}

// A press during a recording starts its file again: the blocks written so far are lost.
bool TMainForm::mayRestartRecording() {
    // The count is read once, so the number and its plural agree: 1 gives "1 block", 3 gives "3
    // blocks", 0 gives "0 blocks".
    const int blocks = session_.recordedScans();
    const QString text =
        QString("Start the series file again? The %1 %2 recorded so far would be lost.")
            .arg(blocks)
            .arg(blocks == 1 ? "block" : "blocks");
    return prompts_.message(text, ApplicationTitle, PromptIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

void TMainForm::FormDestroy() {
    session_.shutdown();
}

// With running true, Stop is enabled and Start and Single are disabled; with false, the reverse.
void TMainForm::setRunButtons(bool running) {
    stopButton_->defaultAction()->setEnabled(running);
    startButton_->defaultAction()->setEnabled(!running);
    singleButton_->defaultAction()->setEnabled(!running);
}

void TMainForm::SingleButtonClick() {
    // The buttons show the running state before the request is issued; a false result from
    // single() restores them.
    setRunButtons(true);
    if (!session_.single())
        setRunButtons(false);
}

void TMainForm::StartButtonClick() {
    setRunButtons(true);
    // Panel 5 holds the run state, which StopButtonClick sets to "Stopped".
    statusPanels_->setText(5, "Running");
    if (kind_ == BuildKind::Thermal)
        UpdateClick();
    if (!session_.startContinuous())
        setRunButtons(false);
}

// Stop acts at once: the cycle in flight completes, no further one starts.
void TMainForm::StopButtonClick() {
    stopButton_->defaultAction()->setEnabled(false);
    // No run starts over another: Start and Single wait for the run to end.
    startButton_->defaultAction()->setEnabled(!session_.runActive());
    singleButton_->defaultAction()->setEnabled(!session_.runActive());
    session_.stop();
    statusPanels_->setText(5, "Stopped");
    if (kind_ == BuildKind::Thermal)
        UpdateClick();
}

void TMainForm::Button1Click() {
    startButton_->defaultAction()->setEnabled(!session_.runActive());
    singleButton_->defaultAction()->setEnabled(!session_.runActive());
}

void TMainForm::showProgress(bool running) {
    QProgressBar* bar = statusPanels_->progress();
    const TMeasurementParameters& p = session_.settings();
    // The expected cycle time in ms is IntegrationTime × Averaging. For example, 100 ms × 10 =
    // 1000 gets a timed bar, while 100 ms × 5 = 500 does not.
    const double expected = double(p.IntegrationTime) * double(p.Averaging);
    if (!running || expected <= 500) {
        progressTimer_->stop();
        // Short measurements leave the indicator to the recording, if one runs.
        showRecordingProgress();
        return;
    }
    // A range of 0 to 1000 moves in tenths of a percent while the text shows whole percent.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setFormat("%p%");
    bar->show();
    cycleClock_.start();
    // Dropping the earlier connections keeps repeated starts from stacking timeout handlers.
    progressTimer_->disconnect();
    connect(progressTimer_, &QTimer::timeout, this, [this, bar, expected] {
        // The fraction is capped at 1, so an overlong cycle holds at 100%. For example, 250 ms of
        // 1000 gives 250 (25%), and 1500 ms gives 1000.
        bar->setValue(int(std::min(1.0, double(cycleClock_.elapsed()) / expected) * 1000));
    });
    progressTimer_->start(100);
}

void TMainForm::DarkButonClick() {
    session_.saveDark();
}

void TMainForm::WhiteButtonClick() {
    session_.saveWhite();
}

void TMainForm::typeButtonClick() {
    // The axes change only when the session reports a switch; the plot data is rebuilt and redrawn
    // either way.
    if (session_.switchPlotType()) {
        chartMenu_->setCorrectedMode(!session_.flags().RawMode);
        if (session_.flags().RawMode) {
            statusPanels_->setText(7, "Raw Data");
            // The left maximum changes only when one is known for this resolution and build kind;
            // otherwise the current one stays.
            if (auto maximum = CountsModeLeftMaximum(session_.device().Resolution, kind_))
                chart_->setLeftMaximum(*maximum);
            chart_->setLeftMinorTicks(10);
            chart_->setBottomMinorTicks(4);
            chart_->setLeftTitle("Counts");
        } else {
            statusPanels_->setText(7, "Corrected");
            // Corrected data is drawn against 0 to 110 percent.
            chart_->setLeftMinimum(0);
            chart_->setLeftMaximum(110);
            chart_->setLeftIncrement(0.1);
            chart_->setLeftMinorTicks(10);
            chart_->setBottomMinorTicks(4);
            chart_->setLeftTitle("Percent");
        }
        statusPanels_->setText(2, "X units = nm");
    }
    // The plot is rebuilt from the session's data before UpdateClick redraws it.
    session_.MakePlotData();
    UpdateClick();
}

void TMainForm::SaveScanClick() {
    auto path = prompts_.saveFile(DataFilesFilter, "txt");
    if (path && mayOverwrite(*path))
        session_.saveDisplay(*path);
}

void TMainForm::LoadScanClick() {
    // Uses the folder and filter left by chooseCalibrationFile or by the previous load.
    auto path = prompts_.openFile(openDialogFilter_, openDialogFolder_);
    if (!path)
        return;
    openDialogFolder_ = QFileInfo(*path).absolutePath();
    // A failed load returns nullopt and leaves the chart and the display-file state unchanged.
    const std::optional<LoadedDisplay> loaded = session_.loadDisplay(*path);
    if (!loaded)
        return;
    // Each bottom limit is applied only if the file supplied it.
    if (loaded->bottomMaximum)
        chart_->setBottomMaximum(*loaded->bottomMaximum);
    if (loaded->bottomMinimum)
        chart_->setBottomMinimum(*loaded->bottomMinimum);
    // A non-empty displayFile_ tells applyXAxisUnits and the export and lamp code to keep the
    // loaded points; displayPoints_ bounds how many channel-1 points they use.
    displayFile_ = *path;
    displayPoints_ = static_cast<std::size_t>(loaded->count);
    chart_->refresh();
}

// The first press chooses the series file, the next starts the recording.
void TMainForm::RecordButtonClick() {
    // During a recording a No answer leaves it running; Yes goes on to restart it.
    if (session_.recording() && !mayRestartRecording())
        return;
    // Once a series file is ready, each press records; before that, a press only asks for the
    // file.
    if (session_.seriesFileReady()) {
        session_.record();
        return;
    }
    // A cancel or a refused overwrite leaves no series file, so the next press asks again.
    auto path = prompts_.saveFile(DataFilesFilter, "txt");
    if (path && mayOverwrite(*path))
        session_.chooseSeriesFile(*path);
}

void TMainForm::showRecording() {
    const bool recording = session_.recording();
    // "Recording" is drawn in red and "Record" in green.
    setCaption(recordButton_->defaultAction(), recording ? "Recording" : "Record");
    setTextColor(recordButton_, recording ? QColor(255, 0, 0) : QColor(0, 128, 0));
    showRecordingProgress();
}

void TMainForm::showRecordingProgress() {
    QProgressBar* bar = statusPanels_->progress();
    // The bar is hidden when nothing is recording; showProgress also relies on this for short
    // measurements.
    if (!session_.recording()) {
        bar->hide();
        return;
    }
    const int total = session_.scansToRecord();
    // max(1, total) keeps the range non-empty when scansToRecord is 0; the text reads, for
    // example, "3 of 10 blocks".
    bar->setRange(0, std::max(1, total));
    bar->setValue(session_.recordedScans());
    bar->setFormat(QString("%1 of %2 blocks").arg(session_.recordedScans()).arg(total));
    bar->show();
}

void TMainForm::PrintChartClick() {
    QPrinter printer;
    if (prompts_.printDialog(printer))
        chart_->printChart(printer);
}

// The format follows the chosen name's suffix.
void TMainForm::saveChartImage() {
    auto path = prompts_.saveFile(ImageFilesFilter, "png");
    if (!path || !mayOverwrite(*path))
        return;
    // The global function is named explicitly because the member has the same name; a cancelled
    // size dialog writes nothing.
    if (auto size = ImageSizeDialog::ask(chart_->size(), this))
        ::saveChartImage(*chart_, *path, *size);
}

void TMainForm::SetupButtonClick() {
    const DeviceValues& device = session_.device();
    if (device.Connected)
        setupForm_->FillConnected(QString::fromStdWString(device.DeviceName), device.ClockSpeed,
                                  device.Resolution, device.PixelCount, session_.singleChannel());
    else
        setupForm_->FillUnconnected();
    // A second press brings the open dialog to the front; only the first press applies.
    if (!setupForm_->ExecuteSetup())
        return;
    // Like any command that waits for the user, the dialog holds a run until it is closed.
    session_.holdRun();
}

// After OK or Cancel alike.
void TMainForm::setupFinished() {
    // Units are applied before the gain, inside run; releaseRun always follows and pairs with
    // holdRun in SetupButtonClick.
    run([this] {
        applyXAxisUnits();
        session_.applySetup(setupForm_->GainCode());
    });
    session_.releaseRun();
}

void TMainForm::applyXAxisUnits() {
    // Acts only when the setup was accepted and the units toggle changed.
    if (!session_.settings().SetupAccepted || !setupForm_->UnitsToggled())
        return;
    // If the session refuses wavelength units, the form is switched back to pixels.
    if (!session_.setWavelengthUnits(setupForm_->WavelengthChosen()))
        setupForm_->ShowPixels();
    SetupChart();
    // The new axis shows at once, with the last measurement drawn against it; a display file's
    // points stay as loaded.
    if (displayFile_.isEmpty())
        session_.MakePlotData();
    UpdateClick();
}

void TMainForm::CalTenClick() {
    prompts_.message("Doing Cal 10", ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
    session_.calibrateTemperature10();
}

void TMainForm::Cal50Click() {
    prompts_.message("Doing Cal 50", ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
    session_.calibrateTemperature50();
}

void TMainForm::DisplayTemperature(const std::array<std::optional<std::int32_t>, 3>& temperatures) {
    // Panels 8, 9 and 10 show sensors 1, 2 and 3; a missing reading is passed on as an empty
    // optional.
    for (int k = 0; k < 3; ++k)
        statusPanels_->setText(8 + k, TemperaturePanelText(k + 1, temperatures[k]));
}

void TMainForm::SetupChart() {
    if (kind_ == BuildKind::Standard) {
        QFont font = statusPanels_->font();
        font.setPointSize(12);
        statusPanels_->setFont(font);
    }
    // Corrected mode is cleared first and set again at the end from WhiteValid and !RawMode, once
    // setUpChart has fixed the axes.
    chartMenu_->setCorrectedMode(false);
    const ChartAxes axes = session_.setUpChart();
    chart_->setBottomMaximum(axes.bottom.maximum);
    chart_->setBottomMinimum(axes.bottom.minimum);
    chart_->setLeftTitleFontSize(10);
    chart_->setLeftTitle("Counts");
    chart_->setBottomTitleFontSize(10);
    chart_->setLeftMinimum(0);
    // The left maximum is set only when the session supplies one.
    if (axes.leftMaximum)
        chart_->setLeftMaximum(*axes.leftMaximum);
    chart_->setBottomTitle(axes.bottom.title);
    chartMenu_->setWavelengthUnits(session_.settings().WavelengthUnits);
    chartMenu_->setCorrectedMode(session_.flags().WhiteValid && !session_.flags().RawMode);
}

void TMainForm::UpdateClick() {
    // Channel 1 is green and channel 2 red; the cursor readout and the panels are then refreshed
    // from the redrawn chart.
    chart_->setSeriesColor(0, QColor(0, 128, 0));
    chart_->setSeriesColor(1, QColor(255, 0, 0));
    chart_->refresh();
    ShowCursorValues();
    FormPaint();
}

void TMainForm::FormPaint() {
    const TMeasurementParameters& p = session_.settings();
    const DeviceValues& device = session_.device();
    statusPanels_->setText(4, QString("Integration: %1 ms").arg(p.IntegrationTime));
    statusPanels_->setText(3, QString("Averaging: %1").arg(p.Averaging));
    statusPanels_->setText(6, device.Connected
                                  ? "Connected to " + QString::fromStdWString(device.DeviceName)
                                  : QString("Not connected!"));
}

void TMainForm::FormMouseMove() {
    ShowCursorValues();
}

void TMainForm::ShowCursorValues() {
    const WavelengthTables& wavelengths = session_.wavelengths();
    // The global cursor position is mapped into chart coordinates and converted to an x value on
    // the axis.
    const CursorInputs in{chart_->axisXAt(chart_->mapFromGlobal(QCursor::pos())),
                          session_.settings().WavelengthUnits,
                          session_.device().PixelCount,
                          session_.singleChannel(),
                          wavelengths.WavelengthMin,
                          wavelengths.WavelengthMax,
                          wavelengths.Ch1Wavelengths,
                          wavelengths.Ch2Wavelengths};
    auto reading =
        ::ShowCursorValues(in, chartMenu_->shown().series(0), chartMenu_->shown().series(1));
    // With no reading, panels 0 to 2 keep their previous text.
    if (!reading)
        return;
    const QChar separator = systemDecimalSeparator();
    const bool thermal = kind_ == BuildKind::Thermal;
    // Only the thermal build prefixes the values with "X = " and "Y = ".
    const QString x = thermal ? "X = " : "";
    const QString y = thermal ? "Y = " : "";
    // A channel without a point under the cursor gets no value, not the one read before.
    auto yText = [&](const std::optional<double>& value) {
        return y + (value ? formatGeneral(*value, separator) : QString());
    };
    statusPanels_->setText(0, x + formatGeneral(reading->x, separator));
    statusPanels_->setText(1, yText(reading->y0));
    statusPanels_->setText(2, yText(reading->y1));
}
