#include "python/Spectrometer.h"

#include "base/VisibleText.h"
#include "files/CalibrationFile.h"
#include "measurement/SetupChecks.h"
#include "processing/PlotData.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <limits>

namespace {

struct TriggerName {
    const char* name;
    std::int32_t mode;
};
constexpr TriggerName TriggerNames[] = {{"internal", 1}, {"external", 3}, {"multiple", 4}};

// Scripts run in a program that may have its own Qt application (PySide6, PyQt6); without one,
// the module makes a core application that lives as long as the process.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "halvane";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

std::unique_ptr<Session> newSession(const std::wstring& device, BuildKind kind) {
    ensureApplication();
    Session::Options options;
    options.kind = kind;
    options.deviceName = device;
    return std::make_unique<Session>(options);
}

} // namespace

Spectrometer::Spectrometer(const std::wstring& device, BuildKind kind)
    : requestedDevice_(device), kind_(kind) {
    open();
}

Spectrometer::~Spectrometer() {
    try {
        close();
    } catch (...) {
        // A failure of the exit sequence has no caller left to tell.
    }
}

std::vector<std::pair<std::wstring, std::string>> Spectrometer::devices() {
    auto session = newSession({}, BuildKind::Standard);
    std::optional<Error> failure;
    QObject::connect(session.get(), &Session::failed, [&failure](const Error& error) {
        if (!failure)
            failure = error;
    });
    if (!session->startServer())
        throw failure.value_or(Error(ErrorKind::ServerNotStarted, "Could not start camera server"));
    std::vector<std::pair<std::wstring, std::string>> list;
    for (const auto& name : session->deviceNames())
        list.emplace_back(name, session->moduleOf(name));
    return list;
}

// The start of halvane-acquire: the server, the device, the calibration file, the chart set-up;
// the first failure of it is thrown and nothing stays open.
void Spectrometer::open() {
    errors_.clear();
    session_ = newSession(requestedDevice_, kind_);
    QObject::connect(session_.get(), &Session::failed,
                     [this](const Error& error) { errors_.push_back(error); });
    try {
        if (session_->startServer()) {
            if (!calibration_.isEmpty())
                session_->setCalibrationFile(calibration_);
            session_->start();
        }
        throwFirstError();
        if (!session_->device().Connected)
            throw Error(ErrorKind::NoDevice, "No device is connected.");
        session_->setUpChart();
        session_->finishStart();
        session_->setReferences(dark_, white_);
        applySettings();
    } catch (...) {
        session_->shutdown();
        session_.reset();
        throw;
    }
}

void Spectrometer::close() {
    if (!session_)
        return;
    errors_.clear();
    session_->shutdown();
    session_.reset();
    throwFirstError();
}

void Spectrometer::throwFirstError() {
    if (errors_.empty())
        return;
    const Error first = errors_.front();
    errors_.clear();
    throw first;
}

// The session is driven from the thread that made it: its events are delivered there.
Session& Spectrometer::session() {
    if (!session_)
        throw Error(ErrorKind::Other, "The spectrometer is closed.");
    if (session_->thread() != QThread::currentThread())
        throw Error(ErrorKind::Other,
                    "A spectrometer is used from the thread that opened it, not from another.");
    return *session_;
}

const std::wstring& Spectrometer::deviceName() const {
    static const std::wstring none;
    return session_ ? session_->device().DeviceName : none;
}

void Spectrometer::applySettings() {
    TMeasurementParameters& settings = session().settings();
    settings.IntegrationTime = integrationMs_;
    settings.Averaging = averaging_;
    settings.TriggerMode = triggerMode_;
    settings.WavelengthUnits = session_->wavelengths().WavelengthCalibrated;
    settings.ScansToSave = 1;
    session_->applySetup(std::nullopt);
}

void Spectrometer::setIntegrationMs(std::int64_t ms) {
    constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max();
    if (ms < 1 || ms > Highest)
        throw BadSetting(QString("integration_ms %1 is not a whole number from 1 to %2.")
                             .arg(ms)
                             .arg(Highest)
                             .toStdString());
    session();
    integrationMs_ = static_cast<std::int32_t>(ms);
    applySettings();
}

void Spectrometer::setAveraging(std::int64_t averaging) {
    const std::int32_t limit = AveragingLimit(1, session().device().PixelCount);
    if (averaging < 1 || averaging >= limit)
        throw BadSetting(QString("averaging %1 is out of range: 1 to %2 for this device.")
                             .arg(averaging)
                             .arg(limit - 1)
                             .toStdString());
    averaging_ = static_cast<std::int32_t>(averaging);
    applySettings();
}

std::string Spectrometer::trigger() const {
    for (const auto& trigger : TriggerNames)
        if (trigger.mode == triggerMode_)
            return trigger.name;
    return {};
}

void Spectrometer::setTrigger(const std::string& mode) {
    for (const auto& trigger : TriggerNames)
        if (mode == trigger.name) {
            session();
            triggerMode_ = trigger.mode;
            applySettings();
            return;
        }
    throw BadSetting(QString("trigger %1 is none of internal, external, multiple.")
                         .arg(QString::fromStdString(mode))
                         .toStdString());
}

