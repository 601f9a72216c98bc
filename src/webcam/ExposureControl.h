#pragma once

#include <cstdint>

// The exposure of a V4L2 camera, through its controls on the device's open file descriptor:
// automatic exposure off, then the exposure time, which V4L2 counts in 100 µs units.

inline constexpr std::int32_t ExposureUnitsPerMs = 10;

// False, with nothing changed on the camera, when it has no exposure time control: it keeps its
// own exposure. Throws std::runtime_error with the reason when the time lies outside the
// control's range or the driver refuses it.
bool setManualExposure(int fd, std::int32_t milliseconds);
