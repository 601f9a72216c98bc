#pragma once

#include "camera/ICameraServer.h"

#include <memory>
#include <stdexcept>
#include <string>

class CameraServerModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One camera-server module file, loaded, with the server it created. The module stays loaded for
// as long as its server lives.
class CameraModule {
public:
    // Throws CameraServerModuleError with the loader's reason.
    static std::unique_ptr<CameraModule> load(const std::string& path);
    ~CameraModule();
    CameraModule(const CameraModule&) = delete;
    CameraModule& operator=(const CameraModule&) = delete;

    ICameraServer& server() { return *server_; }
    // The file's name, as a user finds it in the module folder.
    const std::string& name() const { return name_; }
    // A module of interface version 1 has no GetScanLayout.
    bool reportsLayouts() const { return version_ >= 2; }
    bool simulated() const { return simulated_; }

private:
    CameraModule(void* handle, ICameraServer* server, std::string name, int version, bool simulated)
        : handle_(handle), server_(server), name_(std::move(name)), version_(version),
          simulated_(simulated) {}

    void* handle_;
    ICameraServer* server_;
    std::string name_;
    int version_;
    bool simulated_;
};
