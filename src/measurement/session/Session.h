#pragma once

#include "camera/CameraThread.h"
#include "camera/DeviceValues.h"
#include "files/DisplayFile.h"
#include "files/SeriesFile.h"
#include "measurement/BuildKind.h"
#include "measurement/MeasurementParameters.h"
#include "measurement/Prompts.h"
#include "measurement/ScanSummation.h"
#include "processing/ChartData.h"
#include "processing/PlotData.h"
#include "processing/WavelengthCalibration.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// The left axis and bottom axis a chart set-up asks for.
struct ChartAxes {
    BottomAxisRange bottom;
    std::optional<double> leftMaximum;
};

// The acquisition engine without a window: the camera and its thread, the device values and
// the settings record, run control, the measurement buffers and references, the chart's points,
// the wavelength tables, recording, the thermal codes and the settings file. Needs a
// QCoreApplication only. Every question and error goes through the prompts.
class Session : public QObject {
    Q_OBJECT
public:
    struct Options {
        BuildKind kind = BuildKind::Standard;
        IPrompts* prompts = nullptr;
        // The real module loader when empty.
        CameraThread::Factory createServer;
        // Where the device properties file lives, fixed for the whole run; empty: no settings
        // file is read or written, the defaults hold.
        QString settingsFolder;
        // Where the shipped calibration files are.
        QString dataFolder;
        // The device to open; empty: the first of the camera server's list.
        std::wstring deviceName;
        // Without a settings file, the thermal build's detector has two channels.
        bool twoChannels = false;
    };

    explicit Session(const Options& options, QObject* parent = nullptr);
    ~Session() override;

    // The start sequence up to the chart set-up: false when the camera server could not be
    // started, which ends the start there. Each step that fails shows its error and the next
    // ones still run.
    bool start();
    // Its first step alone: the camera server, said when it cannot be started.
    bool startServer();
    // The camera server's devices; throws its error.
    std::vector<std::wstring> deviceNames();
    // The calibration file the start reads, where no settings file names one.
    void setCalibrationFile(const QString& path) { CalibrationFileName = path; }
    // The steps after the chart set-up.
    void finishStart();
    // The exit sequence: ends a recording, closes the device, writes the settings file and, in
    // the thermal build, sends the end code.
    void shutdown();

    // Runs a command between two cycles: at once when no cycle is in flight, otherwise after the
    // cycle, before the next one starts, in the order given. Its error is shown.
    void command(const std::function<void()>& handler);
    // Runs a handler and shows its error; false when it ended with one.
    bool run(const std::function<void()>& handler);

    // Single and continuous runs; false (after the "No device found !" box) without a device.
    // A continuous run starts `cycles` measurements, or (0) measures until stopped.
    bool single();
    bool startContinuous(std::int64_t cycles = 0);
    // Ends a continuous run after the cycle in flight.
    void stop();
    // The close request: ends a continuous run; false while a run must end first, after which
    // closeReady() is sent.
    bool requestClose();
    bool closeRequested() const { return closeRequested_; }

    // A command that waits for the user outside command() holds the run until it is released.
    void holdRun();
    void releaseRun();

    void saveDark();
    void saveWhite();
    // References kept from an earlier measurement, one value per element: the dark level is
    // subtracted, and with a white reference the values are percent of it.
    void setReferences(const std::optional<std::vector<double>>& dark,
                       const std::optional<std::vector<double>>& white);
    const std::vector<double>& darkReference() const { return DarkReference; }
    const std::vector<double>& whiteReference() const { return WhiteReference; }
    // Raw counts to percent of the white reference and back; false (after a message) when no
    // white reference is saved yet.
    bool switchPlotType();

    // The display file: asks for the file, and writes the display as block 0.
    void saveDisplay();
    // The scan block of the last measurement as the display and series files hold it.
    QByteArray scanBlock(std::uint16_t number) const;
    // Loads a display file into channel 1's points; what it set, or nothing when none was loaded.
    std::optional<LoadedDisplay> loadDisplay();

