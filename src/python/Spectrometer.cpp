/*
 * Drives a Session from the thread that opened it, and runs a Qt event loop whenever it waits for
 * the camera. Settings live in fields and are pushed by applySettings. sendOrUndo sends the
 * previous values again when the device refuses a new one. measure() and streams share the run
 * state: looping_ while a loop runs, streaming_, the stop, close and interrupt flags, ended_, and
 * the measured_ queue filled by the session's measured signal. A close or stop asked from code
 * running inside a loop only sets a flag, which the loop acts on. Interval streams are paced by a
 * single-shot timer, clock_ and schedule_. Dark and white references are computed from raw counts
 * and checked against the session's settings before each run.
 */
#include "python/Spectrometer.h"

#include "base/VisibleText.h"
#include "files/CalibrationFile.h"
#include "measurement/SetupChecks.h"
#include "measurement/TriggerModes.h"
#include "processing/PlotData.h"
#include "session/MeasurementExport.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {

// A gain word and the code sent to the device for it.
struct GainName {
    const char* name;
    std::int32_t code;
};
// Searched by name in gainCodeOf and by code in gain().
constexpr GainName GainNames[] = {{"normal", 65}, {"high", 64}};

// The build is checked before the name, so "high" on a standard build reports that thermal=True is
// needed. Matching is exact: "High" is refused.
std::int32_t gainCodeOf(BuildKind kind, const std::string& gain) {
    if (kind != BuildKind::Thermal)
        throw BadSetting("gain needs thermal=True.");
    for (const auto& known : GainNames)
        if (gain == known.name)
            return known.code;
    throw BadSetting(QString("gain %1 is neither normal nor high.")
                         .arg(visibleText(QString::fromStdString(gain)))
                         .toStdString());
}

// Scripts run in a program that may have its own Qt application (PySide6, PyQt6); without one,
// the module makes a core application that lives as long as the process.
void ensureApplication() {
    // An application the host program already made is used as it is.
    if (QCoreApplication::instance())
        return;
    // Static, because QCoreApplication keeps references to argc and argv for its whole life, and
    // this application is never deleted here.
    static int argc = 1;
    static char name[] = "halvane";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Waiting with nothing to release and no interrupt to look for, as when the spectrometer is
// destroyed.
class PlainWaiter : public Waiter {
public:
    // The loop runs on the calling thread and is never interrupted, so runLoop ends only when its
    // done condition holds.
    void run(const std::function<void()>& loop) override { loop(); }
    bool interrupted() override { return false; }
};

// How often the running loop checks for a signal and for asked stops and closes. A Ctrl+C is
// therefore acted on within about this time.
constexpr int InterruptCheckMs = 50;

// The application must exist before the Session, whose signals and timers need Qt's event
// machinery.
std::unique_ptr<Session> newSession(const std::wstring& device, BuildKind kind) {
    ensureApplication();
    Session::Options options;
    options.kind = kind;
    options.deviceName = device;
    return std::make_unique<Session>(options);
}

} // namespace

// The interval timer is made before open(), because the runs that open() connects use it. Its
// timeout starts the next timed measurement. PreciseTimer keeps the interval grid close to the
// millisecond. The gain is converted before open(), so a bad name opens nothing.
Spectrometer::Spectrometer(const std::wstring& device, BuildKind kind,
                           const std::optional<std::string>& gain)
    : requestedDevice_(device), kind_(kind) {
    ensureApplication();
    intervalTimer_ = std::make_unique<QTimer>();
    intervalTimer_->setSingleShot(true);
    intervalTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(intervalTimer_.get(), &QTimer::timeout, [this] { startTimed(); });
    if (gain)
        gainCode_ = gainCodeOf(kind, *gain);
    open();
}

// Stops a stream with a waiter that neither releases nor watches for signals, then runs the normal
// close.
Spectrometer::~Spectrometer() {
    try {
        PlainWaiter waiter;
        stopStream(waiter);
        close();
    } catch (...) {
        // A failure of the exit sequence has no caller left to tell.
    }
}

