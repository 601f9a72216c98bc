#include "devicekit/ModuleDevice.h"

#include "camera/ModeCodes.h"

const CountArray& ModuleDevice::lastBlock() const {
    if (!block_)
        throw DeviceFailure("No measurement of device '" + name_ + "' to read");
    return *block_;
}

void ModuleDevice::fail(const std::string& why) const {
    throw DeviceFailure("Device '" + name_ + "': " + why);
}

void ModuleDevice::notice(const std::string& what) {
    notice_ = "Device '" + name_ + "': " + what;
}

std::optional<std::string> modeCodeRefusal(std::int32_t code, const std::string& noTrigger) {
    using namespace ModeCode;
    switch (code) {
    case InternalTrigger:
    case HighGain:
    case NormalGain:
    case RunEnd:
    case RunStart:
        return std::nullopt;
    case ExternalTrigger:
    case MultipleExternalTrigger:
        return noTrigger + ", so external trigger (mode " + std::to_string(code) +
               ") is not available; use the internal trigger";
    default:
        return "mode code " + std::to_string(code) + " is not supported (1, 64, 65, 160, 162)";
    }
}
