#pragma once

#include "camera/ICameraServer.h"
#include "tcd1304/SerialPorts.h"
#include "tcd1304/Tcd1304Device.h"

#include <map>
#include <memory>

// The camera server of TCD1304 line-CCD boards on serial ports: the ports HALVANE_SERIAL_PORTS
// names, then the ST-Link virtual COM ports in /dev/serial/by-id. Used from one thread.
class Tcd1304Server final : public ICameraServer {
public:
    // `ports` is the variable's value (empty when unset); `byIdFolder` is where ST-Link ports
    // are looked for.
    Tcd1304Server(const std::string& ports, std::filesystem::path byIdFolder);
    ~Tcd1304Server() override;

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

    // The configuration error every operation reports; empty when there is none.
    const std::string& refusal() const { return refusal_; }

    static std::string deviceName(const std::string& path) { return "TCD1304 on " + path; }
    // The ADC samples one element every 4 master-clock ticks: 2 us at 2 MHz.
    static constexpr std::int32_t ClockMicroseconds = 2;

private:
    template <typename Operation> ServerStatus onDevice(const std::wstring& name, Operation op);
    std::vector<std::wstring> listDevices();
    Tcd1304Device& device(const std::wstring& name);

    std::vector<SerialPort> named_;
    std::filesystem::path byIdFolder_;
    std::string refusal_;
    std::map<std::wstring, std::unique_ptr<Tcd1304Device>> devices_;
};