// Uses a temporary standard session. When the server does not start, the recorded failure is
// thrown, or a generic ServerNotStarted error if none was recorded.
std::vector<std::pair<std::wstring, std::string>> Spectrometer::devices() {
    auto session = newSession({}, BuildKind::Standard);
    std::optional<Error> failure;
    // Only the first failure is kept.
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
    // Errors of an earlier session are dropped. The failed signal then appends to errors_ for this
    // session's whole life, and each throwFirstError consumes them.
    errors_.clear();
    session_ = newSession(requestedDevice_, kind_);
    QObject::connect(session_.get(), &Session::failed,
                     [this](const Error& error) { errors_.push_back(error); });
    try {
        // The calibration file is given before start(), so the wavelengths that the start computes
        // come from it.
        if (session_->startServer()) {
            if (!calibration_.isEmpty())
                session_->setCalibrationFile(calibration_);
            session_->start();
        }
        // A start that failed, or a server that did not start, leaves its error in errors_ and is
        // thrown here. A device that is not connected, with no error recorded, becomes NoDevice.
        throwFirstError();
        if (!session_->device().Connected)
            throw Error(ErrorKind::NoDevice, "No device is connected.");
        session_->setUpChart();
        session_->finishStart();
        // References and settings are applied again, so reopening after a calibration change keeps
        // the dark, white, integration, averaging, trigger and gain.
        session_->setReferences(dark_, white_);
        connectRun();
        applySettings(gainCode_);
    } catch (...) {
        // On any failure the session is shut down and dropped. Later calls then raise "The
        // spectrometer is closed."
        session_->shutdown();
        session_.reset();
        throw;
    }
}

void Spectrometer::close() {
    // A close asked while a loop runs, from a signal handler or a timer of that loop, is only
    // recorded. runLoop or waitForCamera performs it when the loop ends and throws there.
    if (looping_) {
        closeAsked_ = true;
        return;
    }
    // A second close does nothing.
    if (!session_)
        return;
    if (streaming_) {
        PlainWaiter waiter;
        stopStream(waiter);
    }
    shutDown();
    // Errors that arose during the shutdown are raised after the session is gone.
    throwFirstError();
}

void Spectrometer::shutDown() {
    // Errors are cleared first, so close() reports only failures of the shutdown itself. The
    // stream state and queued records go with the session.
    errors_.clear();
    streaming_ = false;
    measured_.clear();
    intervalTimer_->stop();
    session_->shutdown();
    session_.reset();
}

// Only the first recorded error is thrown; the rest are dropped. The list is emptied before the
// throw, so the next check starts clean.
void Spectrometer::throwFirstError() {
    if (errors_.empty())
        return;
    const Error first = errors_.front();
    errors_.clear();
    throw first;
}

// The session is driven from the thread that made it: its events are delivered there.
Session& Spectrometer::session() {
    // The thread check relies on the session's QObject thread, which is the thread that opened it.
    if (!session_)
        throw Error(ErrorKind::Other, "The spectrometer is closed.");
    if (session_->thread() != QThread::currentThread())
        throw Error(ErrorKind::Other,
                    "A spectrometer is used from the thread that opened it, not from another.");
    return *session_;
}

// Settings and references change between runs; a stream is ended first.
Session& Spectrometer::idleSession() {
    // looping_ is checked first, so a call made from code running inside the event loop gets the
    // measuring message.
    if (looping_)
        throw Error(ErrorKind::Other,
                    "The spectrometer is measuring: settings, references and measurements wait "
                    "until the measurement has returned.");
    Session& running = session();
    if (streaming_)
        throw Error(ErrorKind::Other,
                    "The spectrometer is streaming: end the stream (break out of its loop, or "
                    "close it) first.");
    return running;
}

const std::wstring& Spectrometer::deviceName() const {
    // A static empty name lets the returned reference stay valid after the session is gone.
    static const std::wstring none;
    return session_ ? session_->device().DeviceName : none;
}

// Goes through session(), so it requires an open spectrometer on its own thread. Exactly one scan
// is saved per measurement. The wavelength unit follows whether the session's wavelengths are
// calibrated. The gain code is passed only when the caller gives one.
void Spectrometer::applySettings(std::optional<std::int32_t> gainCode) {
    TMeasurementParameters& settings = session().settings();
    settings.IntegrationTime = integrationMs_;
    settings.Averaging = averaging_;
    settings.TriggerMode = triggerMode_;
    settings.WavelengthUnits = session_->wavelengths().WavelengthCalibrated;
    settings.ScansToSave = 1;
    session_->applySetup(gainCode);
}

