#pragma once

#include "camera/CameraThread.h"
#include "camera/DeviceValues.h"
#include "measurement/MeasurementParameters.h"
#include "session/ThermalDetector.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// The settings record on its way to the camera server: sent, refused, sent again. A setting the
// server refuses keeps every cycle queued behind it from measuring with the settings it had
// before, and the next cycle started sends them again before it measures.
class SettingsSender {
public:
    using Report = std::function<void(std::exception_ptr)>;
    using Refused = std::shared_ptr<std::atomic<bool>>;

    SettingsSender(CameraThread& camera, const DeviceValues& device,
                   const TMeasurementParameters& settings, const ThermalDetector& thermal,
                   Report refused);

    // Sends the settings and waits: for the start sequence, before the window is in view.
    void sendNow();
    // Queues the settings, a gain code first when given; a refusal goes to `refused`.
    void post(std::optional<std::int32_t> gainCode);

    // What the next cycle sends before its Measure: the settings again after a refusal, or
    // nothing. The cycle reports back with cycleSent().
    CameraThread::Job forNextCycle();
    void cycleSent(bool resent, bool measured);
    // Set on the camera thread while a refusal is not yet mended.
    const Refused& refused() const { return refused_; }

private:
    CameraThread::Job settingsJob() const;
    CameraThread::Job refusable(CameraThread::Job job) const;

    CameraThread& camera_;
    const DeviceValues& device_;
    const TMeasurementParameters& settings_;
    const ThermalDetector& thermal_;
    Report report_;
    // The last settings sent failed: the next cycle sends them again before measuring.
    bool stale_ = false;
    Refused refused_ = std::make_shared<std::atomic<bool>>(false);
};
