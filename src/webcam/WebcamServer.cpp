#include "webcam/WebcamServer.h"

#include "devicekit/WideText.h"
#include "webcam/FrameCapture.h"
#include "webcam/GStreamerSetup.h"

#include <stdexcept>

namespace {

// GStreamer that cannot start: every listing says so.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

WebcamServer::WebcamServer(WebcamSettings settings)
    : DeviceServer("No video capture device is named", ClockMicroseconds),
      settings_(std::move(settings)) {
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
    if (!started_) {
        if (auto fault = startGStreamer())
            throw Refused(*fault);
        started_ = true;
    }
    if (!settings_.source.empty()) {
        keepDevice(SourceDeviceName, [&] {
            return std::make_unique<WebcamDevice>(narrowed(SourceDeviceName), settings_.source,
                                                  settings_.rows);
        });
        return {SourceDeviceName};
    }
    const std::vector<CameraDevice> cameras = connectedCameras();
    const std::vector<std::string> names = cameraNames(cameras);
    std::vector<std::wstring> list;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        std::wstring name = widened(names[i]);
        keepDevice(name, [&] {
            return std::make_unique<WebcamDevice>(names[i], cameras[i], settings_.rows);
        });
        list.push_back(std::move(name));
    }
    return list;
}
