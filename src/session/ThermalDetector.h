#pragma once

#include "camera/CameraThread.h"
#include "camera/DeviceValues.h"
#include "camera/ModeCodes.h"
#include "measurement/MeasurementParameters.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

class QTimer;

// The thermal build's detector: the codes that bracket every run, the gain code, the two
// temperature calibration points and the once-a-second temperature readout.
class ThermalDetector : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t RunStartCode = ModeCode::RunStart;
    static constexpr std::int32_t RunEndCode = ModeCode::RunEnd;

    using Report = std::function<void(std::exception_ptr)>;

    ThermalDetector(CameraThread& camera, const DeviceValues& device,
                    const TMeasurementParameters& settings, Report report,
                    QObject* parent = nullptr);

    // Starts the readout, which reads once a second while both calibration points are taken.
    void startReadout();
    // A mode code, then the trigger mode again: the server's trigger mode is left as it was.
    CameraThread::Job modeCodeJob(std::int32_t code) const;
    void setGainCode(std::int32_t code) { GainCode = code; }
    std::int32_t gainCode() const { return GainCode; }

    // Takes the readings that stand for 10 or 50 degC; a failure is reported.
    void calibrate10();
    void calibrate50();
    void clearCalibration();
    bool calibrated10() const { return Cal10Done; }
    bool calibrated50() const { return Cal50Done; }
    void GetTemperatures();

signals:
    // Whole degrees per sensor, or none where no temperature could be read.
    void temperaturesRead(const std::array<std::optional<std::int32_t>, 3>& temperatures);

private:
    void calibrate(std::array<std::int32_t, 3>& readings, bool& done);
    void askTemperatures(std::function<void(std::exception_ptr, const std::wstring&)> answered);

    CameraThread& camera_;
    const DeviceValues& device_;
    const TMeasurementParameters& settings_;
    Report report_;
    QTimer* readoutTimer_ = nullptr;

    std::int32_t GainCode = 0;
    std::array<std::int32_t, 3> Cal10Readings{};
    std::array<std::int32_t, 3> Cal50Readings{};
    bool Cal10Done = false;
    bool Cal50Done = false;
    bool readoutPending_ = false;
    // A readout error is reported once, not every second.
    bool readoutErrorReported_ = false;
};
