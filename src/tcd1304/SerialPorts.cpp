#include "tcd1304/SerialPorts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <termios.h>

namespace {

constexpr std::array<std::pair<std::int32_t, unsigned>, 18> Speeds{{
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
}};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

SerialPort parseEntry(const std::string& entry) {
    const auto at = entry.rfind('@');
    // Blanks around the path or the baud rate are no part of either.
    SerialPort port{trimmed(entry.substr(0, at)), DefaultBaud};
    const auto refuse = [&](const std::string& why) {
        throw std::invalid_argument(std::string(PortsVariable) + ": '" + entry + "' " + why);
    };
    if (port.path.empty() || port.path.front() != '/')
        refuse("does not start with an absolute path to the port");
    if (at == std::string::npos)
        return port;
    const std::string baud = trimmed(entry.substr(at + 1));
    const auto [end, error] = std::from_chars(baud.data(), baud.data() + baud.size(), port.baud);
    if (error != std::errc() || end != baud.data() + baud.size() || !speedOf(port.baud)) {
        std::string rates;
        for (const auto& [rate, speed] : Speeds)
            rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
        refuse("has no baud rate the serial port knows after '@' (" + rates + ")");
    }
    return port;
}

} // namespace

std::optional<unsigned> speedOf(std::int32_t baud) {
    for (const auto& [rate, speed] : Speeds)
        if (rate == baud)
            return speed;
    return std::nullopt;
}

std::vector<SerialPort> parsePortList(const std::string& text) {
    std::vector<SerialPort> ports;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        const std::string entry = trimmed(text.substr(start, comma - start));
        if (!entry.empty()) {
            SerialPort port = parseEntry(entry);
            if (std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(std::move(port));
        }
        start = comma + 1;
    }
    return ports;
}

bool isStLinkName(const std::string& linkName) {
    return linkName.find("STMicroelectronics_STM32_STLink") != std::string::npos;
}

std::vector<SerialPort> stLinkPorts(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> links;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isStLinkName(it->path().filename().string()))
            links.push_back(it->path());
    std::sort(links.begin(), links.end());
    std::vector<SerialPort> ports;
    for (const fs::path& link : links)
        if (fs::exists(link, error))
            ports.push_back({fs::absolute(link).string(), DefaultBaud});
    return ports;
}
