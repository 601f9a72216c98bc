#include "webcam/VideoDevices.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstring>

namespace {

std::string stringField(const GstStructure* properties, const char* name) {
    const char* value = properties ? gst_structure_get_string(properties, name) : nullptr;
    return value ? value : "";
}

// The pipeline reads cameras with v4l2src, so only the V4L2 provider's devices are listed; the
// others (PipeWire, libcamera) would show the same cameras again.
std::optional<CameraDevice> cameraOf(GstDevice* device) {
    if (std::strcmp(G_OBJECT_TYPE_NAME(device), "GstV4l2Device") != 0)
        return std::nullopt;
    GstStructure* properties = gst_device_get_properties(device);
    CameraDevice camera;
    camera.path = stringField(properties, "device.path");
    camera.busInfo = stringField(properties, "v4l2.device.bus_info");
    if (properties)
        gst_structure_free(properties);
    gchar* name = gst_device_get_display_name(device);
    camera.displayName = name ? name : "";
    g_free(name);
    if (camera.path.empty())
        return std::nullopt;
    return camera;
}

} // namespace

std::vector<CameraDevice> connectedCameras() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    // A provider may hide the V4L2 devices behind its own; every device is wanted here.
    gst_device_monitor_set_show_all_devices(monitor, TRUE);
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    std::vector<CameraDevice> cameras;
    for (GList* item = devices; item; item = item->next) {
        if (auto camera = cameraOf(GST_DEVICE(item->data)))
            cameras.push_back(std::move(*camera));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return cameras;
}

std::vector<std::string> cameraNames(const std::vector<CameraDevice>& cameras) {
    std::vector<std::string> names;
    for (const CameraDevice& camera : cameras) {
        const std::string base = camera.displayName + " (" + camera.path + ")";
        std::string name = base;
        for (int copy = 2; std::find(names.begin(), names.end(), name) != names.end(); ++copy)
            name = base + " #" + std::to_string(copy);
        names.push_back(std::move(name));
    }
    return names;
}

std::optional<CameraDevice> findAgain(const CameraDevice& lost,
                                      const std::vector<CameraDevice>& now) {
    if (std::find(now.begin(), now.end(), lost) != now.end())
        return lost;
    const auto sameName = [&](const CameraDevice& c) { return c.displayName == lost.displayName; };
    if (!lost.busInfo.empty()) {
        const auto samePort = std::find_if(now.begin(), now.end(), [&](const CameraDevice& c) {
            return sameName(c) && c.busInfo == lost.busInfo;
        });
        if (samePort != now.end())
            return *samePort;
    }
    if (std::count_if(now.begin(), now.end(), sameName) == 1)
        return *std::find_if(now.begin(), now.end(), sameName);
    return std::nullopt;
}
