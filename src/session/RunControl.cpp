#include "session/RunControl.h"

#include <QTimer>

RunControl::RunControl(Steps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {}

void RunControl::command(const std::function<void()>& handler) {
    // Behind the commands still waiting, which a dialog holds.
    if (inFlight_ > 0 || (active() && !deferred_.empty())) {
        deferred_.push_back(handler);
        return;
    }
    runCommand(handler);
}

void RunControl::runCommand(const std::function<void()>& handler) {
    hold();
    try {
        handler();
    } catch (...) {
        steps_.commandFailed(std::current_exception());
    }
    release();
}

void RunControl::hold() {
    ++holds_;
}

// A command that waited for the user held the run; let it go on.
void RunControl::release() {
    --holds_;
    if (holds_ == 0 && active())
        QTimer::singleShot(0, this, [this] { afterCycle(); });
}

void RunControl::begin(bool continuous, std::int64_t cycles) {
    state_ = State::Running;
    ending_ = false;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    continuousRun_ = continuous;
    cyclesToStart_ = !continuous ? 1 : cycles > 0 ? cycles : -1;
    startCycle(true);
    fillPipeline();
}

// A cycle whose Measure has begun completes and is processed; those queued behind it are not
// measured.
void RunControl::stopStarting(State next) {
    if (!continuousRun_ || (state_ != State::Running && state_ != State::Stopping))
        return;
    state_ = next;
    cancel_->store(true);
}

void RunControl::stop() {
    stopStarting(State::Stopping);
}

bool RunControl::requestClose() {
    stopStarting(State::Closing);
    if (!active() && inFlight_ == 0)
        return true;
    closeRequested_ = true;
    return false;
}

void RunControl::startCycle(bool first) {
    if (cyclesToStart_ > 0 && --cyclesToStart_ == 0)
        state_ = State::Stopping;
    ++inFlight_;
    steps_.startCycle(cancel_, first);
}

void RunControl::fillPipeline() {
    while (state_ == State::Running && deferred_.empty() && holds_ == 0 &&
           inFlight_ < PipelineDepth && cyclesToStart_ != 0)
        startCycle(false);
}

void RunControl::cycleProcessed() {
    --inFlight_;
    if (state_ == State::Failed) {
        if (inFlight_ == 0)
            finish(true);
        return;
    }
    afterCycle();
}

// The cycles still in flight end the run; nothing more is measured meanwhile.
void RunControl::fail() {
    if (!active())
        return;
    state_ = State::Failed;
    cancel_->store(true);
}

void RunControl::endIfFailed() {
    if (state_ == State::Failed)
        afterCycle();
}

// Between cycles: the commands given meanwhile once every cycle started before them is
// processed, then the next cycles or the run's end.
void RunControl::afterCycle() {
    if (!active() || ending_ || holds_ > 0)
        return;
    if (state_ == State::Failed) {
        if (inFlight_ == 0)
            finish(true);
        return;
    }
    if (!deferred_.empty()) {
        if (inFlight_ == 0)
            runDeferred();
        return;
    }
    if (state_ == State::Running) {
        fillPipeline();
    } else if (inFlight_ == 0) {
        ending_ = true;
        steps_.endRun();
    }
}

void RunControl::ended(bool failed) {
    ending_ = false;
    finish(failed);
}

void RunControl::runDeferred() {
    auto next = std::move(deferred_.front());
    deferred_.pop_front();
    runCommand(next);
}

// Commands given during the last cycle still run, also after an error.
void RunControl::finish(bool failed) {
    state_ = State::Idle;
    steps_.finished(failed);
    while (!deferred_.empty() && inFlight_ == 0)
        runDeferred();
    if (closeRequested_)
        steps_.closeReady();
}
