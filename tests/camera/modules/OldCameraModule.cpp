#include "ListedCameras.h"

// A module built against the first interface version, which had no scan layouts.
extern "C" __attribute__((visibility("default"))) int halvane_camera_server_interface_version() {
    return 1;
}
extern "C" __attribute__((visibility("default"))) ICameraServer* halvane_create_camera_server() {
    return new ListedCameras({L"Old Camera", L"Test Camera (/dev/video7)"}, 300,
                             ScanLayout::NotReported, false);
}
