#include "shell/MainForm.h"

#include "display/CursorReadout.h"
#include "display/SpectrumChart.h"
#include "measurement/NumberText.h"
#include "measurement/TemperatureReply.h"
#include "setup/SetupForm.h"
#include "shell/StatusPanels.h"
#include "shell/WidgetColors.h"

#include <QCursor>
#include <QFrame>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

// The start sequence; the window is ready to use whichever step fails.
void TMainForm::FormCreate() {
    Plot3DButton->hide();
    if (!session_.start())
        return;
    run([this] { SetupChart(); });
    InProcess->hide();
    session_.finishStart();
    setCaption(RecordButton->defaultAction(), "Record");
    run([this] { UpdateClick(); });
}

void TMainForm::FormDestroy() {
    session_.shutdown();
}

void TMainForm::setRunButtons(bool running) {
    StopButton->defaultAction()->setEnabled(running);
    StartButton->defaultAction()->setEnabled(!running);
    SingleButton->defaultAction()->setEnabled(!running);
}

void TMainForm::SingleButtonClick() {
    setRunButtons(true);
    if (!session_.single())
        setRunButtons(false);
}

void TMainForm::StartButtonClick() {
    setRunButtons(true);
    StatusBar1->setText(5, "Running");
    if (kind_ == BuildKind::Thermal)
        UpdateClick();
    if (!session_.startContinuous())
        setRunButtons(false);
}

// Stop acts at once: the cycle in flight completes, no further one starts.
void TMainForm::StopButtonClick() {
    StopButton->defaultAction()->setEnabled(false);
    // No run starts over another: Start and Single wait for the run to end.
    StartButton->defaultAction()->setEnabled(!session_.runActive());
    SingleButton->defaultAction()->setEnabled(!session_.runActive());
    session_.stop();
    StatusBar1->setText(5, "Stopped");
    if (kind_ == BuildKind::Thermal)
        UpdateClick();
}

void TMainForm::Button1Click() {
    StartButton->defaultAction()->setEnabled(!session_.runActive());
    SingleButton->defaultAction()->setEnabled(!session_.runActive());
}

