#pragma once

#include "base/BuildKind.h"
#include "base/Error.h"
#include "python/Measurement.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Session;

// A value the setup's bounds refuse; its text is what the user is shown.
class BadSetting : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A session driven one call at a time, for scripts: opened as halvane-acquire opens it, each
// measurement waited for on the caller's thread. Failures are thrown as Error.
class Spectrometer {
public:
    Spectrometer(const std::wstring& device, BuildKind kind);
    ~Spectrometer();
    Spectrometer(const Spectrometer&) = delete;
    Spectrometer& operator=(const Spectrometer&) = delete;

    // The camera server's devices and the module file of each.
    static std::vector<std::pair<std::wstring, std::string>> devices();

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

    // One measurement; `wait` runs the event loop until it is over (the caller may release its
    // own locks around it).
    template <class Wait> SpectrumRecord measure(Wait wait) {
        begin();
        if (!ended_)
            wait([this] { runLoop(); });
        return finish();
    }

    // References from a measurement of this device, as Save Dark and Save White keep them.
    void setDark(const SpectrumRecord* measurement);
    void setWhite(const SpectrumRecord* measurement);
    bool hasDark() const { return dark_.has_value(); }
    bool hasWhite() const { return white_.has_value(); }

    const std::wstring& deviceName() const;

private:
    void open();
    void applySettings();
    void throwFirstError();
    Session& session();
    void begin();
    void runLoop();
    SpectrumRecord finish();
    std::vector<double> referenceOf(const SpectrumRecord& measurement, bool white) const;

    std::wstring requestedDevice_;
    BuildKind kind_;
    std::unique_ptr<Session> session_;
    std::vector<Error> errors_;
    QString calibration_;
    std::int32_t integrationMs_ = 1;
    std::int32_t averaging_ = 1;
    std::int32_t triggerMode_ = 1;
    std::optional<std::vector<double>> dark_;
    std::optional<std::vector<double>> white_;
    bool ended_ = true;
    bool measured_ = false;
    SpectrumRecord last_;
};
