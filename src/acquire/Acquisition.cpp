#include "acquire/Acquisition.h"

#include "acquire/InterruptSignals.h"
#include "acquire/ProgressLine.h"
#include "files/CalibrationFile.h"
#include "files/ReferenceFile.h"
#include "measurement/SetupChecks.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// A measurement expected to take longer than this gets a progress line even when it is alone.
constexpr double LongMeasurementMs = 1000;

void say(const QString& text) {
    std::fprintf(stderr, "halvane-acquire: %s\n", text.toLocal8Bit().constData());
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
                           .arg(path)
                           .toStdString());
}

std::optional<std::vector<double>> readReference(const QString& path, const QString& kind) {
    if (path.isEmpty())
        return std::nullopt;
    try {
        return readReferenceFile(path, kind);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
}

void checkReferenceSize(const std::optional<std::vector<double>>& values, const char* kind,
                        std::int32_t pixels) {
    if (values && values->size() != static_cast<std::size_t>(pixels))
        throw BadInput(QString("The %1 reference holds %2 values; the device has %3 elements.")
                           .arg(QString::fromLatin1(kind))
                           .arg(values->size())
                           .arg(pixels)
                           .toStdString());
}

} // namespace

Acquisition::Acquisition(AcquireRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)), handler_(makeActionHandler(request_)) {}

Acquisition::~Acquisition() = default;

void Acquisition::begin() {
    bool measuring = false;
    try {
        measuring = !handler_->completeWithoutCamera() && prepare();
    } catch (const std::exception& error) {
        fail(error);
    }
    if (measuring)
        run();
    else
        end();
}

// Everything that can be refused is refused here, before the first measurement. False when
// nothing is to be measured: the action is complete, or the start failed and said so.
bool Acquisition::prepare() {
    checkCalibrationFile(request_.calibration);
    const auto dark = readReference(request_.dark, "dark");
    const auto white = readReference(request_.white, "white");

    Session::Options options;
    options.kind = request_.kind;
    options.deviceName = request_.device;
    options.twoChannels = request_.twoChannels;
    session_ = std::make_unique<Session>(options);
    connect(session_.get(), &Session::failed, this, [this](const Error& error) { fail(error); });
    if (!session_->startServer() || handler_->completeWithServer(*session_))
        return false;
    if (!request_.calibration.isEmpty())
        session_->setCalibrationFile(request_.calibration);
    session_->start();
    if (failureStatus_ != 0)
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
    checkReferenceSize(dark, "dark", pixels);
    checkReferenceSize(white, "white", pixels);
    session_->setReferences(dark, white);

    TMeasurementParameters& settings = session_->settings();
    settings.IntegrationTime = request_.integration;
    settings.Averaging = request_.averaging;
    settings.TriggerMode = request_.triggerMode;
    settings.WavelengthUnits = session_->wavelengths().WavelengthCalibrated;
    settings.ScansToSave = 1;
    session_->applySetup(request_.gainCode);
    handler_->begin(*session_);
    return true;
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
    const std::int64_t cycles = handler_->measurements(request_.count);
    if (cycles == 1)
        session_->command([this] { session_->single(); });
    else
        session_->command([this, cycles] { session_->startContinuous(cycles); });
}

void Acquisition::measured() {
    // After a failed write the measurements still in flight are not written.
    if (handlerFailed_)
        return;
    const std::int64_t number = done_++;
    sinceMeasured_.restart();
    try {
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
}

void Acquisition::runEnded(bool failed) {
    running_ = false;
    if (progressTimer_) {
        progressTimer_->stop();
        std::fputs("\r\033[K", stderr);
    }
    if (!failed && failureStatus_ == 0 && done_ > 0) {
        try {
            handler_->finish(*session_);
        } catch (const std::exception& error) {
            fail(error);
        }
    }
    end();
}

// A message of several lines stays one line of the program's output.
void Acquisition::fail(const std::exception& error) {
    QString line = QString::fromUtf8(error.what());
    say(line.replace('\n', QStringLiteral(": ")));
    if (failureStatus_ == 0)
        failureStatus_ = exitStatusOf(error);
}

// A failure of the exit sequence (the device's close, the thermal end code) fails a run that
// went well.
void Acquisition::end() {
    if (session_)
        session_->shutdown();
    emit finished(interrupted_ ? AcquireInterruptedStatus : failureStatus_);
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
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        return 0;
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
    return status;
}
