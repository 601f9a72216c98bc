#include "session/SettingsSender.h"

SettingsSender::SettingsSender(CameraThread& camera, const DeviceValues& device,
                               const TMeasurementParameters& settings,
                               const ThermalDetector& thermal, Report report)
    : camera_(camera), device_(device), settings_(settings), thermal_(thermal),
      report_(std::move(report)) {}

CameraThread::Job SettingsSender::settingsJob() const {
    return [name = device_.DeviceName, p = settings_](Camera& camera) {
        camera.SetMode(name, p.TriggerMode);
        camera.SetAveraging(name, p.Averaging);
        camera.SetIntegrationTime(name, p.IntegrationTime);
    };
}

CameraThread::Job SettingsSender::refusable(CameraThread::Job job) const {
    return [job = std::move(job), refused = refused_](Camera& camera) {
        try {
            job(camera);
        } catch (...) {
            refused->store(true);
            throw;
        }
    };
}

void SettingsSender::sendNow() {
    try {
        camera_.call(refusable(settingsJob()));
        stale_ = false;
    } catch (...) {
        stale_ = true;
        throw;
    }
}

void SettingsSender::post(std::optional<std::int32_t> gainCode) {
    const auto queue = [this](CameraThread::Job job) {
        camera_.post(refusable(std::move(job)), [this](std::exception_ptr error) {
            if (!error)
                return;
            stale_ = true;
            report_(error);
        });
    };
    if (gainCode)
        queue(thermal_.modeCodeJob(*gainCode));
    queue(settingsJob());
}

// Sent again, the settings mend the refusal; in the thermal build the gain code goes too.
CameraThread::Job SettingsSender::forNextCycle() {
    if (!stale_)
        return {};
    stale_ = false;
    CameraThread::Job gain =
        thermal_.gainCode() != 0 ? thermal_.modeCodeJob(thermal_.gainCode()) : CameraThread::Job();
    return refusable([gain, settings = settingsJob(), refused = refused_](Camera& camera) {
        if (gain)
            gain(camera);
        settings(camera);
        refused->store(false);
    });
}

void SettingsSender::cycleSent(bool resent, bool measured) {
    if (resent && !measured)
        stale_ = true;
}