void TMainForm::showProgress(bool running) {
    QProgressBar* bar = StatusBar1->progress();
    const TMeasurementParameters& p = session_.settings();
    const double expected = double(p.IntegrationTime) * double(p.Averaging);
    if (!running || expected <= 500) {
        progressTimer_->stop();
        // Short measurements leave the indicator to the recording, if one runs.
        showRecordingProgress();
        return;
    }
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setFormat("%p%");
    bar->show();
    cycleClock_.start();
    progressTimer_->disconnect();
    connect(progressTimer_, &QTimer::timeout, this, [this, bar, expected] {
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
    if (session_.switchPlotType()) {
        if (session_.flags().RawMode) {
            StatusBar1->setText(7, "Raw Data");
            if (auto maximum = CountsModeLeftMaximum(session_.device().Resolution, kind_))
                TChart1->setLeftMaximum(*maximum);
            TChart1->setLeftMinorTicks(10);
            TChart1->setBottomMinorTicks(4);
            TChart1->setLeftTitle("Counts");
        } else {
            StatusBar1->setText(7, "Corrected");
            TChart1->setLeftMinimum(0);
            TChart1->setLeftMaximum(110);
            TChart1->setLeftIncrement(0.1);
            TChart1->setLeftMinorTicks(10);
            TChart1->setBottomMinorTicks(4);
            TChart1->setLeftTitle("Percent");
        }
        StatusBar1->setText(2, "X units = nm");
    }
    session_.MakePlotData();
    UpdateClick();
}

void TMainForm::SaveScanClick() {
    session_.saveDisplay();
}

void TMainForm::LoadScanClick() {
    const std::optional<LoadedDisplay> loaded = session_.loadDisplay();
    if (!loaded)
        return;
    if (loaded->bottomMaximum)
        TChart1->setBottomMaximum(*loaded->bottomMaximum);
    if (loaded->bottomMinimum)
        TChart1->setBottomMinimum(*loaded->bottomMinimum);
    TChart1->refresh();
}

void TMainForm::RecordButtonClick() {
    session_.record();
}

void TMainForm::showRecording() {
    const bool recording = session_.recording();
    setCaption(RecordButton->defaultAction(), recording ? "Recording" : "Record");
    setTextColor(RecordButton, recording ? QColor(255, 0, 0) : QColor(0, 128, 0));
    showRecordingProgress();
}

void TMainForm::showRecordingProgress() {
    QProgressBar* bar = StatusBar1->progress();
    if (!session_.recording()) {
        bar->hide();
        return;
    }
    const int total = session_.scansToRecord();
    bar->setRange(0, std::max(1, total));
    bar->setValue(session_.recordedScans());
    bar->setFormat(QString("%1 of %2 blocks").arg(session_.recordedScans()).arg(total));
    bar->show();
}

void TMainForm::PrintChartClick() {
    QPrinter printer;
    if (prompts_.printDialog(printer))
        TChart1->printChart(printer);
}

void TMainForm::SetupButtonClick() {
    const DeviceValues& device = session_.device();
    if (device.Connected)
        SetupForm->FillConnected(QString::fromStdWString(device.DeviceName), device.ClockSpeed,
                                 device.Resolution, device.PixelCount, session_.singleChannel());
    else
        SetupForm->FillUnconnected();
    // A second press brings the open dialog to the front; only the first press applies.
    if (SetupForm->ExecuteSetup() == SetupResult::AlreadyOpen)
        return;
    applyXAxisUnits();
    session_.applySetup(SetupForm->GainCode());
}

void TMainForm::applyXAxisUnits() {
    const QString caption = SetupForm->Pixelsnm->text();
    if (!session_.settings().SetupAccepted || caption == SetupForm->CaptionBefore)
        return;
    if (!session_.setWavelengthUnits(caption != "Pixels"))
        SetupForm->Pixelsnm->setText("Pixels");
    SetupChart();
}

void TMainForm::CalTenClick() {
    session_.calibrateTemperature10();
}

void TMainForm::Cal50Click() {
    session_.calibrateTemperature50();
}

void TMainForm::DisplayTemperature(const std::array<std::optional<std::int32_t>, 3>& temperatures) {
    for (int k = 0; k < 3; ++k)
        StatusBar1->setText(8 + k, TemperaturePanelText(k + 1, temperatures[k]));
}

void TMainForm::SetupChart() {
    if (kind_ == BuildKind::Standard) {
        QFont font = StatusBar1->font();
        font.setPointSize(12);
        StatusBar1->setFont(font);
    }
    const ChartAxes axes = session_.setUpChart();
    TChart1->setBottomMaximum(axes.bottom.maximum);
    TChart1->setBottomMinimum(axes.bottom.minimum);
    TChart1->setLeftTitleFontSize(10);
    TChart1->setLeftTitle("Counts");
    TChart1->setBottomTitleFontSize(10);
    TChart1->setLeftMinimum(0);
    if (axes.leftMaximum)
        TChart1->setLeftMaximum(*axes.leftMaximum);
    TChart1->setBottomTitle(axes.bottom.title);
}

void TMainForm::UpdateClick() {
    TChart1->setSeriesColor(0, QColor(0, 128, 0));
    TChart1->setSeriesColor(1, QColor(255, 0, 0));
    TChart1->refresh();
    ShowCursorValues();
    FormPaint();
}

void TMainForm::FormPaint() {
    const TMeasurementParameters& p = session_.settings();
    const DeviceValues& device = session_.device();
    StatusBar1->setText(4, QString("Integration: %1 ms").arg(p.IntegrationTime));
    StatusBar1->setText(3, QString("Averaging: %1").arg(p.Averaging));
    StatusBar1->setText(6, device.Connected
                               ? "Connected to " + QString::fromStdWString(device.DeviceName)
                               : QString("Not connected!"));
}

void TMainForm::FormMouseMove() {
    ShowCursorValues();
}

void TMainForm::ShowCursorValues() {
    const WavelengthTables& wavelengths = session_.wavelengths();
    const CursorInputs in{TChart1->axisXAt(TChart1->mapFromGlobal(QCursor::pos())),
                          session_.settings().WavelengthUnits,
                          session_.device().PixelCount,
                          session_.singleChannel(),
                          wavelengths.WavelengthMin,
                          wavelengths.WavelengthMax,
                          wavelengths.Ch1Wavelengths,
                          wavelengths.Ch2Wavelengths};
    auto reading = ::ShowCursorValues(in, session_.series1(), session_.series2());
    if (!reading)
        return;
    const QChar separator = systemDecimalSeparator();
    const bool thermal = kind_ == BuildKind::Thermal;
    const QString x = thermal ? "X = " : "";
    const QString y = thermal ? "Y = " : "";
    // A channel without a point under the cursor gets no value, not the one read before.
    auto yText = [&](const std::optional<double>& value) {
        return y + (value ? formatGeneral(*value, separator) : QString());
    };
    StatusBar1->setText(0, x + formatGeneral(reading->x, separator));
    StatusBar1->setText(1, yText(reading->y0));
    StatusBar1->setText(2, yText(reading->y1));
}
