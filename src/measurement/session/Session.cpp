#include "measurement/session/Session.h"

#include "camera/CoCameraServer.h"
#include "files/CalibrationFile.h"
#include "files/DevicePropertiesFile.h"
#include "files/ScanBlock.h"
#include "measurement/Guard.h"
#include "measurement/NumberText.h"
#include "measurement/TemperatureReply.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const std::wstring TestPort = L"TESTPORT";
const QString DataFilesFilter = QStringLiteral("Data Files [*.txt] (*.txt)");
const QString OverwriteQuestion = QStringLiteral("File already exist!Overwrite? ");
const QString NoServer = QStringLiteral("No camera server is running.");

} // namespace

Session::Session(const Options& options, QObject* parent)
    : QObject(parent), kind_(options.kind), prompts_(*options.prompts),
      createServer_(options.createServer), settingsFolder_(options.settingsFolder),
      dataFolder_(options.dataFolder), requestedDevice_(options.deviceName),
      twoChannels_(options.twoChannels) {
    if (kind_ == BuildKind::Thermal) {
        temperatureTimer_ = new QTimer(this);
        connect(temperatureTimer_, &QTimer::timeout, this,
                [this] { run([this] { GetTemperatures(); }); });
        temperatureTimer_->start(1000);
    }
}

Session::~Session() = default;

QString Session::devicePropertiesPath() const {
    return QDir(settingsFolder_).absoluteFilePath(DevicePropertiesFileName);
}

bool Session::run(const std::function<void()>& handler) {
    return guarded(prompts_, handler);
}

// The start sequence. Each step that fails shows its error and the steps that need no camera
// server still run, so the program is always ready to use.
bool Session::start() {
    SingleChannel = kind_ == BuildKind::Thermal;
    Wavelengths.WavelengthCalibrated = false;
    Ch1Coefficients = {};
    Ch2Coefficients = {};
    if (!camera_.hasServer() && !startServer()) {
        resizeBuffers();
        // Without these the setup dialog would refuse its own "Scans to Save".
        MeasurementParameters.ScansToSave = 1;
        ScansToRecord = 1;
        return false;
    }
    run([this] { connectDevice(); });
    resizeBuffers();
    run([this] { LoadCalibration(); });
    if (settingsFolder_.isEmpty())
        coverWavelengthRange();
    if (deviceOpened_)
        run([this] { SendMeasurementSettings(); });
    return true;
}

