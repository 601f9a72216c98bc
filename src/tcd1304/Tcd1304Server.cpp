#include "tcd1304/Tcd1304Server.h"

#include "devicekit/WideText.h"

#include <algorithm>
#include <utility>

namespace {

std::string canonicalOrSame(const std::string& path) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

} // namespace

Tcd1304Server::Tcd1304Server(const std::string& ports, std::filesystem::path byIdFolder)
    : DeviceServer("No TCD1304 board is named", ClockMicroseconds),
      byIdFolder_(std::move(byIdFolder)) {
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
        keepDevice(wide, [&] { return std::make_unique<Tcd1304Device>(name, port); });
        list.push_back(std::move(wide));
    }
    return list;
}