void Spectrometer::setIntegrationMs(std::int64_t ms) {
    // The field is an int32, so the range is 1 to 2147483647. Both 0 and 2147483648 are refused.
    // The range is checked before the state, so a bad value is refused even while measuring.
    constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max();
    if (ms < 1 || ms > Highest)
        throw BadSetting(QString("integration_ms %1 is not a whole number from 1 to %2.")
                             .arg(ms)
                             .arg(Highest)
                             .toStdString());
    // Called only for its checks: the spectrometer must be open and on this thread, with no
    // measurement or stream running.
    idleSession();
    const std::int32_t previous = integrationMs_;
    integrationMs_ = static_cast<std::int32_t>(ms);
    // The undo lambda captures `previous` by reference. That is sound because sendOrUndo calls it
    // before returning.
    sendOrUndo(QString("integration_ms %1").arg(ms), [&] { integrationMs_ = previous; });
}

void Spectrometer::setAveraging(std::int64_t averaging) {
    // Here the state check comes first, because the limit needs the device's element count. The
    // limit is exclusive: with a limit of 1024, values 1 to 1023 are accepted, and the message
    // names 1023.
    const std::int32_t limit = AveragingLimit(1, idleSession().device().PixelCount);
    if (averaging < 1 || averaging >= limit)
        throw BadSetting(QString("averaging %1 is out of range: 1 to %2 for this device.")
                             .arg(averaging)
                             .arg(limit - 1)
                             .toStdString());
    const std::int32_t previous = averaging_;
    averaging_ = static_cast<std::int32_t>(averaging);
    sendOrUndo(QString("averaging %1").arg(averaging), [&] { averaging_ = previous; });
}

std::string Spectrometer::trigger() const {
    return std::string(triggerModeName(triggerMode_));
}

void Spectrometer::setTrigger(const std::string& mode) {
    // triggerModeOf gives nothing for an unknown name, which falls through to the error below.
    if (const auto known = triggerModeOf(mode)) {
        idleSession();
        const std::int32_t previous = triggerMode_;
        triggerMode_ = *known;
        sendOrUndo(QString("trigger %1").arg(QString::fromStdString(mode)),
                   [&] { triggerMode_ = previous; });
        return;
    }
    throw BadSetting(QString("trigger %1 is none of internal, external, multiple.")
                         .arg(visibleText(QString::fromStdString(mode)))
                         .toStdString());
}

std::optional<QString> Spectrometer::calibration() const {
    // An empty path is how the class holds "no calibration".
    if (calibration_.isEmpty())
        return std::nullopt;
    return calibration_;
}

