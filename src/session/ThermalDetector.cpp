#include "session/ThermalDetector.h"

#include "base/Error.h"
#include "measurement/TemperatureReply.h"

#include <QTimer>

#include <memory>

namespace {

const QString NoServer = QStringLiteral("No camera server is running.");

} // namespace

ThermalDetector::ThermalDetector(CameraThread& camera, const DeviceValues& device,
                                 const TMeasurementParameters& settings, Report report,
                                 QObject* parent)
    : QObject(parent), camera_(camera), device_(device), settings_(settings),
      report_(std::move(report)) {}

void ThermalDetector::startReadout() {
    readoutTimer_ = new QTimer(this);
    connect(readoutTimer_, &QTimer::timeout, this, &ThermalDetector::GetTemperatures);
    readoutTimer_->start(1000);
}

CameraThread::Job ThermalDetector::modeCodeJob(std::int32_t code) const {
    return [name = device_.DeviceName, code, mode = settings_.TriggerMode](Camera& camera) {
        camera.SetMode(name, code);
        camera.SetMode(name, mode);
    };
}

void ThermalDetector::calibrate10() {
    calibrate(Cal10Readings, Cal10Done);
}

void ThermalDetector::calibrate50() {
    calibrate(Cal50Readings, Cal50Done);
}

void ThermalDetector::clearCalibration() {
    Cal10Done = false;
    Cal50Done = false;
}

void ThermalDetector::calibrate(std::array<std::int32_t, 3>& readings, bool& done) {
    if (!camera_.hasServer())
        throw Error(ErrorKind::Camera, NoServer);
    askTemperatures([this, &readings, &done](std::exception_ptr error, const std::wstring& reply) {
        try {
            if (error)
                std::rethrow_exception(error);
            StoreTemperatureReadings(reply, readings);
            done = true;
        } catch (...) {
            report_(std::current_exception());
        }
    });
}

void ThermalDetector::askTemperatures(
    std::function<void(std::exception_ptr, const std::wstring&)> answered) {
    auto reply = std::make_shared<std::wstring>();
    camera_.post([name = device_.DeviceName,
                  reply](Camera& camera) { *reply = camera.SendCommand(name, L"J"); },
                 [reply, answered = std::move(answered)](std::exception_ptr error) {
                     answered(error, *reply);
                 });
}

// While both calibrations are done; a request posted during a cycle is answered after it.
void ThermalDetector::GetTemperatures() {
    if (!Cal10Done || !Cal50Done || !camera_.hasServer() || readoutPending_)
        return;
    readoutPending_ = true;
    askTemperatures([this](std::exception_ptr error, const std::wstring& reply) {
        readoutPending_ = false;
        std::array<std::optional<std::int32_t>, 3> temperatures;
        try {
            if (error)
                std::rethrow_exception(error);
            if (!Cal10Done || !Cal50Done) {
                readoutErrorReported_ = false;
                return;
            }
            auto raw = SplitTemperatureReply(reply);
            for (int k = 0; k < 3; ++k)
                temperatures[k] = SensorTemperature(raw[k], Cal10Readings[k], Cal50Readings[k]);
            readoutErrorReported_ = false;
        } catch (...) {
            emit temperaturesRead({});
            if (!readoutErrorReported_) {
                readoutErrorReported_ = true;
                report_(std::current_exception());
            }
            return;
        }
        emit temperaturesRead(temperatures);
    });
}
