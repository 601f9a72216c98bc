#pragma once

#include "camera/CameraModule.h"
#include "camera/ICameraServer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One camera server over every loaded module. Its device list is the union of theirs, real
// devices first and simulated ones last, each module's in its own order; a name another module
// already uses gets the module's file name added, so every name is unique. Each call goes to the
// module that listed the device, under the module's own name for it.
class ModuleHost final : public ICameraServer {
public:
    explicit ModuleHost(std::vector<std::unique_ptr<CameraModule>> modules);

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

    // The file name of the module that listed the device; empty for a name none listed.
    std::string moduleOf(const std::wstring& name) const;

private:
    struct Route {
        CameraModule* module;
        std::wstring ownName;
    };
    // The module and its own name for a device; with one module every name goes to it, so the
    // module answers an unknown name in its own words.
    std::optional<Route> route(const std::wstring& name);
    template <typename Call> ServerStatus forward(const std::wstring& name, Call call);

    std::vector<std::unique_ptr<CameraModule>> modules_;
    // Kept across lists, so a device stays reachable while its module is briefly silent.
    std::map<std::wstring, Route> routes_;
};