// The file is checked as halvane-acquire checks --calibration, then the session starts again
// with it, so the wavelengths are the ones its start computes.
void Spectrometer::setCalibration(const std::optional<QString>& path) {
    // The file is read before the session is touched, so a file that cannot be read leaves
    // everything as it was. Exceptions from the reader become File errors. Outcomes other than
    // NotOpened are accepted here, and the new start may still refuse the file.
    idleSession();
    CalibrationCoefficients read;
    if (path && !path->isEmpty()) {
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
    // The old session must be gone before open() makes a new one.
    session_->shutdown();
    session_.reset();
    const QString previous = calibration_;
    const std::optional<CalibrationCoefficients> previousCoefficients = coefficients_;
    calibration_ = path.value_or(QString());
    // The coefficients are kept only with a file, and recordOf copies them into calibrated
    // records.
    coefficients_ = calibration_.isEmpty() ? std::nullopt : std::optional(read);
    try {
        open();
    } catch (...) {
        // A file the start refuses leaves the spectrometer open as it was.
        calibration_ = previous;
        coefficients_ = previousCoefficients;
        open();
        throw;
    }
}

// The gain in effect: the one set, or the settings file's.
std::optional<std::string> Spectrometer::gain() const {
    // While the device is open, the session's code is read. When it is closed, the code that was
    // set is used, or 0 if none was set, which matches no name and gives None.
    if (kind_ != BuildKind::Thermal)
        return std::nullopt;
    const std::int32_t code = session_ ? session_->gainCode() : gainCode_.value_or(0);
    for (const auto& known : GainNames)
        if (code == known.code)
            return known.name;
    return std::nullopt;
}

void Spectrometer::setGain(const std::string& gain) {
    // The name is checked before the state, so an unknown gain is refused even while measuring.
    const std::int32_t code = gainCodeOf(kind_, gain);
    idleSession();
    const std::optional<std::int32_t> previous = gainCode_;
    gainCode_ = code;
    sendOrUndo(
        QString("gain %1").arg(QString::fromStdString(gain)), [&] { gainCode_ = previous; }, true);
}

// A setting the device refuses is refused here, with the device's text, and the settings before
// it are sent again: the next measurement would fail otherwise.
void Spectrometer::sendOrUndo(const QString& setting, const std::function<void()>& undo,
                              bool withGain) {
    // Errors are cleared first, so only errors from this send count as a refusal. Errors that are
    // not camera errors, such as a closed or busy spectrometer, propagate unchanged with nothing
    // undone. A camera error restores the old value and sends it again, discards any errors from
    // that resend, and raises BadSetting, for example "integration_ms 5 is refused by the device:
    // …". waitForCamera can also throw, when a close was asked during the wait.
    errors_.clear();
    applySettings(withGain ? gainCode_ : std::nullopt);
    waitForCamera();
    if (errors_.empty())
        return;
    const Error refusal = errors_.front();
    errors_.clear();
    if (refusal.kind() != ErrorKind::Camera)
        throw refusal;
    undo();
    applySettings(withGain ? gainCode_ : std::nullopt);
    waitForCamera();
    errors_.clear();
    throw BadSetting(QString("%1 is refused by the device: %2")
                         .arg(setting, visibleText(refusal.text()))
                         .toStdString());
}

// The event loop runs until the camera thread has done what was sent; a close asked meanwhile
// (from a timer of the loop) closes then.
void Spectrometer::waitForCamera() {
    // Nothing is queued, so there is nothing to wait for.
    if (session_->cameraIdle())
        return;
    QEventLoop loop;
    QTimer poll;
    // Polled every millisecond, since idleness is read from the session rather than signalled.
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (session_->cameraIdle())
            loop.quit();
    });
    poll.start();
    // looping_ makes calls arriving during the loop refuse, or defer a close, instead of
    // reentering the session.
    looping_ = true;
    loop.exec();
    looping_ = false;
    closeIfAsked("while a setting was sent");
}

void Spectrometer::closeIfAsked(const char* when) {
    // The flag is cleared before shutDown, so an exception leaves no close pending. Example
    // message: "The spectrometer was closed during the measurement."
    if (!closeAsked_)
        return;
    closeAsked_ = false;
    shutDown();
    throw Error(ErrorKind::Other,
                QString("The spectrometer was closed %1.").arg(QLatin1String(when)));
}

// Every measurement of a run is kept until it is taken; the session starts the next cycle only
// when the event loop runs, so no more than the cycles in flight pile up.
void Spectrometer::connectRun() {
    // Each open() makes a new session, so these connections are made once per session. The record
    // is built from the session's state when the signal arrives.
    QObject::connect(session_.get(), &Session::measured,
                     [this] { measured_.push_back(recordOf()); });
    QObject::connect(session_.get(), &Session::runEnded, [this](bool failed) { runEnded(failed); });
}

// A stream at intervals goes on with its next measurement, at its slot of the grid, or at once
// when the last one ran past it.
void Spectrometer::runEnded(bool failed) {
    // A count of 0 means unlimited. Otherwise the stream goes on while streamStarted_ is below
    // streamCount_: with count 3, the third start makes streamStarted_ 3, and its end ends the
    // run. Runs without a schedule end when the session's run ends, as does a run that failed, was
    // stopped or recorded errors.
    const bool more = streamCount_ == 0 || streamStarted_ < streamCount_;
    if (!streaming_ || !schedule_ || failed || stopRequested_ || !errors_.empty() || !more) {
        ended_ = true;
        return;
    }
    // When the slot is already due, start(0) runs startTimed from the event loop instead of
    // calling it from inside this signal.
    if (!waitForNextStart())
        intervalTimer_->start(0);
}

// No start before its slot: a timer that fires early, even by a millisecond, waits again.
bool Spectrometer::waitForNextStart() {
    // A result of 0 means the slot is due now. Otherwise the wait is rounded up to whole
    // milliseconds: 2,300,001 ns gives 3 ms. A timer that still fires early is caught by
    // startTimed, which calls this again.
    const std::int64_t dueNs = schedule_->dueInNs(clock_.nsecsElapsed());
    if (dueNs == 0)
        return false;
    intervalTimer_->start(int((dueNs + 999999) / 1000000));
    return true;
}

