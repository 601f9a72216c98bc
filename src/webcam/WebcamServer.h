#pragma once

#include "devicekit/DeviceServer.h"
#include "webcam/WebcamDevice.h"
#include "webcam/WebcamSettings.h"

// The camera server of webcam grating spectrometers: each video capture device (or the source
// HALVANE_WEBCAM_SOURCE describes) is a device whose scan is one frame's band summed per column.
// Used from one thread.
class WebcamServer final : public DeviceServer {
public:
    explicit WebcamServer(WebcamSettings settings);
    ~WebcamServer() override;

    // The one device of a described source.
    static constexpr const wchar_t* SourceDeviceName = L"Video source (HALVANE_WEBCAM_SOURCE)";
    // A webcam has no pixel clock; the program shows this value only.
    static constexpr std::int32_t ClockMicroseconds = 0;

private:
    std::vector<std::wstring> listDevices() override;

    WebcamSettings settings_;
    bool started_ = false;
};
