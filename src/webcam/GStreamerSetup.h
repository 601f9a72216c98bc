#pragma once

#include <optional>
#include <string>

// GStreamer is initialised once per process, when the module first needs it, and never shut
// down: other parts of the process may use it too. Empty when it is ready, else why not.
std::optional<std::string> startGStreamer();