void Spectrometer::startTimed() {
    // A closed spectrometer ignores the timer. So does a slot that is not yet due, which re-arms
    // the timer instead.
    if (!session_ || waitForNextStart())
        return;
    Session& running = *session_;
    schedule_->startAt(clock_.nsecsElapsed());
    // Counts starts, not completed measurements, and runEnded compares it with the count.
    ++streamStarted_;
    bool started = false;
    running.command([&running, &started] { started = running.single(); });
    // If nothing started and no run is active, no runEnded signal will come, so the run is marked
    // ended here.
    if (!started && !running.runActive())
        ended_ = true;
}

// Stops a run after the measurement in flight; a stream waiting for its next start ends at once.
void Spectrometer::stopRun() {
    // The session ends after the measurement in flight. An armed interval timer means no
    // measurement is in flight, so the stream ends at once.
    stopRequested_ = true;
    session_->stop();
    if (intervalTimer_->isActive()) {
        intervalTimer_->stop();
        ended_ = true;
    }
}

SpectrumRecord Spectrometer::recordOf() const {
    // The unit is percent only when a white reference is valid and raw mode is off. Wavelengths
    // are filled only for a calibrated session, and ch2 only with two channels. Settings come from
    // takenWith_, which holds the values at the run's start, not the current fields. The time is
    // when the record is built.
    const Session& s = *session_;
    const DeviceValues& device = s.device();
    SpectrumRecord record;
    record.device = device.DeviceName;
    record.singleChannel = s.singleChannel();
    record.halvesOfOneDetector = s.halvesOfOneDetector();
    record.resolution = device.Resolution;
    record.unit =
        s.flags().WhiteValid && !s.flags().RawMode ? ValueUnit::Percent : ValueUnit::Counts;
    record.pixels = device.PixelCount;
    ExactChannels exact = exactChannels(s, {});
    record.values = std::move(exact.values);
    record.rawCounts = s.rawCounts();
    if (s.wavelengths().WavelengthCalibrated) {
        record.ch1Wavelengths = std::move(exact.ch1Wavelengths);
        if (exact.channels == 2)
            record.ch2Wavelengths = std::move(exact.ch2Wavelengths);
    }
    record.time = std::chrono::system_clock::now();
    record.averaging = takenWith_.averaging;
    record.integrationMs = takenWith_.integrationMs;
    record.triggerMode = takenWith_.triggerMode;
    record.calibration = takenWith_.calibration;
    if (s.wavelengths().WavelengthCalibrated)
        record.coefficients = takenWith_.coefficients;
    record.dark = takenWith_.dark;
    record.white = takenWith_.white;
    return record;
}

void Spectrometer::keepTakenWith() {
    // A snapshot taken at the start of a run, from the values sent to the session. Dark and white
    // are recorded only as present or absent.
    const Session& s = *session_;
    takenWith_ = {s.settings().IntegrationTime,
                  s.settings().Averaging,
                  s.settings().TriggerMode,
                  s.calibrationFileName(),
                  coefficients_,
                  dark_.has_value(),
                  white_.has_value()};
}

// A close or a stop asked during the loop ends the run after the measurement in flight.
void Spectrometer::checkStopAsked() {
    // stopRequested_ keeps stopRun from being called again on every timer tick.
    if ((closeAsked_ || stopAsked_) && !stopRequested_)
        stopRun();
}

