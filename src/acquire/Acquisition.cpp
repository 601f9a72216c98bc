#include "acquire/Acquisition.h"

#include "acquire/InterruptSignals.h"
#include "acquire/LampCalibration.h"
#include "acquire/ProgressLine.h"
#include "files/CalibrationFile.h"
#include "files/CsvTable.h"
#include "files/DisplayFile.h"
#include "files/ReferenceFile.h"
#include "files/SeriesFile.h"
#include "files/WholeFile.h"
#include "base/NumberText.h"
#include "measurement/SetupChecks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

// A measurement expected to take longer than this gets a progress line even when it is alone.
constexpr double LongMeasurementMs = 1000;

void say(const QString& text) {
    std::fprintf(stderr, "halvane-acquire: %s\n", text.toLocal8Bit().constData());
}

} // namespace

Acquisition::Acquisition(AcquireRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {}

Acquisition::~Acquisition() = default;

void Acquisition::begin() {
    if (request_.action == AcquireRequest::Action::Calibrate && !request_.from.isEmpty()) {
        calibrateFromFile();
        return;
    }
    try {
        prepare();
    } catch (const Refused& refused) {
        if (!refused.text.isEmpty())
            say(refused.text);
        end(refused.status);
        return;
    }
    if (request_.action == AcquireRequest::Action::List) {
        end(0);
        return;
    }
    connect(session_.get(), &Session::measured, this, &Acquisition::measured);
    connect(session_.get(), &Session::runEnded, this, &Acquisition::runFinished);
    const bool stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const double expected = double(request_.integration) * double(request_.averaging);
    if (stderrIsTerminal && (request_.count != 1 || expected > LongMeasurementMs)) {
        progressTimer_ = new QTimer(this);
        connect(progressTimer_, &QTimer::timeout, this, &Acquisition::showProgress);
        progressTimer_->start(200);
    }
    running_ = true;
    sinceMeasured_.start();
    if (request_.action == AcquireRequest::Action::SaveDark)
        session_->saveDark();
    if (request_.action == AcquireRequest::Action::SaveWhite)
        session_->saveWhite();
    // A series until interrupted ends where its block numbers do.
    const std::int64_t cycles =
        request_.count == 0 && request_.format == AcquireRequest::Format::Series ? MaxSeriesBlocks
                                                                                 : request_.count;
    if (cycles == 1)
        session_->command([this] { session_->single(); });
    else
        session_->command([this, cycles] { session_->startContinuous(cycles); });
}

// Everything that can be refused is refused here, before the first measurement.
void Acquisition::prepare() {
    if (!request_.calibration.isEmpty()) {
        CalibrationCoefficients read;
        try {
            if (readCalibrationFile(request_.calibration, QChar('.'), read) ==
                CalibrationReadOutcome::NotOpened)
                throw std::runtime_error(
                    QString("Could not read the calibration file \"%1\": it cannot be opened")
                        .arg(request_.calibration)
                        .toStdString());
        } catch (const std::exception& error) {
            throw Refused{AcquireUsageStatus, QString::fromUtf8(error.what())};
        }
    }
    std::optional<std::vector<double>> dark, white;
    if (!request_.dark.isEmpty())
        dark = reference(request_.dark, "dark");
    if (!request_.white.isEmpty())
        white = reference(request_.white, "white");

    Session::Options options;
    options.kind = request_.kind;
    options.deviceName = request_.device;
    options.twoChannels = request_.twoChannels;
    session_ = std::make_unique<Session>(options);
    // A message of several lines stays one line of the program's output.
    connect(session_.get(), &Session::failed, this, [this](const Error& error) {
        sessionFailed_ = true;
        QString line = error.text();
        say(line.replace('\n', QStringLiteral(": ")));
    });
    // The failure has been said by the session.
    if (!session_->startServer())
        throw Refused{AcquireFailedStatus, {}};
    std::vector<std::wstring> devices;
    try {
        devices = session_->deviceNames();
    } catch (const std::exception& error) {
        throw Refused{AcquireFailedStatus, QString::fromUtf8(error.what())};
    }
    if (request_.action == AcquireRequest::Action::List) {
        for (const auto& name : devices)
            std::printf("%s\n", QString::fromStdWString(name).toLocal8Bit().constData());
        return;
    }
    if (!request_.device.empty() &&
        std::find(devices.begin(), devices.end(), request_.device) == devices.end()) {
        QStringList names;
        for (const auto& name : devices)
            names << QString::fromStdWString(name);
        throw Refused{AcquireUsageStatus,
                      QString("--device %1 is not a device of the camera server (it has: %2).")
                          .arg(QString::fromStdWString(request_.device),
                               names.isEmpty() ? QString("none") : names.join(", "))};
    }

    if (!request_.calibration.isEmpty())
        session_->setCalibrationFile(request_.calibration);
    session_->start();
    if (!session_->device().Connected || sessionFailed_)
        throw Refused{AcquireFailedStatus, session_->device().Connected
                                               ? QString()
                                               : QString("No device is connected.")};
    session_->setUpChart();
    session_->finishStart();

    const std::int32_t pixels = session_->device().PixelCount;
    const std::int32_t limit = AveragingLimit(1, pixels);
    if (request_.averaging >= limit)
        throw Refused{AcquireUsageStatus,
                      QString("--averaging %1 is out of range: 1 to %2 for this device.")
                          .arg(request_.averaging)
                          .arg(limit - 1)};
    const auto checkSize = [pixels](const std::optional<std::vector<double>>& values,
                                    const char* kind) {
        if (values && values->size() != static_cast<std::size_t>(pixels))
            throw Refused{AcquireUsageStatus,
                          QString("The %1 reference holds %2 values; the device has %3 elements.")
                              .arg(QString::fromLatin1(kind))
                              .arg(values->size())
                              .arg(pixels)};
    };
    checkSize(dark, "dark");
    checkSize(white, "white");
    session_->setReferences(dark, white);

    TMeasurementParameters& settings = session_->settings();
    settings.IntegrationTime = request_.integration;
    settings.Averaging = request_.averaging;
    settings.TriggerMode = request_.triggerMode;
    settings.WavelengthUnits = session_->wavelengths().WavelengthCalibrated;
    settings.ScansToSave = 1;
    session_->applySetup(request_.gainCode);
    openOutput();
}

std::vector<double> Acquisition::reference(const QString& path, const QString& kind) const {
    try {
        return readReferenceFile(path, kind);
    } catch (const std::exception& error) {
        throw Refused{AcquireUsageStatus, QString::fromUtf8(error.what())};
    }
}

void Acquisition::openOutput() {
    const bool measuring = request_.action == AcquireRequest::Action::Measure;
    // A display file is written whole at the end; a reference has no other output.
    if (!measuring || request_.format == AcquireRequest::Format::Single)
        return;
    const bool opened =
        request_.output.isEmpty()
            ? output_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (output_.setFileName(request_.output),
               output_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (!opened)
        throw Refused{
            AcquireFailedStatus,
            QString("cannot create \"%1\": %2").arg(request_.output, output_.errorString())};
    if (request_.format == AcquireRequest::Format::Csv)
        write(CsvHeader(request_.count != 1));
    else
        write(SeriesHeader(seriesDateTimeLine(QDateTime::currentDateTime(), QLocale::system())));
}

// Every block reaches the system at once, so an end at any point leaves whole blocks behind. A
// block the system took only in part (a full disk) is cut off again, where the output is a file.
void Acquisition::write(const QByteArray& bytes) {
    const qint64 before = request_.output.isEmpty() ? -1 : output_.size();
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = output_.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = output_.errorString();
            if (before >= 0 && written > 0)
                output_.resize(before);
            throw Refused{
                AcquireFailedStatus,
                QString("cannot write \"%1\": %2")
                    .arg(request_.output.isEmpty() ? QString("standard output") : request_.output,
                         reason)};
        }
        written += n;
    }
}

