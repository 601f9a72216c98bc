#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Which serial ports the module may talk to: those the user names in HALVANE_SERIAL_PORTS and
// the ST-Link virtual COM ports of Nucleo boards. No other port is ever opened.

inline constexpr const char* PortsVariable = "HALVANE_SERIAL_PORTS";
inline constexpr const char* ByIdFolder = "/dev/serial/by-id";
inline constexpr std::int32_t DefaultBaud = 115200;

struct SerialPort {
    std::string path;
    std::int32_t baud = DefaultBaud;

    bool operator==(const SerialPort&) const = default;
};

// The ports of a comma-separated list, each PATH or PATH@BAUD, blanks around either ignored.
// Throws std::invalid_argument naming the variable and the entry at fault.
std::vector<SerialPort> parsePortList(const std::string& text);

// The termios speed of a baud rate, when the line discipline has one.
std::optional<unsigned> speedOf(std::int32_t baud);

// The links of a by-id folder whose names are ST-Link virtual COM ports and whose ports are
// there, in name order. A link keeps leading to its board when the board comes back under
// another node.
std::vector<SerialPort> stLinkPorts(const std::filesystem::path& folder);
bool isStLinkName(const std::string& linkName);
