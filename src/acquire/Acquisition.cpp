#include "acquire/Acquisition.h"

#include "acquire/InterruptSignals.h"
#include "acquire/ProgressLine.h"
#include "base/VisibleText.h"
#include "files/CalibrationFile.h"
#include "files/ReferenceFile.h"
#include "measurement/SetupChecks.h"
#include "processing/PlotData.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A measurement expected to take longer than this gets a progress line even when it is alone.
constexpr double LongMeasurementMs = 1000;

void say(const QString& text) {
    std::fprintf(stderr, "halvane-acquire: %s\n", text.toLocal8Bit().constData());
}

// Standard output is buffered for --list, --help and the calibration report: a write that
// failed (a full disk, /dev/full) shows when it is flushed. True when every write went through.
bool flushStandardOutput() {
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !std::ferror(stdout))
        return true;
    say(flushed ? QStringLiteral("cannot write standard output")
                : QStringLiteral("cannot write standard output: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(reason))));
    return false;
}

// The one place a failure becomes an exit status: input the program cannot use, the device
// named by --device among it, is a usage error; anything else a failure.
int exitStatusOf(const std::exception& error) {
    const auto* engineError = dynamic_cast<const Error*>(&error);
    const bool usage = dynamic_cast<const BadInput*>(&error) ||
                       (engineError && engineError->kind() == ErrorKind::UnknownDevice);
    return usage ? AcquireUsageStatus : AcquireFailedStatus;
}

// The session reads the file again at its start; a bad one is refused here, before anything is
// started.
void checkCalibrationFile(const QString& path) {
    if (path.isEmpty())
        return;
    CalibrationCoefficients read;
    CalibrationReadOutcome outcome;
    try {
        outcome = readCalibrationFile(path, QChar('.'), read);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    if (outcome == CalibrationReadOutcome::NotOpened)
        throw BadInput(QString("Could not read the calibration file \"%1\": it cannot be opened")
                           .arg(visibleText(path))
                           .toStdString());
}

struct NamedFile {
    const char* option;
    QString path;
};

std::optional<NamedFile> writtenFile(const AcquireRequest& request) {
    using Action = AcquireRequest::Action;
    switch (request.action) {
    case Action::Measure:
        return NamedFile{"--output", request.output};
    case Action::SaveDark:
        return NamedFile{"--save-dark", request.referenceOutput};
    case Action::SaveWhite:
        return NamedFile{"--save-white", request.referenceOutput};
    case Action::Calibrate:
        return NamedFile{"--calibrate", request.referenceOutput};
    case Action::List:
        break;
    }
    return std::nullopt;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whatever path names it (a symbolic link, a hard link, "./"), an input is never overwritten.
void refuseOverwritingInputs(const AcquireRequest& request) {
    const auto output = writtenFile(request);
    if (!output || output->path.isEmpty())
        return;
    const NamedFile inputs[] = {{"--dark", request.dark},
                                {"--white", request.white},
                                {"--calibration", request.calibration},
                                {"--from", request.from}};
    for (const NamedFile& input : inputs)
        if (!input.path.isEmpty() && sameFile(output->path, input.path))
            throw BadInput(QString("%1 \"%2\" would overwrite the file of %3.")
                               .arg(QLatin1String(output->option), visibleText(output->path),
                                    QLatin1String(input.option))
                               .toStdString());
}

std::optional<Reference> readReference(const QString& path, const QString& kind) {
    if (path.isEmpty())
        return std::nullopt;
    try {
        return readReferenceFile(path, kind);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
}

// A reference of another device, layout, element count or integration time would correct the
// measurement with values it never had; one from a file without settings is taken on trust.
void checkReference(const std::optional<Reference>& reference, const char* kind,
                    const QString& path, const ReferenceSettings& used) {
    if (!reference)
        return;
    if (reference->settings) {
        const QString name =
            QString("The %1 reference \"%2\"").arg(QLatin1String(kind), visibleText(path));
        if (const auto mismatch = referenceMismatch(name, *reference->settings, used))
            throw BadInput(mismatch->toStdString());
    }
    if (reference->values.size() != static_cast<std::size_t>(used.elements))
        throw BadInput(QString("The %1 reference holds %2 values; the device has %3 elements.")
                           .arg(QString::fromLatin1(kind))
                           .arg(reference->values.size())
                           .arg(used.elements)
                           .toStdString());
    if (QLatin1String(kind) == QLatin1String("white"))
        if (const auto why = whiteWithoutLight(reference->values))
            throw BadInput(QString("The white reference \"%1\" holds no light above the noise "
                                   "(%2); it cannot give percent.")
                               .arg(visibleText(path), *why)
                               .toStdString());
}

std::optional<std::vector<double>> valuesOf(const std::optional<Reference>& reference) {
    return reference ? std::optional(reference->values) : std::nullopt;
}

} // namespace

Acquisition::Acquisition(AcquireRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)), handler_(makeActionHandler(request_)) {}

Acquisition::~Acquisition() = default;

void Acquisition::begin() {
    bool measuring = false;
    try {
        measuring = checkWithoutCamera() && prepare();
    } catch (const std::exception& error) {
        fail(error);
    }
    if (measuring)
        run();
    else
        end();
}

// What can be refused without the camera is refused before its first call. False when the
// action is complete without it.
bool Acquisition::checkWithoutCamera() {
    refuseOverwritingInputs(request_);
    checkCalibrationFile(request_.calibration);
    dark_ = readReference(request_.dark, "dark");
    white_ = readReference(request_.white, "white");
    handler_->checkOutput();
    const WritingFiles writing;
    return !handler_->completeWithoutCamera();
}

// Everything that can be refused is refused here, before the first measurement; so is the run
// itself when an interrupt came during the start. False when nothing is to be measured: the
// action is complete, or the start failed and said so.
bool Acquisition::prepare() {
    Session::Options options;
    options.kind = request_.kind;
    options.deviceName = request_.device;
    options.twoChannels = request_.twoChannels;
    session_ = std::make_unique<Session>(options);
    connect(session_.get(), &Session::failed, this, [this](const Error& error) { fail(error); });
    connect(session_.get(), &Session::deviceNotice, this,
            [this](const QString& text) { say(shown(text)); });
    if (!session_->startServer() || interruptArrived() || handler_->completeWithServer(*session_))
        return false;
    if (!request_.calibration.isEmpty())
        session_->setCalibrationFile(request_.calibration);
    session_->start();
    if (failureStatus_ != 0 || interruptArrived())
        return false;
    if (!session_->device().Connected)
        throw std::runtime_error("No device is connected.");
    session_->setUpChart();
    session_->finishStart();

    const std::int32_t pixels = session_->device().PixelCount;
    const std::int32_t limit = AveragingLimit(1, pixels);
    if (request_.averaging >= limit)
        throw BadInput(QString("--averaging %1 is out of range: 1 to %2 for this device.")
                           .arg(request_.averaging)
                           .arg(limit - 1)
                           .toStdString());
    TMeasurementParameters& settings = session_->settings();
    settings.IntegrationTime = request_.integration;
    settings.Averaging = request_.averaging;
    checkReference(dark_, "dark", request_.dark, session_->referenceSettings());
    checkReference(white_, "white", request_.white, session_->referenceSettings());
    session_->setReferences(valuesOf(dark_), valuesOf(white_));

    settings.TriggerMode = request_.triggerMode;
    settings.WavelengthUnits = session_->wavelengths().WavelengthCalibrated;
    settings.ScansToSave = 1;
    session_->applySetup(request_.gainCode);
    handler_->begin(*session_);
    return !interruptArrived();
}

// The event loop delivers an interrupt only between steps; the start looks for one itself.
bool Acquisition::interruptArrived() {
    interrupted_ = interrupted_ || InterruptSignals::received();
    return interrupted_;
}

void Acquisition::run() {
    connect(session_.get(), &Session::measured, this, &Acquisition::measured);
    connect(session_.get(), &Session::runEnded, this, &Acquisition::runEnded);
    const bool stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const double expected = double(request_.integration) * double(request_.averaging);
    if (stderrIsTerminal && (request_.count != 1 || expected > LongMeasurementMs)) {
        progressTimer_ = new QTimer(this);
        connect(progressTimer_, &QTimer::timeout, this, &Acquisition::showProgress);
        progressTimer_->start(200);
    }
    running_ = true;
    sinceMeasured_.start();
    if (request_.intervalMs) {
        intervalTimer_ = new QTimer(this);
        intervalTimer_->setSingleShot(true);
        intervalTimer_->setTimerType(Qt::PreciseTimer);
        connect(intervalTimer_, &QTimer::timeout, this, &Acquisition::startTimed);
        schedule_.emplace(*request_.intervalMs * 1000000);
        clock_.start();
        startTimed();
        return;
    }
    const std::int64_t cycles = handler_->measurements(request_.count);
    if (cycles == 1)
        session_->command([this] { session_->single(); });
    else
        session_->command([this, cycles] { session_->startContinuous(cycles); });
}

// One measurement of a run at intervals. The wait before it is the event loop's, so an
// interrupt during it is taken at once.
void Acquisition::startTimed() {
    if (waitForNextStart())
        return;
    running_ = true;
    // The time written is the true start, counted from the first, which is 0 exactly.
    handler_->startsAt(double(schedule_->startAt(clock_.nsecsElapsed())) / 1e9);
    session_->command([this] { session_->single(); });
}

void Acquisition::measured() {
    // After a failed write the measurements still in flight are not written.
    if (handlerFailed_)
        return;
    const std::int64_t number = done_++;
    sinceMeasured_.restart();
    try {
        const WritingFiles writing;
        handler_->measured(*session_, number);
    } catch (const std::exception& error) {
        fail(error);
        handlerFailed_ = true;
        session_->stop();
    }
}

void Acquisition::interrupt() {
    interrupted_ = true;
    if (running_)
        session_->stop();
    else if (intervalTimer_ && intervalTimer_->isActive()) {
        intervalTimer_->stop();
        complete(false);
    }
}

// A run at intervals goes on with its next measurement, at its slot of the grid, or at once when
// the last one ran past it.
void Acquisition::runEnded(bool failed) {
    running_ = false;
    const std::int64_t wanted = handler_->measurements(request_.count);
    if (intervalTimer_ && !failed && failureStatus_ == 0 && !handlerFailed_ &&
        !interruptArrived() && (wanted == 0 || done_ < wanted)) {
        if (!waitForNextStart())
            intervalTimer_->start(0);
        return;
    }
    complete(failed);
}

// No start before its slot: a timer that fires early, even by a millisecond, waits again.
bool Acquisition::waitForNextStart() {
    const std::int64_t dueNs = schedule_->dueInNs(clock_.nsecsElapsed());
    if (dueNs == 0)
        return false;
    intervalTimer_->start(int((dueNs + 999999) / 1000000));
    return true;
}

void Acquisition::complete(bool failed) {
    if (progressTimer_) {
        progressTimer_->stop();
        std::fputs("\r\033[K", stderr);
    }
    if (!failed && failureStatus_ == 0 && done_ > 0) {
        try {
            const WritingFiles writing;
            handler_->finish(*session_);
        } catch (const std::exception& error) {
            fail(error);
        }
    }
    end();
}

// A message of several lines stays one line of the program's output. A wait given up at an
// interrupt is no failure: the interrupt's status says it.
void Acquisition::fail(const std::exception& error) {
    if (dynamic_cast<const Interrupted*>(&error)) {
        interrupted_ = true;
        return;
    }
    say(shown(QString::fromUtf8(error.what())));
    if (failureStatus_ == 0)
        failureStatus_ = exitStatusOf(error);
}

// Nothing in a message is hidden: the layers below may name a file as the user gave it, and
// every control character left is escaped too.
QString Acquisition::shown(QString text) const {
    const QString paths[] = {request_.output,
                             request_.referenceOutput,
                             request_.dark,
                             request_.white,
                             request_.calibration,
                             request_.from,
                             qEnvironmentVariable("HALVANE_CAMERA_SERVER")};
    for (const QString& path : paths)
        if (const QString visible = visibleText(path); visible != path)
            text.replace(path, visible);
    return visibleText(text.replace('\n', QStringLiteral(": ")));
}

// A failure of the exit sequence (the device's close, the thermal end code) fails a run that
// went well.
void Acquisition::end() {
    if (session_)
        session_->shutdown();
    emit finished(interruptArrived() ? AcquireInterruptedStatus : failureStatus_);
}

void Acquisition::showProgress() {
    const double expected = double(request_.integration) * double(request_.averaging);
    const double inFlight = expected > 0 ? double(sinceMeasured_.elapsed()) / expected : 0.0;
    std::fprintf(stderr, "\r%s",
                 ProgressLine(done_, request_.count, inFlight).toLocal8Bit().constData());
    std::fflush(stderr);
}

int runAcquire(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const AcquireRequest request = readAcquireCommandLine(arguments);
    if (request.outcome == AcquireRequest::Outcome::Print) {
        // A text longer than the buffer is written in part before the flush; the reason of a
        // failure then shows here.
        if (std::fputs(request.text.toLocal8Bit().constData(), stdout) < 0) {
            say(QStringLiteral("cannot write standard output: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return AcquireFailedStatus;
        }
        return flushStandardOutput() ? 0 : AcquireFailedStatus;
    }
    if (request.outcome == AcquireRequest::Outcome::Fail) {
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        return AcquireUsageStatus;
    }
    // A reader that goes away (| head) makes a write fail, which ends the run with its message.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvane-acquire"));
    InterruptSignals interrupts;
    Acquisition acquisition(request);
    int status = 0;
    QObject::connect(&acquisition, &Acquisition::finished, &app, [&status](int result) {
        status = result;
        QCoreApplication::exit(result);
    });
    QObject::connect(&interrupts, &InterruptSignals::interrupted, &acquisition,
                     &Acquisition::interrupt);
    bool ended = false;
    QObject::connect(&acquisition, &Acquisition::finished, [&ended] { ended = true; });
    acquisition.begin();
    if (!ended)
        QCoreApplication::exec();
    if (!flushStandardOutput() && status == 0)
        status = AcquireFailedStatus;
    return status;
}
