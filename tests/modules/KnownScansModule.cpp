// A camera of one channel whose scans differ from one another as KnownScans says, so an average
// is no whole number and a truncating one shows: the recording fake with those scans.
#include "camera/CameraServerModule.h"
#include "support/FakeCameraServer.h"
#include "support/KnownScans.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}
extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    auto shared = std::make_shared<FakeCameraServer::Shared>();
    shared->devices = {KnownScans::Device};
    shared->pixelCount = KnownScans::Pixels;
    shared->layout = ScanLayout::Single;
    shared->data = [](std::int32_t averaging, std::int32_t) {
        return KnownScans::block(averaging);
    };
    return new FakeCameraServer(shared);
}
