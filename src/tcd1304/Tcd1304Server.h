#pragma once

#include "devicekit/DeviceServer.h"
#include "tcd1304/SerialPorts.h"
#include "tcd1304/Tcd1304Device.h"

#include <filesystem>

// The camera server of TCD1304 line-CCD boards on serial ports: the ports HALVANE_SERIAL_PORTS
// names, then the ST-Link virtual COM ports in /dev/serial/by-id. Used from one thread.
class Tcd1304Server final : public DeviceServer {
public:
    // `ports` is the variable's value (empty when unset); `byIdFolder` is where ST-Link ports
    // are looked for.
    Tcd1304Server(const std::string& ports, std::filesystem::path byIdFolder);
    ~Tcd1304Server() override;

    static std::string deviceName(const std::string& path) { return "TCD1304 on " + path; }
    // The ADC samples one element every 4 master-clock ticks: 2 us at 2 MHz.
    static constexpr std::int32_t ClockMicroseconds = 2;

private:
    std::vector<std::wstring> listDevices() override;

    std::vector<SerialPort> named_;
    std::filesystem::path byIdFolder_;
};
