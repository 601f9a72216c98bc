#include "camera/CameraServerModule.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A camera whose OpenDevice takes HALVANE_TEST_OPEN_MS milliseconds; it creates the file
// HALVANE_TEST_OPENING names when the call begins, so a test knows the program waits in it.
// Every scan is 64 elements of 1000 counts plus the element's number.
class SlowOpenServer final : public ICameraServer {
public:
    ServerStatus GetDeviceList(std::vector<std::wstring>& list) override {
        list = {Device};
        return ServerStatus::success();
    }
    ServerStatus SetAveraging(const std::wstring&, std::int32_t count) override {
        averaging_ = count;
        return ServerStatus::success();
    }
    ServerStatus SetIntegrationTime(const std::wstring&, std::int32_t) override {
        return ServerStatus::success();
    }
    ServerStatus SetMode(const std::wstring&, std::int32_t) override {
        return ServerStatus::success();
    }
    ServerStatus Measure(const std::wstring&) override { return ServerStatus::success(); }
    ServerStatus ReadData(const std::wstring&, std::int32_t, CountArray& data) override {
        data = CountArray::matrix(static_cast<std::size_t>(averaging_), Pixels);
        for (std::size_t i = 0; i < data.values.size(); ++i)
            data.values[i] = 1000 + static_cast<std::int32_t>(i % Pixels);
        return ServerStatus::success();
    }
    ServerStatus OpenDevice(const std::wstring&, std::int32_t& resolution, std::int32_t& pixelCount,
                            std::int32_t& clock) override {
        if (const char* opening = std::getenv("HALVANE_TEST_OPENING"))
            if (std::FILE* file = std::fopen(opening, "w"))
                std::fclose(file);
        const char* ms = std::getenv("HALVANE_TEST_OPEN_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::stoll(ms) : 0));
        resolution = 16;
        pixelCount = Pixels;
        clock = 2;
        return ServerStatus::success();
    }
    ServerStatus CloseDevice(const std::wstring&) override { return ServerStatus::success(); }
    ServerStatus SendCommand(const std::wstring&, const std::wstring&, std::wstring&) override {
        return ServerStatus::failure(L"no commands");
    }
    ServerStatus GetScanLayout(const std::wstring&, ScanLayout& layout) override {
        layout = ScanLayout::NotReported;
        return ServerStatus::success();
    }

private:
    static constexpr std::size_t Pixels = 64;
    inline static const std::wstring Device = L"Slow Opener";
    std::int32_t averaging_ = 1;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}
extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    return new SlowOpenServer;
}
