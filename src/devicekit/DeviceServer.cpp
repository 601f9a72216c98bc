#include "devicekit/DeviceServer.h"

#include "devicekit/WideText.h"

#include <new>

namespace {

// What every operation answers when the module cannot work.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs an operation and turns its failure into a status.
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

} // namespace

DeviceServer::DeviceServer(std::string unknownDevice, std::int32_t clock)
    : unknownDevice_(std::move(unknownDevice)), clock_(clock) {}

DeviceServer::~DeviceServer() = default;

void DeviceServer::keepDevice(const std::wstring& name,
                              const std::function<std::unique_ptr<ModuleDevice>()>& make) {
    if (!devices_.contains(name))
        devices_.emplace(name, make());
}

ModuleDevice& DeviceServer::device(const std::wstring& name) {
    auto known = devices_.find(name);
    if (known == devices_.end()) {
        listDevices();
        known = devices_.find(name);
    }
    if (known == devices_.end())
        throw DeviceFailure(unknownDevice_ + " '" + narrowed(name) + "'");
    return *known->second;
}

template <typename Operation>
ServerStatus DeviceServer::onDevice(const std::wstring& name, Operation op) {
    ModuleDevice* used = nullptr;
    ServerStatus status = guarded([&] {
        if (!refusal_.empty())
            throw Refused(refusal_);
        used = &device(name);
        op(*used);
    });
    if (status.ok)
        if (auto notice = used->takeNotice())
            status.description = widened(*notice);
    return status;
}

ServerStatus DeviceServer::GetDeviceList(std::vector<std::wstring>& list) {
    return guarded([&] {
        if (!refusal_.empty())
            throw Refused(refusal_);
        list = listDevices();
    });
}

ServerStatus DeviceServer::SetAveraging(const std::wstring& name, std::int32_t count) {
    return onDevice(name, [&](ModuleDevice& d) { d.setAveraging(count); });
}

ServerStatus DeviceServer::SetIntegrationTime(const std::wstring& name, std::int32_t ms) {
    return onDevice(name, [&](ModuleDevice& d) { d.setIntegrationTime(ms); });
}

ServerStatus DeviceServer::SetMode(const std::wstring& name, std::int32_t code) {
    return onDevice(name, [&](ModuleDevice& d) { d.setMode(code); });
}

ServerStatus DeviceServer::Measure(const std::wstring& name) {
    return onDevice(name, [&](ModuleDevice& d) { d.measure(); });
}

ServerStatus DeviceServer::ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) {
    return onDevice(name, [&](ModuleDevice& d) {
        if (zero != 0)
            throw DeviceFailure("ReadData expects 0 as its second argument, not " +
                                std::to_string(zero));
        d.checkOpen();
        data = d.lastBlock();
    });
}

ServerStatus DeviceServer::OpenDevice(const std::wstring& name, std::int32_t& resolution,
                                      std::int32_t& pixelCount, std::int32_t& clock) {
    return onDevice(name, [&](ModuleDevice& d) {
        const ModuleDevice::Opened opened = d.open();
        resolution = opened.resolution;
        pixelCount = opened.pixelCount;
        clock = clock_;
    });
}

ServerStatus DeviceServer::CloseDevice(const std::wstring& name) {
    return onDevice(name, [&](ModuleDevice& d) { d.close(); });
}

ServerStatus DeviceServer::SendCommand(const std::wstring& name, const std::wstring& command,
                                       std::wstring&) {
    return onDevice(name, [&](ModuleDevice& d) {
        throw DeviceFailure("Device '" + d.name() +
                            "' has no temperature sensors and takes no commands, so command '" +
                            narrowed(command) + "' is not supported");
    });
}

ServerStatus DeviceServer::GetScanLayout(const std::wstring& name, ScanLayout& layout) {
    return onDevice(name, [&](ModuleDevice&) { layout = ScanLayout::Single; });
}
