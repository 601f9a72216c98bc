#pragma once

#include "support/FakeCameraServer.h"
#include "support/Waiting.h"

#include <memory>

// Holds a cycle in flight: the fake server's Measure waits on the camera thread until the test
// releases it. The gate is shared with that thread, which may still pass it while the test ends.
class CycleHold {
public:
    explicit CycleHold(FakeCameraServer::Shared& server) {
        server.onMeasure = [gate = gate_] { gate->pass(); };
    }
    CycleHold(const CycleHold&) = delete;
    CycleHold& operator=(const CycleHold&) = delete;
    ~CycleHold() { gate_->open(); }

    // The next Measure waits.
    void holdNext() { gate_->close(); }
    // A Measure is waiting.
    bool held() {
        return waitUntil([gate = gate_] { return gate->someoneWaiting(); });
    }
    void release() { gate_->open(); }

private:
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};
