#include "tcd1304/Tcd1304Server.h"

#include "tcd1304/WideText.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

std::string canonicalOrSame(const std::string& path) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

} // namespace

Tcd1304Server::Tcd1304Server(const std::string& ports, std::filesystem::path byIdFolder)
    : byIdFolder_(std::move(byIdFolder)) {
    try {
        named_ = parsePortList(ports);
    } catch (const std::invalid_argument& error) {
        refusal_ = error.what();
    }
}

Tcd1304Server::~Tcd1304Server() = default;

// The named ports first, named as given; then each ST-Link port no named one already leads to,
// named by the node its link leads to and opened through the link.
std::vector<std::wstring> Tcd1304Server::listDevices() {
    if (!refusal_.empty())
        throw Refused(refusal_);
    std::vector<std::pair<std::string, SerialPort>> ports;
    std::vector<std::string> reached;
    for (const SerialPort& port : named_) {
        ports.emplace_back(port.path, port);
        reached.push_back(canonicalOrSame(port.path));
    }
    for (const SerialPort& port : stLinkPorts(byIdFolder_)) {
        const std::string node = canonicalOrSame(port.path);
        if (std::find(reached.begin(), reached.end(), node) == reached.end()) {
            ports.emplace_back(node, port);
            reached.push_back(node);
        }
    }
    std::vector<std::wstring> list;
    for (const auto& [shown, port] : ports) {
        const std::string name = deviceName(shown);
        std::wstring wide = widened(name);
        // A device in use keeps its state; a port seen for the first time is added.
        if (!devices_.contains(wide))
            devices_.emplace(wide, std::make_unique<Tcd1304Device>(name, port));
        list.push_back(std::move(wide));
    }
    return list;
}

Tcd1304Device& Tcd1304Server::device(const std::wstring& name) {
    auto known = devices_.find(name);
    if (known == devices_.end()) {
        listDevices();
        known = devices_.find(name);
    }
    if (known == devices_.end())
        throw DeviceFailure("No TCD1304 board is named '" + narrowed(name) + "'");
    return *known->second;
}

template <typename Operation>
ServerStatus Tcd1304Server::onDevice(const std::wstring& name, Operation op) {
    return guarded([&] {
        if (!refusal_.empty())
            throw Refused(refusal_);
        op(device(name));
    });
}

ServerStatus Tcd1304Server::GetDeviceList(std::vector<std::wstring>& list) {
    return guarded([&] { list = listDevices(); });
}

ServerStatus Tcd1304Server::SetAveraging(const std::wstring& name, std::int32_t count) {
    return onDevice(name, [&](Tcd1304Device& d) { d.setAveraging(count); });
}

ServerStatus Tcd1304Server::SetIntegrationTime(const std::wstring& name, std::int32_t ms) {
    return onDevice(name, [&](Tcd1304Device& d) { d.setIntegrationTime(ms); });
}

ServerStatus Tcd1304Server::SetMode(const std::wstring& name, std::int32_t code) {
    return onDevice(name, [&](Tcd1304Device& d) { d.setMode(code); });
}

ServerStatus Tcd1304Server::Measure(const std::wstring& name) {
    return onDevice(name, [&](Tcd1304Device& d) { d.measure(); });
}

ServerStatus Tcd1304Server::ReadData(const std::wstring& name, std::int32_t zero,
                                     CountArray& data) {
    return onDevice(name, [&](Tcd1304Device& d) {
        if (zero != 0)
            throw DeviceFailure("ReadData expects 0 as its second argument, not " +
                                std::to_string(zero));
        d.checkOpen();
        data = d.lastBlock();
    });
}

ServerStatus Tcd1304Server::OpenDevice(const std::wstring& name, std::int32_t& resolution,
                                       std::int32_t& pixelCount, std::int32_t& clock) {
    return onDevice(name, [&](Tcd1304Device& d) {
        const Tcd1304Device::Opened opened = d.open();
        resolution = opened.resolution;
        pixelCount = opened.pixelCount;
        clock = ClockMicroseconds;
    });
}

ServerStatus Tcd1304Server::CloseDevice(const std::wstring& name) {
    return onDevice(name, [&](Tcd1304Device& d) { d.close(); });
}

ServerStatus Tcd1304Server::SendCommand(const std::wstring& name, const std::wstring& command,
                                        std::wstring&) {
    return onDevice(name, [&](Tcd1304Device& d) {
        throw DeviceFailure("Device '" + d.name() +
                            "' has no temperature sensors and takes no commands, so command '" +
                            narrowed(command) + "' is not supported");
    });
}

ServerStatus Tcd1304Server::GetScanLayout(const std::wstring& name, ScanLayout& layout) {
    return onDevice(name, [&](Tcd1304Device&) { layout = ScanLayout::Single; });
}
