#pragma once

#include "camera/ICameraServer.h"
#include "devicekit/ModuleDevice.h"
#include "webcam/FrameCapture.h"
#include "webcam/SpectrumBand.h"
#include "webcam/VideoDevices.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// One device of the module, a camera or the described source: its settings, its pipeline
// while open, the band of its frames and its last block of scans. A pipeline that failed is
// dropped and built again by the next Measure, so a camera plugged in again works without a
// restart.
class WebcamDevice final : public ModuleDevice {
public:
    // A camera; `rows`, when given, is the band instead of the one found in the frames.
    WebcamDevice(std::string name, CameraDevice camera, std::optional<RowBand> rows);
    // The source a pipeline description makes.
    WebcamDevice(std::string name, std::string description, std::optional<RowBand> rows);
    ~WebcamDevice() override;

    // Each throws DeviceFailure.
    Opened open() override;
    void close() override;
    void setAveraging(std::int32_t count) override;
    void setIntegrationTime(std::int32_t milliseconds) override;
    void setMode(std::int32_t code) override;
    void measure() override;
    void checkOpen() const override;

    static constexpr std::int32_t MaxIntegrationMs = 60000;

private:
    void startCapture();
    CapturedFrame nextFrame();
    void applyExposure();
    void exposureNotApplied(const std::string& why);
    std::chrono::milliseconds patience() const;

    std::optional<CameraDevice> camera_;
    std::string description_;
    std::optional<RowBand> rows_; // from HALVANE_WEBCAM_ROWS
    std::optional<RowBand> band_; // the band in use, kept once found
    std::int32_t averaging_ = 1;
    std::int32_t integrationMs_ = 1;
    bool exposureSet_ = false;
    bool exposureNoticeGiven_ = false;
    std::optional<FrameSize> size_; // the frames' size, fixed when the device was opened
    std::unique_ptr<FrameCapture> capture_;
    bool freshCapture_ = false;                       // no frame taken since it started
    std::chrono::steady_clock::time_point settled_{}; // frames before it had the old exposure
};
