#pragma once

#include "camera/ICameraServer.h"
#include "webcam/WebcamDevice.h"
#include "webcam/WebcamSettings.h"

#include <map>
#include <memory>

// The camera server of webcam grating spectrometers: each video capture device (or the source
// HALVANE_WEBCAM_SOURCE describes) is a device whose scan is one frame's band summed per column.
// Used from one thread.
class WebcamServer final : public ICameraServer {
public:
    explicit WebcamServer(WebcamSettings settings);
    ~WebcamServer() override;

    ServerStatus GetDeviceList(std::vector<std::wstring>& list) override;
    ServerStatus SetAveraging(const std::wstring& name, std::int32_t count) override;
    ServerStatus SetIntegrationTime(const std::wstring& name, std::int32_t milliseconds) override;
    ServerStatus SetMode(const std::wstring& name, std::int32_t code) override;
    ServerStatus Measure(const std::wstring& name) override;
    ServerStatus ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) override;
    ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                            std::int32_t& pixelCount, std::int32_t& clock) override;
    ServerStatus CloseDevice(const std::wstring& name) override;
    ServerStatus SendCommand(const std::wstring& name, const std::wstring& command,
                             std::wstring& reply) override;
    ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) override;

    // The configuration error every operation reports; empty when there is none.
    const std::string& refusal() const { return refusal_; }

    // The one device of a described source.
    static constexpr const wchar_t* SourceDeviceName = L"Video source (HALVANE_WEBCAM_SOURCE)";
    // A webcam has no pixel clock; the program shows this value only.
    static constexpr std::int32_t ClockMicroseconds = 0;

private:
    // Runs an operation on the named device, after the configuration's refusal if there is one.
    template <typename Operation> ServerStatus onDevice(const std::wstring& name, Operation op);
    std::vector<std::wstring> listDevices();
    WebcamDevice& device(const std::wstring& name);

    WebcamSettings settings_;
    std::string refusal_;
    bool started_ = false;
    std::map<std::wstring, std::unique_ptr<WebcamDevice>> devices_;
};
