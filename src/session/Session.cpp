#include "session/Session.h"

#include "base/NumberText.h"
#include "base/VisibleText.h"
#include "camera/CameraServerError.h"
#include "camera/CoCameraServer.h"
#include "files/CalibrationFile.h"
#include "files/ScanBlock.h"
#include "session/AsError.h"
#include "session/DeviceLayout.h"

#include <algorithm>

namespace {

const std::wstring TestPort = L"TESTPORT";

QString unknownDeviceText(const std::wstring& name, const std::vector<std::wstring>& devices) {
    QStringList names;
    for (const auto& device : devices)
        names << QString::fromStdWString(device);
    return QString("The camera server has no device named \"%1\" (it has: %2).")
        .arg(visibleText(QString::fromStdWString(name)), names.join(", "));
}

} // namespace

Session::Session(const Options& options, QObject* parent)
    : QObject(parent), kind_(options.kind), layoutKind_(options.kind),
      createServer_(options.createServer), requestedDevice_(options.deviceName),
      twoChannels_(options.twoChannels), chooseCalibrationFile_(options.chooseCalibrationFile),
      settingsFile_(options.settingsFolder),
      buffers_(layoutKind_, Device, MeasurementParameters, Wavelengths, SingleChannel),
      thermal_(camera_, Device, MeasurementParameters, [this](auto error) { report(error); }),
      settingsSender_(camera_, Device, MeasurementParameters, thermal_,
                      [this](auto error) { settingRefused(error); }),
      runControl_({[this](const auto& cancel, bool first) { startCycle(cancel, first); },
                   [this] { endRun(); },
                   [this](bool failed) {
                       if (!failed)
                           Continuous = false;
                       emit runEnded(failed);
                   },
                   [this] { emit closeReady(); }, [this](auto error) { report(error); }}) {
    connect(&thermal_, &ThermalDetector::temperaturesRead, this, &Session::temperaturesRead);
    connect(&camera_, &CameraThread::noticed, this, &Session::deviceNotice);
    if (kind_ == BuildKind::Thermal)
        thermal_.startReadout();
}

Session::~Session() = default;

void Session::report(std::exception_ptr error) {
    emit failed(asError(error));
}

// A setting refused during a run ends it: nothing is measured with the settings before.
void Session::settingRefused(std::exception_ptr error) {
    runControl_.fail();
    report(error);
    runControl_.endIfFailed();
}

void Session::attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        report(std::current_exception());
    }
}

// The start sequence. Each step that fails is reported and the steps that need no camera
// server still run, so the program is always ready to use.
bool Session::start() {
    SingleChannel = kind_ == BuildKind::Thermal;
    layoutKind_ = kind_;
    deviceLayout_ = ScanLayout::NotReported;
    Wavelengths.WavelengthCalibrated = false;
    Ch1Coefficients = {};
    Ch2Coefficients = {};
    if (!camera_.hasServer() && !startServer()) {
        resizeBuffers();
        // Without these the setup dialog would refuse its own "Scans to Save".
        MeasurementParameters.ScansToSave = 1;
        setScansToRecord(1);
        return false;
    }
    attempt([this] { connectDevice(); });
    resizeBuffers();
    attempt([this] { LoadCalibration(); });
    // Without a settings file no wavelength of the device falls outside the axis.
    if (!settingsFile_.used())
        CoverCalibratedRange(Wavelengths, Device.PixelCount, SingleChannel);
    if (deviceOpened_)
        attempt([this] { settingsSender_.sendNow(); });
    return true;
}

// The loader's reason is what a user needs to mend the installation.
bool Session::startServer() {
    try {
        camera_.create(createServer_ ? createServer_ : [] { return CoCameraServer::Create(); });
    } catch (const std::exception& error) {
        emit failed(Error(ErrorKind::ServerNotStarted,
                          "Could not start camera server\n" + QString::fromUtf8(error.what())));
        return false;
    }
    return true;
}

std::vector<std::wstring> Session::deviceNames() {
    return camera_.call<std::vector<std::wstring>>(
        [](Camera& camera) { return camera.GetDeviceList(); });
}

std::string Session::moduleOf(const std::wstring& device) {
    return camera_.call<std::string>([device](Camera& camera) { return camera.ModuleOf(device); });
}

void Session::finishStart() {
    buffers_.clearReferences();
    buffers_.resizeSeriesData();
    MeasurementParameters.ScansToSave = 1;
    setScansToRecord(1);
    thermal_.clearCalibration();
}