    // The record command: chooses the series file first, then starts a recording.
    void record();
    // How many blocks a recording writes; the setup sets it from "Scans to Save".
    void setScansToRecord(std::uint16_t scans) { ScansToRecord = scans; }

    // Applies the settings after the setup dialog: the recording length, the scan buffers, and
    // the settings sent to the camera server; in the thermal build a gain code goes first.
    void applySetup(std::optional<std::int32_t> gainCode);
    // The wavelength units switch as the dialog asked; false when no calibration allows nm.
    bool setWavelengthUnits(bool nanometres);
    // Sets up the chart's points for the current units and gives the axes for them.
    ChartAxes setUpChart();
    // The check boxes and the save mode, as the dialog's controls stand at the moment of use.
    void setChannelsShown(bool ch1, bool ch2);
    void setSaveAverage(bool average);

    // Thermal build: the two calibration points, and the readout, which the session also asks
    // for once a second while both points are taken.
    void calibrateTemperature10();
    void calibrateTemperature50();
    void GetTemperatures();

    // The plot values and the chart's points again from the last counts, after a mode change.
    void MakePlotData();

    bool hasServer() const { return camera_.hasServer(); }
    const DeviceValues& device() const { return Device; }
    // The settings record; the setup dialog edits it in place.
    TMeasurementParameters& settings() { return MeasurementParameters; }
    const TMeasurementParameters& settings() const { return MeasurementParameters; }
    bool singleChannel() const { return SingleChannel; }
    bool continuous() const { return Continuous; }
    const WavelengthTables& wavelengths() const { return Wavelengths; }
    const QString& calibrationFileName() const { return CalibrationFileName; }
    const ReferenceFlags& flags() const { return Flags; }
    const std::vector<std::int64_t>& rawCounts() const { return RawCounts; }
    const std::vector<double>& plotValues() const { return PlotValues; }
    const RawDataValues& seriesData() const;
    const ChartSeries& series1() const { return Series1; }
    const ChartSeries& series2() const { return Series2; }
    bool recording() const { return Recording; }
    bool seriesFileReady() const { return SeriesFileReady; }
    std::uint16_t recordedScans() const { return RecordedScans; }
    std::uint16_t scansToRecord() const { return ScansToRecord; }
    std::int32_t gainCode() const { return GainCode; }
    bool calibrated10() const { return Cal10Done; }
    bool calibrated50() const { return Cal50Done; }

    bool runActive() const { return runActive_; }
    int cyclesInFlight() const { return cyclesInFlight_; }
    std::int64_t cyclesCompleted() const { return cyclesCompleted_; }
    bool cameraIdle() const { return camera_.pending() == 0; }

signals:
    // The device was opened and is used, or not.
    void connected();
    void notConnected();
    // The camera is measuring a cycle of the run, or has none left to measure.
    void measuring(bool busy);
    // A cycle's data are in the buffers and the chart's points.
    void measured();
    // The run is over; enableButtons is false after an error.
    void runFinished(bool enableButtons);
    // A close request waited for the run, which has ended.
    void closeReady();
    void recordingChanged();
    // Whole degrees per sensor, or none where no temperature could be read.
    void temperaturesRead(const std::array<std::optional<std::int32_t>, 3>& temperatures);

private:
    bool RunMeasurement();
    QString devicePropertiesPath() const;
    void LoadCalibration();
    void SendMeasurementSettings();
    void ReadDeviceProperties();
    void WriteDeviceProperties();
    void RetrieveData(const std::shared_ptr<const CountArray>& block, std::int32_t averaging);
    void keepScans() const;
    void FillChartSeries();
    void stopRecording();
    void connectDevice();
    void reportNotConnected();
    CameraThread::Job settingsJob() const;
    CameraThread::Job modeCodeJob(std::int32_t code) const;
    void postSetting(CameraThread::Job job);
    void fillPipeline();
    void startCycle(CameraThread::Job prefix = {});
    void cycleDone(std::exception_ptr error, const std::shared_ptr<CountArray>& block, bool skipped,
                   std::int32_t averaging);
    void afterCycle();
    void endRun();
    void finishRun(bool enableButtons);
    void runCommand(const std::function<void()>& handler);
    void runDeferred();
    void chooseSeriesFile();
    bool StartSeriesFile();
    void recordScanBlock();
    bool mayOverwrite(const QString& path);
    void calibrateTemperature(const QString& text, std::array<std::int32_t, 3>& readings,
                              bool& done);
    void askTemperatures(std::function<void(std::exception_ptr, const std::wstring&)> answered);
    void resizeBuffers();
    void coverWavelengthRange();
    void resizeSeriesData();