std::optional<QString> Spectrometer::calibration() const {
    if (calibration_.isEmpty())
        return std::nullopt;
    return calibration_;
}

// The file is checked as halvane-acquire checks --calibration, then the session starts again
// with it, so the wavelengths are the ones its start computes.
void Spectrometer::setCalibration(const std::optional<QString>& path) {
    session();
    if (path && !path->isEmpty()) {
        CalibrationCoefficients read;
        CalibrationReadOutcome outcome;
        try {
            outcome = readCalibrationFile(*path, QChar('.'), read);
        } catch (const std::exception& error) {
            throw Error(ErrorKind::File, QString::fromUtf8(error.what()));
        }
        if (outcome == CalibrationReadOutcome::NotOpened)
            throw Error(ErrorKind::File,
                        QString("Could not read the calibration file \"%1\": it cannot be opened")
                            .arg(visibleText(*path)));
    }
    session_->shutdown();
    session_.reset();
    const QString previous = calibration_;
    calibration_ = path.value_or(QString());
    try {
        open();
    } catch (...) {
        // A file the start refuses leaves the spectrometer open as it was.
        calibration_ = previous;
        open();
        throw;
    }
}

void Spectrometer::begin() {
    Session& running = session();
    errors_.clear();
    measured_ = false;
    ended_ = false;
    QObject::connect(&running, &Session::measured, [this] {
        const Session& s = *session_;
        const DeviceValues& device = s.device();
        last_ = SpectrumRecord{};
        last_.device = device.DeviceName;
        last_.singleChannel = s.singleChannel();
        last_.halvesOfOneDetector = s.halvesOfOneDetector();
        last_.resolution = device.Resolution;
        last_.percent = s.flags().WhiteValid && !s.flags().RawMode;
        last_.pixels = device.PixelCount;
        last_.averaging = s.settings().Averaging;
        last_.values.assign(s.plotValues().begin(), s.plotValues().begin() + device.PixelCount);
        last_.rawCounts = s.rawCounts();
        if (s.wavelengths().WavelengthCalibrated) {
            last_.ch1Wavelengths = s.wavelengths().Ch1Wavelengths;
            last_.ch2Wavelengths = s.wavelengths().Ch2Wavelengths;
        }
        last_.time = std::chrono::system_clock::now();
        last_.integrationMs = s.settings().IntegrationTime;
        last_.triggerMode = s.settings().TriggerMode;
        last_.calibration = s.calibrationFileName();
        last_.dark = dark_.has_value();
        last_.white = white_.has_value();
        measured_ = true;
    });
    QObject::connect(&running, &Session::runEnded, [this] { ended_ = true; });
    bool started = false;
    running.command([&running, &started] { started = running.single(); });
    if (!started && !running.runActive())
        ended_ = true;
}

void Spectrometer::runLoop() {
    QEventLoop loop;
    const auto quit =
        QObject::connect(session_.get(), &Session::runEnded, &loop, &QEventLoop::quit);
    if (!ended_)
        loop.exec();
    QObject::disconnect(quit);
}

SpectrumRecord Spectrometer::finish() {
    QObject::disconnect(session_.get(), &Session::measured, nullptr, nullptr);
    QObject::disconnect(session_.get(), &Session::runEnded, nullptr, nullptr);
    throwFirstError();
    if (!measured_)
        throw Error(ErrorKind::Other, "The measurement ended without data.");
    return last_;
}

// What Save Dark or Save White would have kept from the measurement's counts, with the dark
// reference in use now.
std::vector<double> Spectrometer::referenceOf(const SpectrumRecord& measurement, bool white) const {
    if (measurement.pixels != session_->device().PixelCount)
        throw BadSetting(QString("The reference holds %1 values; the device has %2 elements.")
                             .arg(measurement.pixels)
                             .arg(session_->device().PixelCount)
                             .toStdString());
    const auto pixels = static_cast<std::size_t>(measurement.pixels);
    ReferenceFlags flags;
    flags.SaveDarkPending = !white;
    flags.SaveWhitePending = white;
    flags.DarkValid = white && dark_.has_value();
    std::vector<double> plot(pixels, 0.0);
    std::vector<double> dark = dark_.value_or(std::vector<double>(pixels, 0.0));
    std::vector<double> reference(pixels, 0.0);
    MakePlotData(measurement.rawCounts, measurement.pixels, measurement.averaging, flags, plot,
                 dark, reference);
    return white ? reference : dark;
}

void Spectrometer::setDark(const SpectrumRecord* measurement) {
    session();
    dark_ = measurement ? std::optional(referenceOf(*measurement, false)) : std::nullopt;
    session_->setReferences(dark_, white_);
}

void Spectrometer::setWhite(const SpectrumRecord* measurement) {
    session();
    white_ = measurement ? std::optional(referenceOf(*measurement, true)) : std::nullopt;
    session_->setReferences(dark_, white_);
}