// The first device of the list, or the one asked for, opened, and its settings restored.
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
                throw Error(ErrorKind::UnknownDevice, unknownDeviceText(requestedDevice_, devices));
            Device.DeviceName = requestedDevice_;
        }
        auto opened = camera_.call<Camera::Opened>(
            [name = Device.DeviceName](Camera& camera) { return camera.OpenDevice(name); });
        deviceOpened_ = true;
        const ScanLayout layout = camera_.call<ScanLayout>(
            [name = Device.DeviceName](Camera& camera) { return camera.GetScanLayout(name); });
        if (!isKnownLayout(layout))
            refused = QString("The device reports a scan layout this program does not know "
                              "(%1). The device is not used.")
                          .arg(static_cast<int>(layout));
        else
            deviceLayout_ = layout;
        Device.Resolution = opened.resolution;
        Device.ClockSpeed = opened.clock;
        const bool twoChannels = layout == ScanLayout::Halves || layout == ScanLayout::Dual;
        if (opened.pixelCount < 1 || opened.pixelCount > MaxPixelCount)
            refused = QString("The device reports %1 elements per scan; this program handles 1 "
                              "to %2. The device is not used.")
                          .arg(opened.pixelCount)
                          .arg(MaxPixelCount);
        // Each channel takes every other element: an odd one would be dropped from every scan.
        else if (twoChannels && opened.pixelCount % 2 != 0)
            refused = QString("The device \"%1\" reports %2 elements per scan in a layout of two "
                              "channels, which needs an even count. The device is not used.")
                          .arg(visibleText(QString::fromStdWString(Device.DeviceName)))
                          .arg(opened.pixelCount);
        else if (refused.isEmpty())
            Device.PixelCount = opened.pixelCount;
    } catch (...) {
        emit notConnected();
        throw;
    }
    Device.Connected = refused.isEmpty() && Device.DeviceName != TestPort;
    if (!Device.Connected) {
        emit notConnected();
        if (!refused.isEmpty())
            throw Error(ErrorKind::Camera, refused);
        return;
    }
    emit connected();
    MeasurementParameters.DeviceName = Device.DeviceName;
    ReadDeviceProperties();
    useDeviceLayout();
    camera_.call([name = Device.DeviceName, mode = MeasurementParameters.TriggerMode](
                     Camera& camera) { camera.SetMode(name, mode); });
}

// A device that says how its scan is laid out decides the channels, whatever the settings file or
// a calibration file says.
void Session::useDeviceLayout() {
    const ChannelLayout layout = channelLayoutOf(deviceLayout_, kind_);
    layoutKind_ = layout.layoutKind;
    SingleChannel = layout.singleChannel.value_or(SingleChannel);
}

SettingsHolders Session::settingsHolders() {
    return {Device, MeasurementParameters, Wavelengths, SingleChannel, CalibrationFileName};
}

void Session::ReadDeviceProperties() {
    const ReadResult result = settingsFile_.read(settingsHolders());
    if (result.outcome == ReadOutcome::Read)
        return;
    MeasurementParameters.Averaging = 1;
    MeasurementParameters.IntegrationTime = 1;
    MeasurementParameters.AveragingLimitDivisor = 1;
    if (kind_ == BuildKind::Standard || twoChannels_)
        SingleChannel = false;
    if (result.outcome == ReadOutcome::Bad)
        emit failed(Error(ErrorKind::File, result.error));
}

// A device error never costs the user's settings, and without a real device the settings file
// is left alone.
void Session::shutdown() {
    if (recording_.recording()) {
        recording_.stop();
        emit recordingChanged();
    }
    if (!camera_.hasServer())
        return;
    if (deviceOpened_)
        attempt([this] {
            camera_.call([name = Device.DeviceName](Camera& camera) { camera.CloseDevice(name); });
        });
    if (Device.Connected && settingsFile_.used())
        attempt([this] { settingsFile_.write(settingsHolders()); });
    if (kind_ == BuildKind::Thermal && deviceOpened_)
        attempt([this] { camera_.call(thermal_.modeCodeJob(ThermalDetector::RunEndCode)); });
}

void Session::resizeBuffers() {
    buffers_.resize();
    const auto p = static_cast<std::size_t>(Device.PixelCount);
    Wavelengths.Ch1Wavelengths.assign(p + 1, 0.0);
    Wavelengths.Ch2Wavelengths.assign(p + 1, 0.0);
}