void Acquisition::measured() {
    // After a failed write the measurements still in flight are not written.
    if (writeFailed_)
        return;
    const std::int64_t number = done_++;
    sinceMeasured_.restart();
    try {
        if (request_.action == AcquireRequest::Action::Measure) {
            switch (request_.format) {
            case AcquireRequest::Format::Csv: {
                const WavelengthTables& tables = session_->wavelengths();
                const bool nm = tables.WavelengthCalibrated;
                const CsvMeasurement rows{session_->device().PixelCount, session_->singleChannel(),
                                          session_->plotValues(),
                                          nm ? std::span<const double>(tables.Ch1Wavelengths)
                                             : std::span<const double>(),
                                          nm ? std::span<const double>(tables.Ch2Wavelengths)
                                             : std::span<const double>()};
                write(CsvRows(rows, request_.count != 1 ? std::optional(number) : std::nullopt));
                break;
            }
            case AcquireRequest::Format::Series:
                write(session_->scanBlock(static_cast<std::uint16_t>(number)));
                break;
            case AcquireRequest::Format::Single:
                displayBlock_ = session_->scanBlock(0);
                break;
            }
        }
    } catch (const Refused& refused) {
        say(refused.text);
        writeFailed_ = true;
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        writeFailed_ = true;
    }
    if (writeFailed_) {
        session_->stop();
        return;
    }
}

