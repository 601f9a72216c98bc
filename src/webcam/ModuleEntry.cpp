#include "camera/CameraServerModule.h"
#include "webcam/WebcamServer.h"

#include <cstdio>

// The module's two exported entry points; everything else stays hidden in the module.

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    try {
        auto server = new WebcamServer(WebcamSettings::fromEnvironment());
        if (!server->refusal().empty())
            std::fprintf(stderr, "halvane-webcam: %s\n", server->refusal().c_str());
        return server;
    } catch (...) {
        return nullptr;
    }
}
