#pragma once

#include "base/BuildKind.h"
#include "base/Error.h"
#include "files/ReferenceFile.h"
#include "python/Measurement.h"
#include "session/IntervalSchedule.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class Session;

// A value the setup's bounds refuse; its text is what the user is shown.
class BadSetting : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the caller waits while the camera measures: `run` runs the event loop with the caller's own
// locks released; `interrupted` is asked every few tens of milliseconds whether the user asked
// to stop (Ctrl+C).
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void run(const std::function<void()>& loop) = 0;
    virtual bool interrupted() = 0;
};

// A session driven one call at a time, for scripts: opened as halvane-acquire opens it, each
// measurement waited for on the caller's thread. Failures are thrown as Error.
class Spectrometer {
public:
    // gain: the thermal detector's gain, "normal" or "high", sent with the first settings as
    // halvane-acquire --gain sends it.
    Spectrometer(const std::wstring& device, BuildKind kind,
                 const std::optional<std::string>& gain = std::nullopt);
    ~Spectrometer();
    Spectrometer(const Spectrometer&) = delete;
    Spectrometer& operator=(const Spectrometer&) = delete;

    // The camera server's devices and the module file of each.
    static std::vector<std::pair<std::wstring, std::string>> devices();

    // During a measurement (from another thread, a signal handler or a timer of the running event
    // loop) it only asks the measurement to end; the measuring call then closes and throws.
    void close();
    bool closed() const { return !session_; }

    std::int32_t integrationMs() const { return integrationMs_; }
    void setIntegrationMs(std::int64_t ms);
    std::int32_t averaging() const { return averaging_; }
    void setAveraging(std::int64_t averaging);
    std::string trigger() const;
    void setTrigger(const std::string& mode);
    std::optional<QString> calibration() const;
    void setCalibration(const std::optional<QString>& path);

    std::optional<std::string> gain() const;
    void setGain(const std::string& gain);

    // One measurement. An interrupt lets the measurement in flight end; what it measured is
    // then returned and interrupted() is true.
    SpectrumRecord measure(Waiter& waiter);
    bool interrupted() const { return interrupted_; }

    // A continuous run of `count` measurements (0: until stopped), taken one by one with
    // next(): nothing when it is over. An interrupt stops the run after the measurement in
    // flight and ends the stream. With intervalMs, the measurements start on the grid of the first
    // start plus whole intervals; one that ran past its slot is followed at once, or as soon as the
    // caller asks for the next, and the one after it waits for its own slot.
    void startStream(std::int64_t count, std::optional<std::int64_t> intervalMs = std::nullopt);
    std::optional<SpectrumRecord> next(Waiter& waiter);
    // Stops the run and waits for its end (the thermal detector's end code sent). While next()
    // waits it only asks the run to stop; the stream then ends.
    void stopStream(Waiter& waiter);
    bool streaming() const { return streaming_; }

    // References from a measurement of this device, as Save Dark and Save White keep them.
    void setDark(const SpectrumRecord* measurement);
    void setWhite(const SpectrumRecord* measurement);
    bool hasDark() const { return dark_.has_value(); }
    bool hasWhite() const { return white_.has_value(); }

    const std::wstring& deviceName() const;

private:
    // What a measurement is taken with, kept as it starts.
    struct TakenWith {
        std::int32_t integrationMs = 0;
        std::int32_t averaging = 0;
        std::int32_t triggerMode = 0;
        QString calibration;
        std::optional<CalibrationCoefficients> coefficients;
        bool dark = false;
        bool white = false;
    };

    void open();
    void shutDown();
    void keepTakenWith();
    void checkStopAsked();
    void closeIfAsked(const char* when);
    void sendOrUndo(const QString& setting, const std::function<void()>& undo,
                    bool withGain = false);
    void waitForCamera();
    void applySettings(std::optional<std::int32_t> gainCode = std::nullopt);
    void throwFirstError();
    Session& session();
    Session& idleSession();
    void connectRun();
    void runLoop(Waiter& waiter, const std::function<bool()>& done);
    void stopRun();
    void runEnded(bool failed);
    void startTimed();
    bool waitForNextStart();
    SpectrumRecord recordOf() const;
    std::vector<double> referenceOf(const SpectrumRecord& measurement, bool white) const;
    static ReferenceSettings referenceSettingsOf(const SpectrumRecord& measurement);
    void checkTaken(const ReferenceSettings& taken, const char* kind) const;
    // Before a measurement: the references fit the settings it is taken with.
    void checkReferences() const;

    std::wstring requestedDevice_;
    BuildKind kind_;
    std::unique_ptr<Session> session_;
    std::vector<Error> errors_;
    QString calibration_;
    std::int32_t integrationMs_ = 1;
    std::int32_t averaging_ = 1;
    std::int32_t triggerMode_ = 1;
    std::optional<std::int32_t> gainCode_;
    std::optional<std::vector<double>> dark_;
    std::optional<std::vector<double>> white_;
    std::optional<ReferenceSettings> darkTaken_;
    std::optional<ReferenceSettings> whiteTaken_;
    bool ended_ = true;
    bool streaming_ = false;
    bool interrupted_ = false;
    std::deque<SpectrumRecord> measured_;
    std::optional<CalibrationCoefficients> coefficients_;
    // A stream at intervals: single runs, the next one started by the timer.
    std::unique_ptr<QTimer> intervalTimer_;
    std::optional<IntervalSchedule> schedule_;
    std::int64_t streamCount_ = 0;
    std::int64_t streamStarted_ = 0;
    bool stopRequested_ = false;
    QElapsedTimer clock_;
    TakenWith takenWith_;
    // The event loop of a measurement runs; the interpreter lock is released meanwhile, so these
    // are asked from other threads too.
    std::atomic<bool> looping_ = false;
    std::atomic<bool> closeAsked_ = false;
    std::atomic<bool> stopAsked_ = false;
};
