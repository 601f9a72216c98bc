#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

// When cycles start and when commands run. A command never overlaps a cycle: one given while
// cycles are in flight runs once every cycle started before it has been processed, before the
// next one starts, in the order given. A continuous run keeps the next cycle queued behind the
// one being measured; Stop, the close request and a failure cancel the cycles queued but not
// yet begun.
class RunControl : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,     // no run
        Running,  // a continuous run starts cycles
        Stopping, // no further cycle starts; the run ends when those in flight are processed
        Closing,  // the same, for the close request
        Failed,   // a cycle failed; the run ends without its end step
    };

    // Set by Stop, the close request and a failure; a cycle not yet begun then measures nothing.
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    struct Steps {
        // Posts a cycle to the camera; `first` for the run's first cycle.
        std::function<void(const Cancel& cancel, bool first)> startCycle;
        // The run's end step after its last cycle (the thermal end code); it calls ended().
        std::function<void()> endRun;
        // The run is over.
        std::function<void(bool failed)> finished;
        // A close request waited for the run, which has ended.
        std::function<void()> closeReady;
        // A command ended with this error.
        std::function<void(std::exception_ptr)> commandFailed;
    };

    explicit RunControl(Steps steps, QObject* parent = nullptr);

    // Runs the command now, or after the cycles in flight and the commands given before it.
    void command(const std::function<void()>& handler);
    // A command that waits for the user holds the run: no cycle starts until it is released.
    void hold();
    void release();

    // A run of `cycles` measurements, or (below 1) one that measures until stopped.
    void begin(bool continuous, std::int64_t cycles);
    void stop();
    // False while a run must end first; closeReady follows then.
    bool requestClose();

    // A cycle or a setting failed: no further cycle starts, those queued are not measured. A
    // failed cycle's processing is reported as any other's; after a failure outside a cycle,
    // endIfFailed() ends the run once nothing is in flight.
    void fail();
    void endIfFailed();
    // A cycle has been processed, or was cancelled before its Measure.
    void cycleProcessed();
    // The end step has been done; failed when it ended with an error.
    void ended(bool failed);

    State state() const { return state_; }
    bool active() const { return state_ != State::Idle; }
    bool closeRequested() const { return closeRequested_; }
    int cyclesInFlight() const { return inFlight_; }

    // Cycles posted and not yet processed: at most this many.
    static constexpr int PipelineDepth = 2;

private:
    void runCommand(const std::function<void()>& handler);
    void startCycle(bool first);
    void fillPipeline();
    void afterCycle();
    void runDeferred();
    void finish(bool failed);
    void stopStarting(State next);

    Steps steps_;
    State state_ = State::Idle;
    bool closeRequested_ = false;
    // The end step is with the camera: a command given meanwhile comes back to afterCycle().
    bool ending_ = false;
    int holds_ = 0;
    int inFlight_ = 0;
    // Stop and the close request cancel the cycles queued by a continuous run.
    bool continuousRun_ = false;
    // Cycles the run still starts; below 0 without a limit.
    std::int64_t cyclesToStart_ = -1;
    Cancel cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::deque<std::function<void()>> deferred_;
};