// Runs the event loop until `done`; an interrupt stops the run, which then ends by itself. A
// close asked meanwhile waits for the run's end, then closes and throws.
void Spectrometer::runLoop(Waiter& waiter, const std::function<bool()>& done) {
    // After a close or stop is asked, only the run's end finishes the loop; a measurement arriving
    // in the meantime does not. The connections use the loop as their context, so Qt removes them
    // when the loop is destroyed. finished() is checked before exec, so a run that has already
    // ended does not block. looping_ is reset on the exception path as well.
    QEventLoop loop;
    const auto finished = [this, &done] { return closeAsked_ || stopAsked_ ? ended_ : done(); };
    const auto quitWhenDone = [&loop, &finished] {
        if (finished())
            loop.quit();
    };
    QTimer interruptCheck;
    interruptCheck.setInterval(InterruptCheckMs);
    QObject::connect(&interruptCheck, &QTimer::timeout, &loop, [&] {
        // At most one interrupt is taken per run. The run then stops after its measurement in
        // flight, and the loop ends when it does.
        if (!interrupted_ && waiter.interrupted()) {
            interrupted_ = true;
            stopRun();
        }
        checkStopAsked();
        quitWhenDone();
    });
    QObject::connect(session_.get(), &Session::measured, &loop, quitWhenDone);
    QObject::connect(session_.get(), &Session::runEnded, &loop, quitWhenDone);
    interruptCheck.start();
    looping_ = true;
    try {
        waiter.run([&] {
            if (!finished())
                loop.exec();
        });
    } catch (...) {
        looping_ = false;
        throw;
    }
    looping_ = false;
    closeIfAsked("during the measurement");
}

SpectrumRecord Spectrometer::measure(Waiter& waiter) {
    // The references must match the current settings, and all run state is reset before the single
    // measurement starts. Errors are thrown before the data is looked at. When more than one
    // record arrived, the last one is returned.
    Session& running = idleSession();
    checkReferences();
    errors_.clear();
    measured_.clear();
    interrupted_ = false;
    stopRequested_ = false;
    stopAsked_ = false;
    ended_ = false;
    keepTakenWith();
    bool started = false;
    running.command([&running, &started] { started = running.single(); });
    if (!started && !running.runActive())
        ended_ = true;
    runLoop(waiter, [this] { return ended_; });
    throwFirstError();
    if (measured_.empty())
        throw Error(ErrorKind::Other, "The measurement ended without data.");
    SpectrumRecord record = std::move(measured_.back());
    measured_.clear();
    return record;
}

void Spectrometer::startStream(std::int64_t count, std::optional<std::int64_t> intervalMs) {
    Session& running = idleSession();
    checkReferences();
    // A count of 0 streams until stopped. The interval must fit the int milliseconds of QTimer.
    if (count < 0)
        throw BadSetting(QString("count %1 is negative.").arg(count).toStdString());
    if (intervalMs && (*intervalMs < 1 || *intervalMs > std::numeric_limits<int>::max()))
        throw BadSetting(
            QString("interval of %1 ms is out of range.").arg(*intervalMs).toStdString());
    errors_.clear();
    measured_.clear();
    interrupted_ = false;
    stopRequested_ = false;
    stopAsked_ = false;
    ended_ = false;
    streaming_ = true;
    schedule_.reset();
    // The schedule is kept in nanoseconds: 250 ms gives 250,000,000.
    if (intervalMs)
        schedule_.emplace(*intervalMs * 1000000);
    streamCount_ = count;
    streamStarted_ = 0;
    keepTakenWith();
    // An interval stream starts its clock and its first measurement here. Later measurements are
    // started by runEnded and the timer.
    if (intervalMs) {
        clock_.start();
        startTimed();
        return;
    }
    bool started = false;
    // Without an interval, the session runs continuously for the count, or until stopped when the
    // count is 0.
    running.command([&running, &started, count] { started = running.startContinuous(count); });
    if (!started && !running.runActive())
        ended_ = true;
}

std::optional<SpectrumRecord> Spectrometer::next(Waiter& waiter) {
    // A stream that has ended answers empty on every later call.
    if (!streaming_)
        return std::nullopt;
    // A call from inside a running loop is refused with the measuring message.
    if (looping_)
        idleSession();
    session();
    // Records are returned in arrival order. After an interrupt, the loop waits for the run's end
    // rather than for records.
    runLoop(waiter, [this] { return ended_ || (!interrupted_ && !measured_.empty()); });
    // After an interrupt or an asked stop, queued records are dropped and the stream ends. Errors
    // recorded during the run are thrown after that.
    if (!interrupted_ && !stopAsked_ && !measured_.empty()) {
        SpectrumRecord record = std::move(measured_.front());
        measured_.pop_front();
        return record;
    }
    streaming_ = false;
    measured_.clear();
    throwFirstError();
    return std::nullopt;
}

