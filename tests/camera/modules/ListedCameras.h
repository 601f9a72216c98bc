#pragma once

#include "camera/CameraServerModule.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Cameras of a test module: each answers under its own name only, opens with the module's element
// count and fills every element with it, so a test sees which module answered.
class ListedCameras final : public ICameraServer {
public:
    ListedCameras(std::vector<std::wstring> devices, std::int32_t pixels, ScanLayout layout,
                  bool knowsLayouts)
        : devices_(std::move(devices)), pixels_(pixels), layout_(layout),
          knowsLayouts_(knowsLayouts) {}

    ServerStatus GetDeviceList(std::vector<std::wstring>& list) override {
        list = devices_;
        return ServerStatus::success();
    }
    ServerStatus SetAveraging(const std::wstring& name, std::int32_t) override {
        return known(name);
    }
    ServerStatus SetIntegrationTime(const std::wstring& name, std::int32_t) override {
        return known(name);
    }
    ServerStatus SetMode(const std::wstring& name, std::int32_t) override { return known(name); }
    ServerStatus Measure(const std::wstring& name) override { return known(name); }
    ServerStatus ReadData(const std::wstring& name, std::int32_t, CountArray& data) override {
        data = CountArray::matrix(1, static_cast<std::size_t>(pixels_));
        std::fill(data.values.begin(), data.values.end(), pixels_);
        return known(name);
    }
    ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                            std::int32_t& pixelCount, std::int32_t& clock) override {
        resolution = 12;
        pixelCount = pixels_;
        clock = 1;
        return known(name);
    }
    ServerStatus CloseDevice(const std::wstring& name) override { return known(name); }
    ServerStatus SendCommand(const std::wstring& name, const std::wstring&,
                             std::wstring&) override {
        return known(name);
    }
    // A module of the first interface version has no such entry: the program must never call it.
    ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) override {
        if (!knowsLayouts_)
            std::abort();
        layout = layout_;
        return known(name);
    }

private:
    ServerStatus known(const std::wstring& name) const {
        if (std::find(devices_.begin(), devices_.end(), name) == devices_.end())
            return ServerStatus::failure(L"No such camera '" + name + L"'");
        return ServerStatus::success();
    }

    std::vector<std::wstring> devices_;
    std::int32_t pixels_;
    ScanLayout layout_;
    bool knowsLayouts_;
};