    BuildKind kind_;
    IPrompts& prompts_;
    CameraThread camera_;
    CameraThread::Factory createServer_;
    QString settingsFolder_;
    QString dataFolder_;
    std::wstring requestedDevice_;
    bool twoChannels_;
    bool deviceOpened_ = false;

    DeviceValues Device;
    TMeasurementParameters MeasurementParameters;
    bool SingleChannel = false;
    bool Continuous = false;
    std::array<double, 4> Ch1Coefficients{};
    std::array<double, 4> Ch2Coefficients{};
    QString CalibrationFileName;
    WavelengthTables Wavelengths;
    bool displayCh1_ = true;
    bool displayCh2_ = true;
    bool saveAverage_ = true;

    // Measurement buffers, sized to the device.
    std::vector<std::int64_t> RawCounts;
    std::vector<double> PlotValues;
    std::vector<double> DarkReference;
    std::vector<double> WhiteReference;
    // The individual scans, copied from the last block only when something reads them.
    mutable RawDataValues SeriesData;
    mutable std::shared_ptr<const CountArray> unkeptScans_;
    // The scans averaged in the last measurement, which its counts and plot values are of.
    std::int32_t measuredAveraging_ = 1;
    ReferenceFlags Flags;
    ChartSeries Series1;
    ChartSeries Series2;

    // Thermal build: detector gain and the two temperature calibration points.
    std::int32_t GainCode = 0;
    std::array<std::int32_t, 3> Cal10Readings{};
    std::array<std::int32_t, 3> Cal50Readings{};
    bool Cal10Done = false;
    bool Cal50Done = false;
    QTimer* temperatureTimer_ = nullptr;
    bool temperaturePending_ = false;
    bool temperatureErrorShown_ = false;

    // Series recording.
    bool SeriesFileReady = false;
    bool Recording = false;
    std::uint16_t RecordedScans = 0;
    std::uint16_t ScansToRecord = 0;
    QString seriesFileName_;
    std::unique_ptr<SeriesFile> seriesFile_;

    // The folder the open-file dialog shows next, and its filter.
    QString openDialogFolder_;
    QString openDialogFilter_;

    // The last settings sent failed: the next cycle sends them again before measuring.
    bool settingsStale_ = false;
    bool runActive_ = false;
    // Cycles posted to the camera and not yet processed: at most PipelineDepth.
    static constexpr int PipelineDepth = 2;
    int cyclesInFlight_ = 0;
    // Cycles a continuous run still starts; below 0 without a limit.
    std::int64_t cyclesToStart_ = -1;
    // A cycle of this run failed: no further one starts, those queued are not measured.
    bool runFailed_ = false;
    std::shared_ptr<std::atomic<bool>> runCancelled_ = std::make_shared<std::atomic<bool>>(false);
    bool endCodeInFlight_ = false;
    bool closeRequested_ = false;
    // Commands in progress and other holds: a command that waits for the user in a modal
    // dialog lets the window's events run, and no cycle may start under it.
    int holds_ = 0;
    std::int64_t cyclesCompleted_ = 0;
    std::deque<std::function<void()>> deferred_;
};
