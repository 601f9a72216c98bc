// A camera-server module over the recording fake server, for the Python module's tests: every call
// is appended to the file HALVANE_RECORD_LOG as it happens, so a test reads the calls of a process
// that was interrupted. HALVANE_RECORD_MEASURE_MS makes each Measure take that long; the Measure
// is in the file while it lasts. HALVANE_RECORD_MEASURE_THROWS makes Measure throw an exception
// with that text; HALVANE_RECORD_ONE_ROW makes ReadData answer one row of counts, not a matrix.
#include "camera/CameraServerModule.h"
#include "support/FakeCameraServer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

class RecordingServer final : public ICameraServer {
public:
    RecordingServer() : shared_(std::make_shared<FakeCameraServer::Shared>()), fake_(shared_) {
        if (const char* ms = std::getenv("HALVANE_RECORD_MEASURE_MS")) {
            const auto delay = std::chrono::milliseconds(std::atoi(ms));
            shared_->onMeasure = [this, delay] {
                logged(ServerStatus::success());
                std::this_thread::sleep_for(delay);
            };
        }
        if (const char* text = std::getenv("HALVANE_RECORD_MEASURE_THROWS"))
            shared_->onMeasure = [text = std::string(text)] { throw std::runtime_error(text); };
        if (std::getenv("HALVANE_RECORD_ONE_ROW"))
            shared_->data = [](std::int32_t, std::int32_t pixels) {
                CountArray row = CountArray::matrix(1, pixels);
                row.shape = {static_cast<std::size_t>(pixels)};
                return row;
            };
    }

    ServerStatus GetDeviceList(std::vector<std::wstring>& list) override {
        return logged(fake_.GetDeviceList(list));
    }
    ServerStatus SetAveraging(const std::wstring& name, std::int32_t count) override {
        return logged(fake_.SetAveraging(name, count));
    }
    ServerStatus SetIntegrationTime(const std::wstring& name, std::int32_t ms) override {
        return logged(fake_.SetIntegrationTime(name, ms));
    }
    ServerStatus SetMode(const std::wstring& name, std::int32_t code) override {
        return logged(fake_.SetMode(name, code));
    }
    ServerStatus Measure(const std::wstring& name) override { return logged(fake_.Measure(name)); }
    ServerStatus ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) override {
        return logged(fake_.ReadData(name, zero, data));
    }
    ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                            std::int32_t& pixelCount, std::int32_t& clock) override {
        return logged(fake_.OpenDevice(name, resolution, pixelCount, clock));
    }
    ServerStatus CloseDevice(const std::wstring& name) override {
        return logged(fake_.CloseDevice(name));
    }
    ServerStatus SendCommand(const std::wstring& name, const std::wstring& command,
                             std::wstring& reply) override {
        return logged(fake_.SendCommand(name, command, reply));
    }
    ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) override {
        return fake_.GetScanLayout(name, layout);
    }

private:
    // The calls the fake logged since the last one written, each on a line of its own.
    ServerStatus logged(ServerStatus status) {
        const auto calls = shared_->log();
        if (const char* path = std::getenv("HALVANE_RECORD_LOG")) {
            std::ofstream file(path, std::ios::app);
            for (std::size_t i = written_; i < calls.size(); ++i)
                file << calls[i] << '\n';
        }
        written_ = calls.size();
        return status;
    }

    std::shared_ptr<FakeCameraServer::Shared> shared_;
    FakeCameraServer fake_;
    std::size_t written_ = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}
extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    return new RecordingServer;
}
