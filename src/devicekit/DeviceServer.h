#pragma once

#include "camera/ICameraServer.h"
#include "devicekit/ModuleDevice.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// The camera server of a module of real devices: it keeps each device it has listed under its
// name, sends every operation to it and turns the device's exceptions into statuses. A module
// that cannot work at all (a refused variable) fails every operation with that text. The devices'
// scans are one channel. Used from one thread.
class DeviceServer : public ICameraServer {
public:
    ServerStatus GetDeviceList(std::vector<std::wstring>& list) final;
    ServerStatus SetAveraging(const std::wstring& name, std::int32_t count) final;
    ServerStatus SetIntegrationTime(const std::wstring& name, std::int32_t milliseconds) final;
    ServerStatus SetMode(const std::wstring& name, std::int32_t code) final;
    ServerStatus Measure(const std::wstring& name) final;
    ServerStatus ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) final;
    ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                            std::int32_t& pixelCount, std::int32_t& clock) final;
    ServerStatus CloseDevice(const std::wstring& name) final;
    // The devices have no temperature sensors and take no commands.
    ServerStatus SendCommand(const std::wstring& name, const std::wstring& command,
                             std::wstring& reply) final;
    ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) final;

    // The configuration error every operation reports; empty when there is none.
    const std::string& refusal() const { return refusal_; }

protected:
    // `unknownDevice` begins the text for a name no list holds ("No TCD1304 board is named");
    // `clock` is what OpenDevice reports as the clock.
    DeviceServer(std::string unknownDevice, std::int32_t clock);
    ~DeviceServer() override;

    // The devices there are now, each kept (keepDevice) under its name; throws what the module
    // cannot list with.
    virtual std::vector<std::wstring> listDevices() = 0;
    // A device in use keeps its state; one seen for the first time is made.
    void keepDevice(const std::wstring& name,
                    const std::function<std::unique_ptr<ModuleDevice>()>& make);

    std::string refusal_;

private:
    template <typename Operation> ServerStatus onDevice(const std::wstring& name, Operation op);
    ModuleDevice& device(const std::wstring& name);

    std::string unknownDevice_;
    std::int32_t clock_;
    std::map<std::wstring, std::unique_ptr<ModuleDevice>> devices_;
};
