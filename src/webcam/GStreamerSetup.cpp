#include "webcam/GStreamerSetup.h"

#include <gst/gst.h>

std::optional<std::string> startGStreamer() {
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error))
        return std::nullopt;
    std::string why = "GStreamer could not be initialised: ";
    why += error ? error->message : "no reason given";
    g_clear_error(&error);
    return why;
}