void Spectrometer::stopStream(Waiter& waiter) {
    // Inside a running loop the stop is only asked, and runLoop acts on it. Otherwise it stops the
    // run and waits for its end with the given waiter.
    if (looping_) {
        stopAsked_ = true;
        return;
    }
    if (!streaming_)
        return;
    session();
    stopRun();
    runLoop(waiter, [this] { return ended_; });
    streaming_ = false;
    measured_.clear();
    throwFirstError();
}

// What Save Dark or Save White would have kept from the measurement's counts, with the dark
// reference in use now.
std::vector<double> Spectrometer::referenceOf(const SpectrumRecord& measurement, bool white) const {
    // Records read from a file hold no raw counts, so their rawCounts are shorter than their pixel
    // count. The element count must equal the device's, and the settings must match the session's.
    if (measurement.rawCounts.size() < static_cast<std::size_t>(measurement.pixels))
        throw BadSetting("A reference is made from a measurement of a spectrometer; one read from "
                         "a file holds no raw counts.");
    if (measurement.pixels != session_->device().PixelCount)
        throw BadSetting(QString("The reference holds %1 values; the device has %2 elements.")
                             .arg(measurement.pixels)
                             .arg(session_->device().PixelCount)
                             .toStdString());
    checkTaken(referenceSettingsOf(measurement), white ? "white" : "dark");
    const auto pixels = static_cast<std::size_t>(measurement.pixels);
    ReferenceFlags flags;
    flags.SaveDarkPending = !white;
    flags.SaveWhitePending = white;
    // A white reference is made with the current dark subtracted when one is set. A dark reference
    // never is.
    flags.DarkValid = white && dark_.has_value();
    std::vector<double> values(pixels, 0.0);
    // MakeExactValues fills the dark vector for a dark reference and `reference` for a white one.
    // The function returns whichever was asked for.
    std::vector<double> dark = dark_.value_or(std::vector<double>(pixels, 0.0));
    std::vector<double> reference(pixels, 0.0);
    MakeExactValues(measurement.rawCounts, measurement.pixels, measurement.averaging, flags, values,
                    dark, reference);
    return white ? reference : dark;
}

// What a reference made of the measurement is taken with, as the session names its own.
ReferenceSettings Spectrometer::referenceSettingsOf(const SpectrumRecord& measurement) {
    return {visibleText(QString::fromStdWString(measurement.device)),
            scanLayoutName(measurement.singleChannel, measurement.halvesOfOneDetector),
            measurement.pixels, measurement.integrationMs, measurement.averaging};
}

// A reference corrects only measurements of its device, layout, elements and integration time.
void Spectrometer::checkTaken(const ReferenceSettings& taken, const char* kind) const {
    const QString name = QString("The %1 reference").arg(QLatin1String(kind));
    // referenceMismatch gives a message when the reference and the session's own settings differ.
    // That message becomes the BadSetting text.
    if (const auto mismatch = referenceMismatch(name, taken, session_->referenceSettings()))
        throw BadSetting(mismatch->toStdString());
}

void Spectrometer::checkReferences() const {
    // Run before each measurement and stream. For example, after the integration time changes, a
    // dark taken before the change is refused at the next run.
    if (darkTaken_)
        checkTaken(*darkTaken_, "dark");
    if (whiteTaken_)
        checkTaken(*whiteTaken_, "white");
}

void Spectrometer::setDark(const SpectrumRecord* measurement) {
    idleSession();
    // The new reference is computed before anything is stored, so a refused measurement leaves the
    // old dark in place. None clears it.
    dark_ = measurement ? std::optional(referenceOf(*measurement, false)) : std::nullopt;
    darkTaken_ = measurement ? std::optional(referenceSettingsOf(*measurement)) : std::nullopt;
    session_->setReferences(dark_, white_);
}

void Spectrometer::setWhite(const SpectrumRecord* measurement) {
    idleSession();
    std::optional<std::vector<double>> white =
        measurement ? std::optional(referenceOf(*measurement, true)) : std::nullopt;
    // The light check runs before storing, so a refused white leaves the previous white and its
    // settings as they were.
    if (white)
        if (const auto why = whiteWithoutLight(*white))
            throw BadSetting(("The white reference holds no light above the noise (" + *why +
                              "); it cannot give percent.")
                                 .toStdString());
    white_ = std::move(white);
    whiteTaken_ = measurement ? std::optional(referenceSettingsOf(*measurement)) : std::nullopt;
    session_->setReferences(dark_, white_);
}