bool Session::startServer() {
    prompts_.message("Click to Start search for connected devices. This may take a few moments",
                     ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
    try {
        camera_.create(createServer_ ? createServer_ : [] { return CoCameraServer::Create(); });
    } catch (const std::exception& error) {
        // The loader's reason is what a user needs to mend the installation.
        const QString reason = QString::fromUtf8(error.what());
        std::fprintf(stderr, "%s: could not start camera server: %s\n",
                     qPrintable(ApplicationTitle), qPrintable(reason));
        prompts_.message("Could not start camera server\n" + reason, ApplicationTitle,
                         PromptIcon::None, PromptButtons::Ok);
        return false;
    }
    return true;
}

std::vector<std::wstring> Session::deviceNames() {
    return camera_.call<std::vector<std::wstring>>(
        [](Camera& camera) { return camera.GetDeviceList(); });
}

void Session::finishStart() {
    Flags.SaveWhitePending = Flags.SaveDarkPending = Flags.DarkValid = Flags.WhiteValid = false;
    resizeSeriesData();
    MeasurementParameters.ScansToSave = 1;
    ScansToRecord = 1;
    Cal10Done = false;
    Cal50Done = false;
}

// The first device of the list, opened, and its settings restored.
void Session::connectDevice() {
    MeasurementParameters.TriggerMode = 1;
    QString refused;
    try {
        auto devices = deviceNames();
        if (devices.empty())
            throw CameraServerError("The camera server reports no device.");
        Device.DeviceName = devices.front();
        if (!requestedDevice_.empty()) {
            if (std::find(devices.begin(), devices.end(), requestedDevice_) == devices.end())
                throw CameraServerError(QString("The camera server has no device named \"%1\".")
                                            .arg(QString::fromStdWString(requestedDevice_))
                                            .toStdString());
            Device.DeviceName = requestedDevice_;
        }
        auto opened = camera_.call<Camera::Opened>(
            [name = Device.DeviceName](Camera& camera) { return camera.OpenDevice(name); });
        deviceOpened_ = true;
        Device.Resolution = opened.resolution;
        Device.ClockSpeed = opened.clock;
        if (opened.pixelCount < 1 || opened.pixelCount > MaxPixelCount)
            refused = QString("The device reports %1 elements per scan; this program handles 1 "
                              "to %2. The device is not used.")
                          .arg(opened.pixelCount)
                          .arg(MaxPixelCount);
        else
            Device.PixelCount = opened.pixelCount;
    } catch (...) {
        reportNotConnected();
        throw;
    }
    Device.Connected = refused.isEmpty() && Device.DeviceName != TestPort;
    if (!Device.Connected) {
        reportNotConnected();
        if (!refused.isEmpty())
            throw std::runtime_error(refused.toStdString());
        return;
    }
    emit connected();
    MeasurementParameters.DeviceName = Device.DeviceName;
    ReadDeviceProperties();
    camera_.call([name = Device.DeviceName, mode = MeasurementParameters.TriggerMode](
                     Camera& camera) { camera.SetMode(name, mode); });
}

void Session::reportNotConnected() {
    emit notConnected();
}

void Session::ReadDeviceProperties() {
    auto result = settingsFolder_.isEmpty()
                      ? ReadResult{}
                      : readDeviceProperties(devicePropertiesPath(), systemDecimalSeparator());
    if (result.outcome != ReadOutcome::Read) {
        MeasurementParameters.Averaging = 1;
        MeasurementParameters.IntegrationTime = 1;
        MeasurementParameters.AveragingLimitDivisor = 1;
        if (kind_ == BuildKind::Standard || twoChannels_)
            SingleChannel = false;
        if (result.outcome == ReadOutcome::Bad)
            showError(prompts_, result.error);
        return;
    }
    const DeviceProperties& v = result.values;
    Wavelengths.WavelengthMin = v.WavelengthMin;
    Wavelengths.WavelengthMax = v.WavelengthMax;
    Device.PortAddress = v.PortAddress;
    Device.ClockSpeed = v.ClockSpeed;
    SingleChannel = v.SingleChannel;
    MeasurementParameters.Averaging = v.Averaging;
    MeasurementParameters.IntegrationTime = v.IntegrationTime;
    MeasurementParameters.AveragingLimitDivisor = v.AveragingLimitDivisor;
    MeasurementParameters.ScansToSave = v.ScansToSave;
    MeasurementParameters.DisplayCh1 = v.DisplayCh1;
    MeasurementParameters.DisplayCh2 = v.DisplayCh2;
    MeasurementParameters.WavelengthUnits = v.WavelengthUnits;
    MeasurementParameters.TriggerMode = v.TriggerMode;
    CalibrationFileName = v.CalibrationFileName;
}

void Session::WriteDeviceProperties() {
    DeviceProperties v;
    v.WavelengthMin = Wavelengths.WavelengthMin;
    v.WavelengthMax = Wavelengths.WavelengthMax;
    v.PortAddress = Device.PortAddress;
    v.ClockSpeed = Device.ClockSpeed;
    v.Resolution = Device.Resolution;
    v.PixelCount = Device.PixelCount;
    v.SingleChannel = SingleChannel;
    v.Averaging = MeasurementParameters.Averaging;
    v.IntegrationTime = MeasurementParameters.IntegrationTime;
    v.AveragingLimitDivisor = MeasurementParameters.AveragingLimitDivisor;
    v.ScansToSave = MeasurementParameters.ScansToSave;
    v.DisplayCh1 = MeasurementParameters.DisplayCh1;
    v.DisplayCh2 = MeasurementParameters.DisplayCh2;
    v.WavelengthUnits = MeasurementParameters.WavelengthUnits;
    v.TriggerMode = MeasurementParameters.TriggerMode;
    v.CalibrationFileName = CalibrationFileName;
    writeDeviceProperties(devicePropertiesPath(), v, systemDecimalSeparator());
}

// A device error never costs the user's settings, and without a real device the settings file
// is left alone.
void Session::shutdown() {
    if (Recording)
        stopRecording();
    if (!camera_.hasServer())
        return;
    if (deviceOpened_)
        run([this] {
            camera_.call([name = Device.DeviceName](Camera& camera) { camera.CloseDevice(name); });
        });
    if (Device.Connected && !settingsFolder_.isEmpty())
        run([this] { WriteDeviceProperties(); });
    if (kind_ == BuildKind::Thermal && deviceOpened_)
        run([this] { camera_.call(modeCodeJob(160)); });
}

// Waits for the server: called by the start sequence, before the window is in view.
void Session::SendMeasurementSettings() {
    try {
        camera_.call(settingsJob());
        settingsStale_ = false;
    } catch (...) {
        settingsStale_ = true;
        throw;
    }
}

void Session::resizeBuffers() {
    const auto p = static_cast<std::size_t>(Device.PixelCount);
    RawCounts.assign(p, 0);
    // The chart reads channel 2 up to index off + P.
    PlotValues.assign(p + p / 2 + 1, 0.0);
    DarkReference.assign(p, 0.0);
    WhiteReference.assign(p, 0.0);
    Wavelengths.Ch1Wavelengths.assign(p + 1, 0.0);
    Wavelengths.Ch2Wavelengths.assign(p + 1, 0.0);
}

// Without a settings file the wavelength range is the calibration's own, so no wavelength of
// the device falls outside it.
void Session::coverWavelengthRange() {
    if (!Wavelengths.WavelengthCalibrated || Device.PixelCount <= 0)
        return;
    const auto p = static_cast<std::size_t>(Device.PixelCount);
    const std::size_t perChannel = SingleChannel ? p : p / 2;
    if (perChannel == 0)
        return;
    const auto first = Wavelengths.Ch1Wavelengths.begin();
    auto [low, high] = std::minmax_element(first, first + static_cast<std::ptrdiff_t>(perChannel));
    double lowest = *low, highest = *high;
    if (!SingleChannel) {
        const auto second = Wavelengths.Ch2Wavelengths.begin();
        auto [low2, high2] =
            std::minmax_element(second, second + static_cast<std::ptrdiff_t>(perChannel));
        lowest = std::min(lowest, *low2);
        highest = std::max(highest, *high2);
    }
    Wavelengths.WavelengthMin = std::floor(lowest);
    Wavelengths.WavelengthMax = std::ceil(highest) + 1.0;
}

void Session::resizeSeriesData() {
    keepScans();
    const auto rows = static_cast<std::size_t>(std::max(0, MeasurementParameters.Averaging));
    SeriesData.resize(rows);
    for (auto& row : SeriesData)
        row.resize(static_cast<std::size_t>(Device.PixelCount), 0);
}

void Session::LoadCalibration() {
    QString path = CalibrationFileName;
    if (path.isEmpty()) {
        QString folder = openDialogFolder_.isEmpty() ? dataFolder_ : openDialogFolder_;
        // The open-file dialog keeps this filter, also for Load Display.
        openDialogFilter_ = "ini files (*.ini)";
        auto chosen = prompts_.openFile(openDialogFilter_, folder);
        if (!chosen)
            return;
        openDialogFolder_ = QFileInfo(*chosen).absolutePath();
        path = *chosen;
    }
    // A file that was read is remembered, and coefficients read before a bad line keep their
    // new values. A file refused unread (a device, a FIFO, no lines) is forgotten, so the next
    // start asks for a file instead of meeting it again.
    CalibrationCoefficients read{Ch1Coefficients, Ch2Coefficients};
    auto remember = [&] {
        CalibrationFileName = path;
        Ch1Coefficients = read.ch1;
        Ch2Coefficients = read.ch2;
    };
    CalibrationReadOutcome outcome;
    try {
        outcome = readCalibrationFile(path, systemDecimalSeparator(), read);
    } catch (const UnreadableFile&) {
        if (CalibrationFileName == path)
            CalibrationFileName.clear();
        throw;
    } catch (...) {
        remember();
        throw;
    }
    if (outcome == CalibrationReadOutcome::NotOpened)
        return;
    remember();
    if (!MarksNoCalibration(Ch1Coefficients))
        ComputeWavelengths(Ch1Coefficients, Ch2Coefficients, Device.PixelCount, kind_,
                           SingleChannel, Wavelengths);
}

ChartAxes Session::setUpChart() {
    const std::int32_t p = Device.PixelCount;
    ChartAxes axes{SetupBottomAxis(MeasurementParameters.WavelengthUnits, Wavelengths.WavelengthMin,
                                   Wavelengths.WavelengthMax, p, SingleChannel),
                   SetupLeftMaximum(Device.Resolution, kind_)};
    Flags.RawMode = true;
    Series1.appendPoints(static_cast<std::size_t>(p) + 2);
    Series2.appendPoints(static_cast<std::size_t>(p) + 2);
    // The points hold values against the axis before this set-up; the next measurement draws
    // them against this one.
    Series1.drawFirst(0);
    Series2.drawFirst(0);
    return axes;
}

// A block holds the scans of the averaging it was measured with, also when the setup dialog has
// changed the averaging since.
void Session::RetrieveData(const std::shared_ptr<const CountArray>& block, std::int32_t averaging) {
    SumScans(*block, averaging, Device.PixelCount, SingleChannel, kind_, RawCounts);
    unkeptScans_ = block;
    measuredAveraging_ = averaging;
    MakePlotData();
}

void Session::keepScans() const {
    if (!unkeptScans_)
        return;
    KeepScans(*unkeptScans_, measuredAveraging_, Device.PixelCount, SeriesData);
    unkeptScans_.reset();
}

const RawDataValues& Session::seriesData() const {
    keepScans();
    return SeriesData;
}

void Session::MakePlotData() {
    ::MakePlotData(RawCounts, Device.PixelCount, measuredAveraging_, Flags, PlotValues,
                   DarkReference, WhiteReference);
    FillChartSeries();
}

void Session::FillChartSeries() {
    ChartInputs in{Device.PixelCount,
                   SingleChannel,
                   MeasurementParameters.WavelengthUnits,
                   displayCh1_,
                   displayCh2_,
                   PlotValues,
                   Wavelengths.Ch1Wavelengths,
                   Wavelengths.Ch2Wavelengths,
                   Wavelengths.WavelengthMin,
                   Wavelengths.WavelengthMax};
    ::FillChartSeries(in, Series1, Series2);
}

void Session::setChannelsShown(bool ch1, bool ch2) {
    displayCh1_ = ch1;
    displayCh2_ = ch2;
}

void Session::setSaveAverage(bool average) {
    saveAverage_ = average;
}

void Session::saveDark() {
    Flags.SaveDarkPending = true;
    Flags.DarkValid = false;
}

void Session::saveWhite() {
    Flags.SaveWhitePending = true;
    Flags.WhiteValid = false;
}

void Session::setReferences(const std::optional<std::vector<double>>& dark,
                            const std::optional<std::vector<double>>& white) {
    const auto take = [this](const std::vector<double>& from, std::vector<double>& to) {
        if (from.size() != static_cast<std::size_t>(Device.PixelCount))
            throw std::invalid_argument("a reference holds a value for each element");
        to = from;
    };
    if (dark)
        take(*dark, DarkReference);
    if (white)
        take(*white, WhiteReference);
    Flags.DarkValid = dark.has_value();
    Flags.WhiteValid = white.has_value();
    Flags.RawMode = !white.has_value();
}

bool Session::switchPlotType() {
    if (Flags.RawMode) {
        if (!Flags.WhiteValid) {
            prompts_.message("Save White reference first", "Init", PromptIcon::Error,
                             PromptButtons::Ok);
            return false;
        }
        Flags.RawMode = false;
    } else {
        Flags.RawMode = true;
        Flags.DarkValid = false;
        Flags.WhiteValid = false;
    }
    return true;
}

// Run control. Commands never overlap a cycle: one given while cycles are in flight waits until
// every cycle started before it has been processed, and runs before the next one starts, in the
// order given.
void Session::command(const std::function<void()>& handler) {
    // Behind the commands still waiting, which a dialog holds.
    if (cyclesInFlight_ > 0 || (runActive_ && !deferred_.empty())) {
        deferred_.push_back(handler);
        return;
    }
    runCommand(handler);
}

void Session::runCommand(const std::function<void()>& handler) {
    holdRun();
    run(handler);
    releaseRun();
}

void Session::holdRun() {
    ++holds_;
}

// A command that waited for the user held the run; let it go on.
void Session::releaseRun() {
    --holds_;
    if (holds_ == 0 && runActive_)
        QTimer::singleShot(0, this, [this] { afterCycle(); });
}

bool Session::single() {
    Continuous = false;
    cyclesToStart_ = -1;
    return RunMeasurement();
}

bool Session::startContinuous(std::int64_t cycles) {
    Continuous = true;
    cyclesToStart_ = cycles > 0 ? cycles : -1;
    return RunMeasurement();
}

void Session::stop() {
    Continuous = false;
}

bool Session::requestClose() {
    Continuous = false;
    if (!runActive_ && cyclesInFlight_ == 0)
        return true;
    closeRequested_ = true;
    return false;
}

bool Session::RunMeasurement() {
    if (!Device.Connected) {
        prompts_.message("No device found !", "Init", PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    runActive_ = true;
    runFailed_ = false;
    runCancelled_ = std::make_shared<std::atomic<bool>>(false);
    if (kind_ == BuildKind::Thermal)
        startCycle(modeCodeJob(162));
    else
        startCycle();
    fillPipeline();
    return true;
}

CameraThread::Job Session::settingsJob() const {
    return [name = Device.DeviceName, p = MeasurementParameters](Camera& camera) {
        camera.SetMode(name, p.TriggerMode);
        camera.SetAveraging(name, p.Averaging);
        camera.SetIntegrationTime(name, p.IntegrationTime);
    };
}

// After any mode code other than a trigger mode, the server is given the trigger mode again.
CameraThread::Job Session::modeCodeJob(std::int32_t code) const {
    return
        [name = Device.DeviceName, code, mode = MeasurementParameters.TriggerMode](Camera& camera) {
            camera.SetMode(name, code);
            camera.SetMode(name, mode);
        };
}

// While a continuous run has nothing waiting, the next cycle is queued behind the one being
// measured, so the camera starts it the moment the last one is read.
void Session::fillPipeline() {
    while (runActive_ && Continuous && !closeRequested_ && !runFailed_ && deferred_.empty() &&
           holds_ == 0 && cyclesInFlight_ < PipelineDepth && cyclesToStart_ != 0)
        startCycle();
}

void Session::startCycle(CameraThread::Job prefix) {
    if (cyclesToStart_ > 0 && --cyclesToStart_ == 0)
        Continuous = false;
    if (++cyclesInFlight_ == 1)
        emit measuring(true);
    auto block = std::make_shared<CountArray>();
    auto skipped = std::make_shared<bool>(false);
    // Settings that failed go once more, with the next cycle started.
    CameraThread::Job settings = settingsStale_ ? settingsJob() : CameraThread::Job();
    settingsStale_ = false;
    camera_.post(
        [name = Device.DeviceName, block, skipped, settings, prefix,
         cancelled = runCancelled_](Camera& camera) {
            // A cycle queued behind one that failed is not measured.
            if (cancelled->load()) {
                *skipped = true;
                return;
            }
            try {
                if (prefix)
                    prefix(camera);
                if (settings)
                    settings(camera);
                camera.Measure(name);
                *block = camera.ReadData(name);
            } catch (...) {
                cancelled->store(true);
                throw;
            }
        },
        [this, block, skipped, resend = bool(settings),
         averaging = MeasurementParameters.Averaging](std::exception_ptr error) {
            if (resend && error)
                settingsStale_ = true;
            cycleDone(error, block, *skipped, averaging);
        });
}

void Session::cycleDone(std::exception_ptr error, const std::shared_ptr<CountArray>& block,
                        bool skipped, std::int32_t averaging) {
    --cyclesInFlight_;
    emit measuring(cyclesInFlight_ > 0);
    if (!skipped) {
        // The run has failed before its error box waits for the user: nothing more is measured
        // meanwhile, and the cycles still in flight end it.
        run([&] {
            try {
                if (error)
                    std::rethrow_exception(error);
                RetrieveData(block, averaging);
                emit measured();
                ++cyclesCompleted_;
                recordScanBlock();
            } catch (...) {
                runFailed_ = true;
                runCancelled_->store(true);
                throw;
            }
        });
    }
    if (runFailed_) {
        // The run ends once nothing is in flight; the buttons keep their run-time state.
        if (cyclesInFlight_ == 0 && runActive_)
            finishRun(false);
        return;
    }
    afterCycle();
}

// Between cycles: the commands given meanwhile once every cycle started before them is
// processed, then the next cycles or the run's end.
void Session::afterCycle() {
    if (!runActive_ || endCodeInFlight_ || holds_ > 0)
        return;
    if (!deferred_.empty()) {
        if (cyclesInFlight_ == 0)
            runDeferred();
        return;
    }
    if (Continuous && !closeRequested_)
        fillPipeline();
    else if (cyclesInFlight_ == 0)
        endRun();
}

void Session::runDeferred() {
    auto next = std::move(deferred_.front());
    deferred_.pop_front();
    runCommand(next);
}

// A new run waits until the thermal build's end code has been sent too; it follows the last
// Measure of the run.
void Session::endRun() {
    if (kind_ != BuildKind::Thermal) {
        finishRun(true);
        return;
    }
    // A command given meanwhile comes back here; one end code is sent per run.
    endCodeInFlight_ = true;
    camera_.post(modeCodeJob(160), [this](std::exception_ptr error) {
        endCodeInFlight_ = false;
        finishRun(run([&] {
            if (error)
                std::rethrow_exception(error);
        }));
    });
}

// Commands given during the last cycle still run, also after an error.
void Session::finishRun(bool enableButtons) {
    runActive_ = false;
    emit runFinished(enableButtons);
    while (!deferred_.empty() && cyclesInFlight_ == 0)
        runDeferred();
    if (closeRequested_)
        emit closeReady();
}

// Files.

QByteArray Session::scanBlock(std::uint16_t number) const {
    if (!saveAverage_)
        keepScans();
    return ScanBlockText({number, saveAverage_, SingleChannel,
                          MeasurementParameters.WavelengthUnits, Device.PixelCount,
                          MeasurementParameters.Averaging, Series1, Series2, SeriesData});
}

bool Session::mayOverwrite(const QString& path) {
    return !QFileInfo::exists(path) ||
           prompts_.message(OverwriteQuestion, ApplicationTitle, PromptIcon::Question,
                            PromptButtons::YesNo) == PromptAnswer::Yes;
}

// A running recording keeps its own file and numbering: the display file is block 0.
void Session::saveDisplay() {
    auto path = prompts_.saveFile(DataFilesFilter, "txt");
    if (!path || !mayOverwrite(*path))
        return;
    writeDisplayFile(*path, Device.PixelCount, scanBlock(0));
}

std::optional<LoadedDisplay> Session::loadDisplay() {
    auto path = prompts_.openFile(openDialogFilter_, openDialogFolder_);
    if (!path)
        return std::nullopt;
    openDialogFolder_ = QFileInfo(*path).absolutePath();
    return loadDisplayFile(*path, Series1);
}

void Session::record() {
    if (!SeriesFileReady) {
        chooseSeriesFile();
        return;
    }
    if (!StartSeriesFile())
        return;
    Recording = true;
    RecordedScans = 0;
    emit recordingChanged();
}

// The series file selection: the chosen name is kept with the recording.
void Session::chooseSeriesFile() {
    auto path = prompts_.saveFile(DataFilesFilter, "txt");
    if (!path)
        return;
    if (QFileInfo::exists(*path)) {
        SeriesFileReady = mayOverwrite(*path);
    } else {
        QFile file(*path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(
                QString("Cannot create %1: %2").arg(*path, file.errorString()).toStdString());
        SeriesFileReady = true;
    }
    if (SeriesFileReady)
        seriesFileName_ = *path;
}

// A file that cannot be created starts no recording.
bool Session::StartSeriesFile() {
    auto file = std::make_unique<SeriesFile>(seriesFileName_);
    try {
        file->start(seriesDateTimeLine(QDateTime::currentDateTime(), QLocale::system()));
    } catch (const SeriesFileError& error) {
        prompts_.message("File io error\n" + error.detail(), ApplicationTitle, PromptIcon::Error,
                         PromptButtons::Ok);
        return false;
    }
    seriesFile_ = std::move(file);
    return true;
}

// The recording step of a cycle. A block that cannot be written ends the recording; the blocks
// before it stay in the file.
void Session::recordScanBlock() {
    if (!Recording)
        return;
    try {
        seriesFile_->append(scanBlock(RecordedScans));
    } catch (...) {
        stopRecording();
        throw;
    }
    ++RecordedScans;
    if (RecordedScans >= ScansToRecord)
        stopRecording();
    else
        emit recordingChanged();
}

void Session::stopRecording() {
    Recording = false;
    if (seriesFile_)
        seriesFile_->close();
    seriesFile_.reset();
    SeriesFileReady = false;
    emit recordingChanged();
}

// Setup.

bool Session::setWavelengthUnits(bool nanometres) {
    MeasurementParameters.WavelengthUnits = nanometres && Wavelengths.WavelengthCalibrated;
    return MeasurementParameters.WavelengthUnits == nanometres;
}

void Session::applySetup(std::optional<std::int32_t> gainCode) {
    ScansToRecord = static_cast<std::uint16_t>(
        std::clamp<std::int32_t>(MeasurementParameters.ScansToSave, 0, 65535));
    resizeSeriesData();
    if (!camera_.hasServer())
        return;
    if (kind_ == BuildKind::Thermal && gainCode) {
        GainCode = *gainCode;
        postSetting(modeCodeJob(GainCode));
    }
    postSetting(settingsJob());
}

// A setting the server refuses is shown; the next cycle sends the settings again.
void Session::postSetting(CameraThread::Job job) {
    camera_.post(std::move(job), [this](std::exception_ptr error) {
        if (!error)
            return;
        settingsStale_ = true;
        run([&] { std::rethrow_exception(error); });
    });
}

// Thermal build: temperatures.

void Session::calibrateTemperature10() {
    calibrateTemperature("Doing Cal 10", Cal10Readings, Cal10Done);
}

void Session::calibrateTemperature50() {
    calibrateTemperature("Doing Cal 50", Cal50Readings, Cal50Done);
}

void Session::calibrateTemperature(const QString& text, std::array<std::int32_t, 3>& readings,
                                   bool& done) {
    prompts_.message(text, ApplicationTitle, PromptIcon::None, PromptButtons::Ok);
    if (!camera_.hasServer())
        throw std::runtime_error(NoServer.toStdString());
    askTemperatures([this, &readings, &done](std::exception_ptr error, const std::wstring& reply) {
        run([&] {
            if (error)
                std::rethrow_exception(error);
            StoreTemperatureReadings(reply, readings);
            done = true;
        });
    });
}

void Session::askTemperatures(
    std::function<void(std::exception_ptr, const std::wstring&)> answered) {
    auto reply = std::make_shared<std::wstring>();
    camera_.post([name = Device.DeviceName,
                  reply](Camera& camera) { *reply = camera.SendCommand(name, L"J"); },
                 [reply, answered = std::move(answered)](std::exception_ptr error) {
                     answered(error, *reply);
                 });
}

// Once a second while both calibrations are done; a job posted during a cycle runs after it.
void Session::GetTemperatures() {
    if (!Cal10Done || !Cal50Done || !camera_.hasServer() || temperaturePending_)
        return;
    temperaturePending_ = true;
    askTemperatures([this](std::exception_ptr error, const std::wstring& reply) {
        temperaturePending_ = false;
        std::array<std::optional<std::int32_t>, 3> temperatures;
        try {
            if (error)
                std::rethrow_exception(error);
            if (!Cal10Done || !Cal50Done) {
                temperatureErrorShown_ = false;
                return;
            }
            auto raw = SplitTemperatureReply(reply);
            for (int k = 0; k < 3; ++k)
                temperatures[k] = SensorTemperature(raw[k], Cal10Readings[k], Cal50Readings[k]);
            temperatureErrorShown_ = false;
        } catch (const std::exception& e) {
            emit temperaturesRead({});
            // Said once, not every second.
            if (!temperatureErrorShown_) {
                temperatureErrorShown_ = true;
                showError(prompts_, QString::fromUtf8(e.what()));
            }
            return;
        }
        emit temperaturesRead(temperatures);
    });
}
