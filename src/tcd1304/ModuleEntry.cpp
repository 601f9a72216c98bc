#include "camera/CameraServerModule.h"
#include "tcd1304/Tcd1304Server.h"

#include <cstdio>
#include <cstdlib>

// The module's two exported entry points; everything else stays hidden in the module.

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    try {
        const char* ports = std::getenv(PortsVariable);
        auto server = new Tcd1304Server(ports ? ports : "", ByIdFolder);
        if (!server->refusal().empty())
            std::fprintf(stderr, "halvane-tcd1304: %s\n", server->refusal().c_str());
        return server;
    } catch (...) {
        return nullptr;
    }
}