void Session::loadCalibrationFile(const QString& path) {
    CalibrationFileName = path;
    LoadCalibration();
    // The axis's range was the old calibration's; the new one's wavelengths must all show.
    CoverCalibratedRange(Wavelengths, Device.PixelCount, SingleChannel);
}

void Session::LoadCalibration() {
    QString path = CalibrationFileName;
    if (path.isEmpty()) {
        auto chosen = chooseCalibrationFile_ ? chooseCalibrationFile_() : std::nullopt;
        if (!chosen)
            return;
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
    if (MarksNoCalibration(Ch1Coefficients))
        return;
    // Coefficients that overflow would draw nothing and write "inf": the tables stay as they were.
    WavelengthTables computed = Wavelengths;
    bool singleChannel = SingleChannel;
    ComputeWavelengths(Ch1Coefficients, Ch2Coefficients, Device.PixelCount, layoutKind_,
                       singleChannel, computed);
    if (const auto bad = FirstNonFiniteWavelength(computed, Device.PixelCount, singleChannel))
        throw Error(ErrorKind::File,
                    QString("The calibration file \"%1\" gives no finite wavelength for pixel %2 "
                            "of channel %3; it is not used.")
                        .arg(visibleText(path))
                        .arg(bad->pixel)
                        .arg(bad->channel));
    Wavelengths = std::move(computed);
    tablesCoefficients_ = {Ch1Coefficients, Ch2Coefficients};
    SingleChannel = singleChannel;
}

ReferenceSettings Session::referenceSettings() const {
    return {visibleText(QString::fromStdWString(Device.DeviceName)),
            scanLayoutName(SingleChannel, halvesOfOneDetector()), Device.PixelCount,
            MeasurementParameters.IntegrationTime, MeasurementParameters.Averaging};
}

std::vector<double> Session::exactWavelengths(int index) const {
    if (!Wavelengths.WavelengthCalibrated || Device.PixelCount <= 0)
        return {};
    const auto pixels = static_cast<std::size_t>(Device.PixelCount);
    return ChannelWavelengths(index == 0 ? tablesCoefficients_.ch1 : tablesCoefficients_.ch2,
                              SingleChannel ? pixels : pixels / 2);
}

// The points hold values against the axis before this set-up; the next measurement draws them
// against this one.
ChartAxes Session::setUpChart() {
    ChartAxes axes{SetupBottomAxis(MeasurementParameters.WavelengthUnits, Wavelengths.WavelengthMin,
                                   Wavelengths.WavelengthMax, Device.PixelCount, SingleChannel),
                   SetupLeftMaximum(Device.Resolution, kind_)};
    buffers_.setUpChart();
    return axes;
}

void Session::setReferences(const std::optional<std::vector<double>>& dark,
                            const std::optional<std::vector<double>>& white) {
    buffers_.setReferences(dark, white);
}

bool Session::switchPlotType() {
    if (buffers_.switchPlotType())
        return true;
    emit failed(Error(ErrorKind::NoWhiteReference, "Save White reference first"));
    return false;
}

// Run control.

void Session::command(const std::function<void()>& handler) {
    runControl_.command(handler);
}

void Session::holdRun() {
    runControl_.hold();
}

void Session::releaseRun() {
    runControl_.release();
}

bool Session::single() {
    Continuous = false;
    return RunMeasurement(1);
}

bool Session::startContinuous(std::int64_t cycles) {
    Continuous = true;
    return RunMeasurement(cycles);
}

void Session::stop() {
    Continuous = false;
    runControl_.stop();
}

bool Session::requestClose() {
    Continuous = false;
    return runControl_.requestClose();
}

bool Session::RunMeasurement(std::int64_t cycles) {
    if (!Device.Connected) {
        emit failed(Error(ErrorKind::NoDevice, "No device found !"));
        return false;
    }
    runControl_.begin(Continuous, cycles);
    return true;
}

// One cycle on the camera thread: in the thermal build the first of a run sends the start code,
// which goes even when the cycle is cancelled, so the end code always has its start. A block of
// the wrong shape fails the cycle there, so the one queued behind it is not measured either.
void Session::startCycle(const RunControl::Cancel& cancel, bool first) {
    if (runControl_.cyclesInFlight() == 1)
        emit measuring(true);
    auto block = std::make_shared<CountArray>();
    auto outcome = std::make_shared<CycleOutcome>(CycleOutcome::Measured);
    CameraThread::Job startCode = first && kind_ == BuildKind::Thermal
                                      ? thermal_.modeCodeJob(ThermalDetector::RunStartCode)
                                      : CameraThread::Job();
    CameraThread::Job settings = settingsSender_.forNextCycle();
    camera_.post(
        [name = Device.DeviceName, block, outcome, startCode, settings, cancel,
         refused = settingsSender_.refused(), averaging = MeasurementParameters.Averaging,
         pixels = Device.PixelCount](Camera& camera) {
            try {
                if (startCode)
                    startCode(camera);
                if (cancel->load()) {
                    *outcome = CycleOutcome::Cancelled;
                    return;
                }
                if (settings) {
                    settings(camera);
                } else if (refused->load()) {
                    *outcome = CycleOutcome::Refused;
                    cancel->store(true);
                    return;
                }
                camera.Measure(name);
                *block = camera.ReadData(name);
                CheckScanBlock(*block, averaging, pixels);
            } catch (...) {
                cancel->store(true);
                throw;
            }
        },
        [this, block, outcome, resend = bool(settings),
         averaging = MeasurementParameters.Averaging](std::exception_ptr error) {
            settingsSender_.cycleSent(resend, !error && *outcome == CycleOutcome::Measured);
            cycleDone(error, block, *outcome, averaging);
        });
}

// A failed cycle ends the run before its error is reported, so nothing more is measured while
// an error box waits for the user. A cycle refused for its settings ends the run too; the
// refusal has been reported by the setting.
void Session::cycleDone(std::exception_ptr error, const std::shared_ptr<CountArray>& block,
                        CycleOutcome outcome, std::int32_t averaging) {
    emit measuring(runControl_.cyclesInFlight() > 1);
    if (outcome == CycleOutcome::Refused)
        runControl_.fail();
    if (outcome != CycleOutcome::Measured) {
        runControl_.cycleProcessed();
        return;
    }
    try {
        if (error)
            std::rethrow_exception(error);
        buffers_.RetrieveData(block, averaging);
        emit measured();
        ++cyclesCompleted_;
        recordScanBlock();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        runControl_.fail();
        report(error);
    }
    runControl_.cycleProcessed();
}

// A new run waits until the thermal build's end code has been sent too; it follows the last
// Measure of the run.
void Session::endRun() {
    if (kind_ != BuildKind::Thermal) {
        runControl_.ended(false);
        return;
    }
    camera_.post(thermal_.modeCodeJob(ThermalDetector::RunEndCode),
                 [this](std::exception_ptr error) {
                     if (error)
                         report(error);
                     runControl_.ended(error != nullptr);
                 });
}

// Files.

QByteArray Session::scanBlock(std::uint16_t number) const {
    static const RawDataValues noScans;
    const RawDataValues& scans = saveAverage_ ? noScans : buffers_.seriesData();
    return ScanBlockText({number, saveAverage_, SingleChannel,
                          MeasurementParameters.WavelengthUnits, Device.PixelCount,
                          MeasurementParameters.Averaging, buffers_.series1(), buffers_.series2(),
                          scans});
}

// A running recording keeps its own file and numbering: the display file is block 0.
void Session::saveDisplay(const QString& path) {
    writeDisplayFile(path, Device.PixelCount, scanBlock(0));
}

std::optional<LoadedDisplay> Session::loadDisplay(const QString& path) {
    return buffers_.loadDisplay(path);
}

void Session::chooseSeriesFile(const QString& path) {
    recording_.choose(path);
}

void Session::record() {
    if (!recording_.fileChosen())
        return;
    recording_.start();
    emit recordingChanged();
}

// The recording step of a cycle.
void Session::recordScanBlock() {
    if (!recording_.recording())
        return;
    try {
        recording_.append(scanBlock(recording_.recordedScans()));
    } catch (...) {
        emit recordingChanged();
        throw;
    }
    emit recordingChanged();
}

// Setup.

bool Session::setWavelengthUnits(bool nanometres) {
    MeasurementParameters.WavelengthUnits = nanometres && Wavelengths.WavelengthCalibrated;
    return MeasurementParameters.WavelengthUnits == nanometres;
}

void Session::applySetup(std::optional<std::int32_t> gainCode) {
    setScansToRecord(static_cast<std::uint16_t>(
        std::clamp<std::int32_t>(MeasurementParameters.ScansToSave, 0, 65535)));
    buffers_.resizeSeriesData();
    if (!camera_.hasServer())
        return;
    if (kind_ != BuildKind::Thermal)
        gainCode.reset();
    if (gainCode)
        thermal_.setGainCode(*gainCode);
    settingsSender_.post(gainCode);
}
