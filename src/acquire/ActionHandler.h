#pragma once

#include "acquire/AcquireOptions.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

class Session;

// Input that cannot be used as given: an input file, a value out of the device's range.
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one action of halvane-acquire does with the session: Acquisition starts the session as
// far as the handler needs it, then hands it each measurement and the run's end. A step that
// fails throws; Acquisition tells the user and ends.
class ActionHandler {
public:
    virtual ~ActionHandler() = default;

    // Before any camera and before completeWithoutCamera(): throws when what the action writes
    // cannot be written. Creates and changes nothing.
    virtual void checkOutput() {}
    // Before any camera: true when the action is complete without one.
    virtual bool completeWithoutCamera() { return false; }
    // The camera server started, no device opened yet: true when the action is complete.
    virtual bool completeWithServer(Session&) { return false; }
    // The measurements a run takes when `count` are asked for (0: until interrupted).
    virtual std::int64_t measurements(std::int64_t count) const { return count; }
    // The device is ready and the input checked: creates what is written as the run goes and
    // asks the session for what the action keeps.
    virtual void begin(Session&) {}
    // A measurement taken at intervals starts, `seconds` after the first one started.
    virtual void startsAt(double) {}
    // Measurement `number` (from 0) is in the session's buffers.
    virtual void measured(const Session&, std::int64_t) {}
    // The run ended with measurements and no failure: writes what is written at the end.
    virtual void finish(const Session&) {}
};

// The handler of the request's action and format.
std::unique_ptr<ActionHandler> makeActionHandler(const AcquireRequest& request);
