#pragma once

#include "camera/CameraServerError.h"
#include "camera/ICameraServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one boundary where a server's failure status becomes an exception. Every call after the
// device list passes the device name first.
class Camera {
public:
    // Told each notice a server's success carries, on the thread that calls.
    using Noticed = std::function<void(const std::string& text)>;

    explicit Camera(std::unique_ptr<ICameraServer> server, Noticed noticed = {})
        : server_(std::move(server)), noticed_(std::move(noticed)) {}

    std::vector<std::wstring> GetDeviceList();
    void SetAveraging(const std::wstring& name, std::int32_t count);
    void SetIntegrationTime(const std::wstring& name, std::int32_t milliseconds);
    void SetMode(const std::wstring& name, std::int32_t code);
    void Measure(const std::wstring& name);
    CountArray ReadData(const std::wstring& name);
    struct Opened {
        std::int32_t resolution = 0;
        std::int32_t pixelCount = 0;
        std::int32_t clock = 0;
    };
    Opened OpenDevice(const std::wstring& name);
    void CloseDevice(const std::wstring& name);
    std::wstring SendCommand(const std::wstring& name, const std::wstring& command);
    ScanLayout GetScanLayout(const std::wstring& name);
    // The file name of the module that answers for the device; empty when the server is not one
    // over modules.
    std::string ModuleOf(const std::wstring& name) const;

private:
    void check(const ServerStatus& status, const char* operation) const;

    std::unique_ptr<ICameraServer> server_;
    Noticed noticed_;
};

std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