void Acquisition::interrupt() {
    interrupted_ = true;
    if (running_)
        session_->stop();
}

void Acquisition::runFinished() {
    running_ = false;
    if (progressTimer_) {
        progressTimer_->stop();
        std::fputs("\r\033[K", stderr);
    }
    bool failed = writeFailed_ || sessionFailed_ || done_ == 0;
    try {
        switch (request_.action) {
        case AcquireRequest::Action::SaveDark:
            if (!failed)
                writeReferenceFile(request_.referenceOutput, "dark", session_->darkReference());
            break;
        case AcquireRequest::Action::SaveWhite:
            if (!failed)
                writeReferenceFile(request_.referenceOutput, "white", session_->whiteReference());
            break;
        case AcquireRequest::Action::Measure:
            if (request_.format != AcquireRequest::Format::Single || failed)
                break;
            if (request_.output.isEmpty()) {
                output_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
                write(DisplayFileText(session_->device().PixelCount, displayBlock_));
            } else {
                writeDisplayFile(request_.output, session_->device().PixelCount, displayBlock_);
            }
            break;
        case AcquireRequest::Action::Calibrate: {
            if (failed)
                break;
            // The plot values hold channel 1 from 0, channel 2 from half the elements on.
            const auto& values = session_->plotValues();
            const auto pixels = static_cast<std::size_t>(session_->device().PixelCount);
            const std::size_t perChannel = session_->singleChannel() ? pixels : pixels / 2;
            std::vector<std::vector<double>> channels{
                std::vector<double>(values.begin(), values.begin() + std::ptrdiff_t(perChannel))};
            if (!session_->singleChannel())
                channels.emplace_back(values.begin() + std::ptrdiff_t(perChannel),
                                      values.begin() + std::ptrdiff_t(2 * perChannel));
            // Averaged counts clip at the converter's full scale.
            const double fullScale = std::ldexp(1.0, session_->device().Resolution) - 1.0;
            failed = !writeCalibration(channels, fullScale);
            break;
        }
        case AcquireRequest::Action::List:
            break;
        }
    } catch (const Refused& refused) {
        say(refused.text);
        failed = true;
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        failed = true;
    }
    end(interrupted_ ? AcquireInterruptedStatus : failed ? AcquireFailedStatus : 0);
}

// A display file needs no camera: its channels are calibrated and the program ends.
void Acquisition::calibrateFromFile() {
    DisplayChannels read;
    try {
        read = readDisplayChannels(request_.from);
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        end(AcquireUsageStatus);
        return;
    }
    // A two-channel display file holds each channel's points from record 0 to half the records.
    std::vector<std::vector<double>> channels;
    if (read.ch2.empty()) {
        channels.push_back(read.ch1);
    } else {
        const auto half = std::ptrdiff_t(read.ch1.size() / 2);
        channels.emplace_back(read.ch1.begin(), read.ch1.begin() + half);
        channels.emplace_back(read.ch2.begin(), read.ch2.begin() + half);
    }
    // A clipped line has a flat top: neighbours at the file's highest value. Without one
    // nothing clipped.
    double highest = 0;
    for (const auto& channel : channels)
        for (double value : channel)
            highest = std::max(highest, value);
    bool clipped = false;
    for (const auto& channel : channels)
        for (std::size_t i = 0; i + 1 < channel.size(); ++i)
            clipped = clipped || (channel[i] == highest && channel[i + 1] == highest);
    const double saturation = clipped ? highest : std::numeric_limits<double>::infinity();
    end(writeCalibration(channels, saturation) ? 0 : AcquireFailedStatus);
}

// The report goes to standard output; a calibration that fails leaves the file as it was.
bool Acquisition::writeCalibration(const std::vector<std::vector<double>>& channels,
                                   double saturation) {
    // The standard build's two channels are the halves of one detector.
    const LampCalibration calibration =
        CalibrateFromLamp(channels, saturation, request_.kind == BuildKind::Standard);
    if (!calibration.coefficients) {
        say(calibration.failure);
        return false;
    }
    try {
        writeWholeFile(request_.referenceOutput, CalibrationText(*calibration.coefficients),
                       "calibration file");
    } catch (const std::exception& error) {
        say(QString::fromUtf8(error.what()));
        return false;
    }
    std::fputs(calibration.report.toLocal8Bit().constData(), stdout);
    return true;
}

void Acquisition::end(int status) {
    if (ended_)
        return;
    ended_ = true;
    output_.close();
    if (session_) {
        sessionFailed_ = false;
        session_->shutdown();
        if (status == 0 && sessionFailed_)
            status = AcquireFailedStatus;
    }
    emit finished(status);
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
