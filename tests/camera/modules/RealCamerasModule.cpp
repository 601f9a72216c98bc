#include "ListedCameras.h"

extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return HalvaneCameraServerInterfaceVersion;
}
extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    return new ListedCameras({L"Test Camera (/dev/video7)", L"Test Camera (/dev/video8)"}, 640,
                             ScanLayout::Single, true);
}
