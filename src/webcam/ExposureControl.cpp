#include "webcam/ExposureControl.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

int control(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string milliseconds(std::int64_t units) {
    const std::string whole = std::to_string(units / ExposureUnitsPerMs);
    const std::int64_t tenth = units % ExposureUnitsPerMs;
    return tenth == 0 ? whole : whole + "." + std::to_string(tenth);
}

[[noreturn]] void refuse(const std::string& why) {
    throw std::runtime_error(why);
}

// Manual mode where the camera has it; a camera that offers only shutter priority still takes
// its exposure time there. A camera without the control has no automatic exposure to turn off.
void turnOffAutomaticExposure(int fd) {
    v4l2_queryctrl query{};
    query.id = V4L2_CID_EXPOSURE_AUTO;
    if (control(fd, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return;
    for (const int mode : {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_SHUTTER_PRIORITY}) {
        v4l2_control setting{V4L2_CID_EXPOSURE_AUTO, mode};
        if (control(fd, VIDIOC_S_CTRL, &setting) == 0)
            return;
    }
    refuse(std::string("the camera refused to turn off automatic exposure: ") +
           std::strerror(errno));
}

} // namespace

// Automatic exposure is left on where there is no time to set instead.
bool setManualExposure(int fd, std::int32_t ms) {
    v4l2_queryctrl query{};
    query.id = V4L2_CID_EXPOSURE_ABSOLUTE;
    if (control(fd, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return false;
    turnOffAutomaticExposure(fd);
    const std::int64_t units = std::int64_t(ms) * ExposureUnitsPerMs;
    if (units < query.minimum || units > query.maximum)
        refuse("integration time " + std::to_string(ms) +
               " ms is outside the camera's exposure "
               "times, " +
               milliseconds(query.minimum) + " to " + milliseconds(query.maximum) + " ms");
    const std::int64_t step = std::max<std::int64_t>(query.step, 1);
    const std::int64_t value =
        query.minimum + std::llround(double(units - query.minimum) / double(step)) * step;
    v4l2_control setting{V4L2_CID_EXPOSURE_ABSOLUTE,
                         std::int32_t(std::min<std::int64_t>(value, query.maximum))};
    if (control(fd, VIDIOC_S_CTRL, &setting) != 0)
        refuse("the camera refused the exposure time of " + milliseconds(setting.value) +
               " ms: " + std::strerror(errno));
    return true;
}
