#pragma once

#include "camera/ICameraServer.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// A failure of one device's operation; the text names the device.
class DeviceFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One real device of a camera-server module, as DeviceServer drives it: its name and its last
// block of scans. Each operation throws DeviceFailure (or another std::exception) with the text
// the user is shown.
class ModuleDevice {
public:
    explicit ModuleDevice(std::string name) : name_(std::move(name)) {}
    virtual ~ModuleDevice() = default;

    struct Opened {
        std::int32_t resolution = 0;
        std::int32_t pixelCount = 0;
    };
    virtual Opened open() = 0;
    virtual void close() = 0;
    virtual void setAveraging(std::int32_t count) = 0;
    virtual void setIntegrationTime(std::int32_t milliseconds) = 0;
    virtual void setMode(std::int32_t code) = 0;
    virtual void measure() = 0;
    // Throws when the device is not open.
    virtual void checkOpen() const = 0;

    // What the device has to tell the user since it was last asked, once; none mostly.
    std::optional<std::string> takeNotice() { return std::exchange(notice_, std::nullopt); }

    // The scans of the last measurement; throws when there is none.
    const CountArray& lastBlock() const;
    const std::string& name() const { return name_; }

    // The program's own bound on one block.
    static constexpr std::int64_t MaxBlockElements = std::int64_t{1} << 26;

protected:
    // Throws DeviceFailure with the text after the device's name.
    [[noreturn]] void fail(const std::string& why) const;
    // The operation succeeds, and the user reads the text after the device's name.
    void notice(const std::string& what);

    std::string name_;
    std::optional<CountArray> block_;

private:
    std::optional<std::string> notice_;
};

// Why a device without a trigger input, gain switch or run codes refuses a SetMode code, if it
// does: the internal trigger, the gain and the run codes the program sends are taken and change
// nothing; the external trigger modes are refused with `noTrigger` ("a webcam has no trigger
// input") as the reason.
std::optional<std::string> modeCodeRefusal(std::int32_t code, const std::string& noTrigger);
