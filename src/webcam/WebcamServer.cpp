#include "webcam/WebcamServer.h"

#include "webcam/FrameCapture.h"
#include "webcam/GStreamerSetup.h"
#include "webcam/WideText.h"

#include <new>

namespace {

// What every operation answers when the module cannot work: a refused variable, or GStreamer
// that cannot start.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs an operation and turns its failure into a status.
template <typename Operation> ServerStatus guarded(Operation op) {
    try {
        op();
        return ServerStatus::success();
    } catch (const std::bad_alloc&) {
        return ServerStatus::failure(L"Out of memory");
    } catch (const std::exception& error) {
        return ServerStatus::failure(widened(error.what()));
    }
}

} // namespace

WebcamServer::WebcamServer(WebcamSettings settings) : settings_(std::move(settings)) {
    refusal_ = settings_.error;
    // A description that cannot make a source is refused at once, as a bad variable is.
    if (refusal_.empty() && !settings_.source.empty()) {
        if (auto fault = startGStreamer())
            refusal_ = *fault;
        else if (auto bad = describedSourceFault(settings_.source))
            refusal_ = std::string(SourceVariable) + ": " + *bad;
        started_ = refusal_.empty();
    }
}

WebcamServer::~WebcamServer() = default;

std::vector<std::wstring> WebcamServer::listDevices() {
    if (!refusal_.empty())
        throw Refused(refusal_);
    if (!started_) {
        if (auto fault = startGStreamer())
            throw Refused(*fault);
        started_ = true;
    }
    if (!settings_.source.empty()) {
        if (!devices_.contains(SourceDeviceName))
            devices_.emplace(SourceDeviceName,
                             std::make_unique<WebcamDevice>(narrowed(SourceDeviceName),
                                                            settings_.source, settings_.rows));
        return {SourceDeviceName};
    }
    const std::vector<CameraDevice> cameras = connectedCameras();
    const std::vector<std::string> names = cameraNames(cameras);
    std::vector<std::wstring> list;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        std::wstring name = widened(names[i]);
        // A device in use keeps its state; a camera seen for the first time is added.
        if (!devices_.contains(name))
            devices_.emplace(name,
                             std::make_unique<WebcamDevice>(names[i], cameras[i], settings_.rows));
        list.push_back(std::move(name));
    }
    return list;
}

WebcamDevice& WebcamServer::device(const std::wstring& name) {
    auto known = devices_.find(name);
    if (known == devices_.end()) {
        listDevices();
        known = devices_.find(name);
    }
    if (known == devices_.end())
        throw DeviceFailure("No video capture device is named '" + narrowed(name) + "'");
    return *known->second;
}

template <typename Operation>
ServerStatus WebcamServer::onDevice(const std::wstring& name, Operation op) {
    return guarded([&] {
        if (!refusal_.empty())
            throw Refused(refusal_);
        op(device(name));
    });
}

ServerStatus WebcamServer::GetDeviceList(std::vector<std::wstring>& list) {
    return guarded([&] { list = listDevices(); });
}

ServerStatus WebcamServer::SetAveraging(const std::wstring& name, std::int32_t count) {
    return onDevice(name, [&](WebcamDevice& d) { d.setAveraging(count); });
}

ServerStatus WebcamServer::SetIntegrationTime(const std::wstring& name, std::int32_t ms) {
    return onDevice(name, [&](WebcamDevice& d) { d.setIntegrationTime(ms); });
}

ServerStatus WebcamServer::SetMode(const std::wstring& name, std::int32_t code) {
    return onDevice(name, [&](WebcamDevice& d) { d.setMode(code); });
}

ServerStatus WebcamServer::Measure(const std::wstring& name) {
    return onDevice(name, [&](WebcamDevice& d) { d.measure(); });
}

ServerStatus WebcamServer::ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) {
    return onDevice(name, [&](WebcamDevice& d) {
        if (zero != 0)
            throw DeviceFailure("ReadData expects 0 as its second argument, not " +
                                std::to_string(zero));
        d.checkOpen();
        data = d.lastBlock();
    });
}

ServerStatus WebcamServer::OpenDevice(const std::wstring& name, std::int32_t& resolution,
                                      std::int32_t& pixelCount, std::int32_t& clock) {
    return onDevice(name, [&](WebcamDevice& d) {
        const WebcamDevice::Opened opened = d.open();
        resolution = opened.resolution;
        pixelCount = opened.pixelCount;
        clock = ClockMicroseconds;
    });
}

ServerStatus WebcamServer::CloseDevice(const std::wstring& name) {
    return onDevice(name, [&](WebcamDevice& d) { d.close(); });
}

ServerStatus WebcamServer::SendCommand(const std::wstring& name, const std::wstring& command,
                                       std::wstring&) {
    return onDevice(name, [&](WebcamDevice& d) {
        throw DeviceFailure("Device '" + d.name() +
                            "' has no temperature sensors and takes no "
                            "commands, so command '" +
                            narrowed(command) + "' is not supported");
    });
}

ServerStatus WebcamServer::GetScanLayout(const std::wstring& name, ScanLayout& layout) {
    return onDevice(name, [&](WebcamDevice&) { layout = ScanLayout::Single; });
}
