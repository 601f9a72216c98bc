#pragma once

#include "camera/ICameraServer.h"

// The contract between the program and a camera-server module (a shared library loaded at run
// time, named halvane-NAME.so). A module exports the interface version it was built against and one
// factory function; the loader refuses a version it does not know.

#define HALVANE_CAMERA_SERVER_VERSION_SYMBOL "halvane_camera_server_interface_version"
#define HALVANE_CAMERA_SERVER_FACTORY_SYMBOL "halvane_create_camera_server"

// Version 2 added GetScanLayout; a version 1 module is still loaded, and its devices report no
// layout.
inline constexpr int HalvaneCameraServerInterfaceVersion = 2;
inline constexpr int HalvaneCameraServerOldestInterfaceVersion = 1;

// Optional: a module whose devices are simulated exports this symbol (returning nonzero), and its
// devices are listed after every real one.
#define HALVANE_CAMERA_SERVER_SIMULATED_SYMBOL "halvane_camera_server_simulated"

extern "C" {
using HalvaneCameraServerVersionFunction = int (*)();
// Returns a new server owned by the caller, or null when the server cannot be created.
using HalvaneCameraServerFactoryFunction = ICameraServer* (*)();
using HalvaneCameraServerSimulatedFunction = int (*)();
}
