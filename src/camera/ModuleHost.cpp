#include "camera/ModuleHost.h"

#include "camera/Camera.h"

#include <algorithm>
#include <optional>

ModuleHost::ModuleHost(std::vector<std::unique_ptr<CameraModule>> modules)
    : modules_(std::move(modules)) {
    std::stable_partition(modules_.begin(), modules_.end(),
                          [](const auto& module) { return !module->simulated(); });
}

ServerStatus ModuleHost::GetDeviceList(std::vector<std::wstring>& list) {
    std::vector<std::wstring> names;
    std::map<std::wstring, Route> routes;
    std::optional<ServerStatus> firstFailure;
    for (const auto& module : modules_) {
        std::vector<std::wstring> own;
        ServerStatus status = module->server().GetDeviceList(own);
        if (!status.ok) {
            if (!firstFailure)
                firstFailure = status;
            continue;
        }
        for (const std::wstring& ownName : own) {
            std::wstring name = ownName;
            if (routes.count(name))
                name += L" (" + fromUtf8(module->name()) + L")";
            for (int n = 2; routes.count(name); ++n)
                name = ownName + L" (" + std::to_wstring(n) + L")";
            routes[name] = {module.get(), ownName};
            names.push_back(name);
        }
    }
    // A module that cannot list hides no other's devices; with none listed, its reason is the
    // answer.
    if (names.empty() && firstFailure)
        return *firstFailure;
    for (auto& [name, route] : routes)
        routes_[name] = route;
    list = std::move(names);
    return ServerStatus::success();
}

std::optional<ModuleHost::Route> ModuleHost::route(const std::wstring& name) {
    if (auto found = routes_.find(name); found != routes_.end())
        return found->second;
    if (modules_.size() == 1)
        return Route{modules_.front().get(), name};
    std::vector<std::wstring> ignored;
    GetDeviceList(ignored);
    if (auto found = routes_.find(name); found != routes_.end())
        return found->second;
    return std::nullopt;
}

template <typename Call> ServerStatus ModuleHost::forward(const std::wstring& name, Call call) {
    const std::optional<Route> to = route(name);
    if (!to)
        return ServerStatus::failure(L"No camera-server module has a device named '" + name + L"'");
    return call(to->module->server(), to->ownName);
}

ServerStatus ModuleHost::SetAveraging(const std::wstring& name, std::int32_t count) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.SetAveraging(own, count);
    });
}

ServerStatus ModuleHost::SetIntegrationTime(const std::wstring& name, std::int32_t milliseconds) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.SetIntegrationTime(own, milliseconds);
    });
}

ServerStatus ModuleHost::SetMode(const std::wstring& name, std::int32_t code) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.SetMode(own, code);
    });
}

ServerStatus ModuleHost::Measure(const std::wstring& name) {
    return forward(
        name, [&](ICameraServer& server, const std::wstring& own) { return server.Measure(own); });
}

ServerStatus ModuleHost::ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.ReadData(own, zero, data);
    });
}

ServerStatus ModuleHost::OpenDevice(const std::wstring& name, std::int32_t& resolution,
                                    std::int32_t& pixelCount, std::int32_t& clock) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.OpenDevice(own, resolution, pixelCount, clock);
    });
}

ServerStatus ModuleHost::CloseDevice(const std::wstring& name) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.CloseDevice(own);
    });
}

ServerStatus ModuleHost::SendCommand(const std::wstring& name, const std::wstring& command,
                                     std::wstring& reply) {
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.SendCommand(own, command, reply);
    });
}

ServerStatus ModuleHost::GetScanLayout(const std::wstring& name, ScanLayout& layout) {
    const std::optional<Route> to = route(name);
    if (to && !to->module->reportsLayouts()) {
        layout = ScanLayout::NotReported;
        return ServerStatus::success();
    }
    return forward(name, [&](ICameraServer& server, const std::wstring& own) {
        return server.GetScanLayout(own, layout);
    });
}

std::string ModuleHost::moduleOf(const std::wstring& name) const {
    auto found = routes_.find(name);
    return found == routes_.end() ? std::string() : found->second.module->name();
}
