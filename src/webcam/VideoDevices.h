#pragma once

#include <optional>
#include <string>
#include <vector>

// The video capture devices (V4L2 cameras) GStreamer's device monitor lists, and the names the
// program shows for them.

struct CameraDevice {
    std::string displayName; // as the device calls itself, "USB 2.0 Camera"
    std::string path;        // its device node, "/dev/video0"
    std::string busInfo;     // the port it is plugged into; empty when the driver does not say

    bool operator==(const CameraDevice&) const = default;
};

// The cameras connected now, in the monitor's order. Needs GStreamer started.
std::vector<CameraDevice> connectedCameras();

// One name per camera, "display name (path)"; a name met again gets " #2", " #3" and so on, so
// every name is unique.
std::vector<std::string> cameraNames(const std::vector<CameraDevice>& cameras);

// The camera a device that was unplugged came back as: the same device node, name and port if
// it is still there, else the one of the same name on the same port, else the only one of the
// same name.
std::optional<CameraDevice> findAgain(const CameraDevice& lost,
                                      const std::vector<CameraDevice>& now);
