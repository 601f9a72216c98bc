#pragma once

#include "base/BuildKind.h"
#include "base/Error.h"
#include "camera/CameraThread.h"
#include "camera/DeviceValues.h"
#include "files/CalibrationFile.h"
#include "files/DisplayFile.h"
#include "files/ReferenceFile.h"
#include "measurement/MeasurementParameters.h"
#include "processing/ChartData.h"
#include "processing/WavelengthCalibration.h"
#include "session/PlotBuffers.h"
#include "session/RunControl.h"
#include "session/SeriesRecording.h"
#include "session/SettingsFile.h"
#include "session/SettingsSender.h"
#include "session/ThermalDetector.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The left axis and bottom axis a chart set-up asks for.
struct ChartAxes {
    BottomAxisRange bottom;
    std::optional<double> leftMaximum;
};

// The acquisition engine without a window, for the windows, halvane-acquire and scripts. It
// needs a QCoreApplication only and never asks the user: what the user chooses (a file, an
// answer) is passed in, and every failure is reported as an Error, thrown by the operation
// called or, for what happens later (a cycle, a setting sent, a step of the start sequence),
// sent by failed(). A facade over its parts: run control, the plot buffers and references,
// recording, the thermal detector and the settings file.
class Session : public QObject {
    Q_OBJECT
public:
    struct Options {
        BuildKind kind = BuildKind::Standard;
        // The real module loader when empty.
        CameraThread::Factory createServer;
        // Where the device properties file lives, fixed for the whole run; empty: no settings
        // file is read or written, the defaults hold.
        QString settingsFolder;
        // The device to open; empty: the first of the camera server's list.
        std::wstring deviceName;
        // Without a settings file, the thermal build's detector has two channels.
        bool twoChannels = false;
        // Asked by the start sequence when no calibration file is named: the file the user
        // chose, or none.
        std::function<std::optional<QString>()> chooseCalibrationFile;
    };

    explicit Session(const Options& options, QObject* parent = nullptr);
    ~Session() override;

    // The camera server; false (reported) when it cannot be started.
    bool startServer();
    // The start sequence up to the chart set-up, the camera server started first when it is
    // not yet: false when it could not be, which ends the start there. Each step that fails is
    // reported and the next ones still run.
    bool start();
    // The camera server's devices; throws its error.
    std::vector<std::wstring> deviceNames();
    // The calibration file the start reads, where no settings file names one.
    void setCalibrationFile(const QString& path) { CalibrationFileName = path; }
    // Reads a calibration file as the start does and uses it from now on; the wavelength tables
    // are computed again and the axis's range covers them. Throws as the start's step would
    // report.
    void loadCalibrationFile(const QString& path);
    // The steps after the chart set-up.
    void finishStart();
    // The exit sequence: ends a recording, closes the device, writes the settings file and, in
    // the thermal build, sends the end code.
    void shutdown();

    // Runs a command between two cycles: at once when no cycle is in flight, otherwise after the
    // cycle, before the next one starts, in the order given. Its error is reported.
    void command(const std::function<void()>& handler);
    // A command that waits for the user outside command() holds the run until it is released.
    void holdRun();
    void releaseRun();

    // Single and continuous runs; false (reported) without a device. A continuous run starts
    // `cycles` measurements, or (0) measures until stopped.
    bool single();
    bool startContinuous(std::int64_t cycles = 0);
    // Ends a continuous run: a cycle whose Measure has begun completes, no further one starts.
    void stop();
    // The close request: ends a continuous run as stop() does; false while a run must end
    // first, after which closeReady() is sent.
    bool requestClose();
    bool closeRequested() const { return runControl_.closeRequested(); }

    void saveDark() { buffers_.saveDark(); }
    void saveWhite() { buffers_.saveWhite(); }
    // References kept from an earlier measurement, one value per element: the dark level is
    // subtracted, and with a white reference the values are percent of it.
    void setReferences(const std::optional<std::vector<double>>& dark,
                       const std::optional<std::vector<double>>& white);
    // Raw counts to percent of the white reference and back; false (reported) when no white
    // reference is saved yet.
    bool switchPlotType();

    // Writes the display as block 0 to the file chosen.
    void saveDisplay(const QString& path);
    // The scan block of the last measurement as the display and series files hold it.
    QByteArray scanBlock(std::uint16_t number) const;
    // Loads a display file into channel 1's points; what it set.
    std::optional<LoadedDisplay> loadDisplay(const QString& path);

    // The series file of the next recording, chosen (and, when needed, allowed to be
    // overwritten) by the user; one that does not exist yet is created empty.
    void chooseSeriesFile(const QString& path);
    // Starts a recording into the file chosen.
    void record();
    // How many blocks a recording writes; the setup sets it from "Scans to Save".
    void setScansToRecord(std::uint16_t scans) { recording_.setScansToRecord(scans); }

    // Applies the settings after the setup dialog: the recording length, the scan buffers, and
    // the settings sent to the camera server; in the thermal build a gain code goes first.
    void applySetup(std::optional<std::int32_t> gainCode);
    // The wavelength units switch as the dialog asked; false when no calibration allows nm.
    bool setWavelengthUnits(bool nanometres);
    // Sets up the chart's points for the current units and gives the axes for them.
    ChartAxes setUpChart();
    // The check boxes and the save mode, as the dialog's controls stand at the moment of use.
    void setChannelsShown(bool ch1, bool ch2) { buffers_.setChannelsShown(ch1, ch2); }
    void setSaveAverage(bool average) { saveAverage_ = average; }

    // Thermal build: the two calibration points, and the readout, which the session also asks
    // for once a second while both points are taken.
    void calibrateTemperature10() { thermal_.calibrate10(); }
    void calibrateTemperature50() { thermal_.calibrate50(); }
    void GetTemperatures() { thermal_.GetTemperatures(); }

    // The plot values and the chart's points again from the last counts, after a mode change.
    void MakePlotData() { buffers_.MakePlotData(); }

    bool hasServer() const { return camera_.hasServer(); }
    const DeviceValues& device() const { return Device; }
    // The settings record; the setup dialog edits it in place.
    TMeasurementParameters& settings() { return MeasurementParameters; }
    const TMeasurementParameters& settings() const { return MeasurementParameters; }
    bool singleChannel() const { return SingleChannel; }
    // How the open device says its scan is laid out; NotReported leaves it to the build.
    ScanLayout deviceLayout() const { return deviceLayout_; }
    // Two channels that are the halves of one detector, the standard build's layout.
    bool halvesOfOneDetector() const {
        return !SingleChannel && layoutKind_ == BuildKind::Standard;
    }
    // The file name of the camera-server module that answers for a device of the list.
    std::string moduleOf(const std::wstring& device);
    bool continuous() const { return Continuous; }
    const WavelengthTables& wavelengths() const { return Wavelengths; }
    const QString& calibrationFileName() const { return CalibrationFileName; }
    CalibrationCoefficients calibrationCoefficients() const {
        return {Ch1Coefficients, Ch2Coefficients};
    }
    const ReferenceFlags& flags() const { return buffers_.flags(); }
    const std::vector<std::int64_t>& rawCounts() const { return buffers_.rawCounts(); }
    const std::vector<double>& plotValues() const { return buffers_.plotValues(); }
    // What our own outputs give of the last measurement: the exact mean, the dark subtracted
    // with its sign, percent of the white (see MakeExactValues); and the references they use.
    const std::vector<double>& exactValues() const { return buffers_.exactValues(); }
    const std::vector<double>& exactDark() const { return buffers_.exactDark(); }
    const std::vector<double>& exactWhite() const { return buffers_.exactWhite(); }
    // What a reference taken now is taken with: the device, its layout and elements, and the
    // settings record's integration time and averaging.
    ReferenceSettings referenceSettings() const;
    // Channel 1 (0) or 2 of the exact values as chart points, for the chart's transforms.
    const ChartSeries& exactSeries(int index) const { return buffers_.exactSeries(index); }
    // The calibration's wavelengths of each pixel of channel 1 (0) or 2, unrounded; empty
    // without a calibration.
    std::vector<double> exactWavelengths(int index) const;
    const RawDataValues& seriesData() const { return buffers_.seriesData(); }
    const ChartSeries& series1() const { return buffers_.series1(); }
    const ChartSeries& series2() const { return buffers_.series2(); }
    bool recording() const { return recording_.recording(); }
    bool seriesFileReady() const { return recording_.fileChosen(); }
    std::uint16_t recordedScans() const { return recording_.recordedScans(); }
    std::uint16_t scansToRecord() const { return recording_.scansToRecord(); }
    std::int32_t gainCode() const { return thermal_.gainCode(); }
    bool calibrated10() const { return thermal_.calibrated10(); }
    bool calibrated50() const { return thermal_.calibrated50(); }

    RunControl::State runState() const { return runControl_.state(); }
    bool runActive() const { return runControl_.active(); }
    int cyclesInFlight() const { return runControl_.cyclesInFlight(); }
    std::int64_t cyclesCompleted() const { return cyclesCompleted_; }
    bool cameraIdle() const { return camera_.pending() == 0; }

signals:
    // A failure the caller did not get as an exception: a step of the start sequence, a cycle,
    // a setting sent, a command, a temperature reading.
    void failed(const Error& error);
    // What the device tells the user once, with an operation that went on (a setting it cannot
    // apply); no failure.
    void deviceNotice(const QString& text);
    // The device was opened and is used, or not.
    void connected();
    void notConnected();
    // The camera is measuring a cycle of the run, or has none left to measure.
    void measuring(bool busy);
    // A cycle's data are in the buffers and the chart's points.
    void measured();
    // The run is over; failed when it ended with an error (a cycle or the end code).
    void runEnded(bool failed);
    // A close request waited for the run, which has ended.
    void closeReady();
    void recordingChanged();
    // Whole degrees per sensor, or none where no temperature could be read.
    void temperaturesRead(const std::array<std::optional<std::int32_t>, 3>& temperatures);

private:
    void report(std::exception_ptr error);
    void attempt(const std::function<void()>& step);
    void settingRefused(std::exception_ptr error);
    bool RunMeasurement(std::int64_t cycles);
    void LoadCalibration();
    void ReadDeviceProperties();
    void connectDevice();
    void useDeviceLayout();
    // What became of a cycle on the camera thread: measured (or failed there), cancelled before
    // its Measure, or not measured behind a setting the server refused.
    enum class CycleOutcome { Measured, Cancelled, Refused };
    void startCycle(const RunControl::Cancel& cancel, bool first);
    void cycleDone(std::exception_ptr error, const std::shared_ptr<CountArray>& block,
                   CycleOutcome outcome, std::int32_t averaging);
    void endRun();
    void recordScanBlock();
    void resizeBuffers();
    SettingsHolders settingsHolders();

    BuildKind kind_;
    // The build whose channel layout the device's scans have: the device's own when it says.
    BuildKind layoutKind_;
    ScanLayout deviceLayout_ = ScanLayout::NotReported;
    CameraThread camera_;
    CameraThread::Factory createServer_;
    std::wstring requestedDevice_;
    bool twoChannels_;
    std::function<std::optional<QString>()> chooseCalibrationFile_;
    bool deviceOpened_ = false;

    DeviceValues Device;
    TMeasurementParameters MeasurementParameters;
    bool SingleChannel = false;
    bool Continuous = false;
    std::array<double, 4> Ch1Coefficients{};
    std::array<double, 4> Ch2Coefficients{};
    QString CalibrationFileName;
    WavelengthTables Wavelengths;
    // What the tables were computed from: a file that failed after some lines changed the
    // coefficients but not the tables.
    CalibrationCoefficients tablesCoefficients_;
    bool saveAverage_ = true;
    std::int64_t cyclesCompleted_ = 0;

    SettingsFile settingsFile_;
    PlotBuffers buffers_;
    SeriesRecording recording_;
    ThermalDetector thermal_;
    SettingsSender settingsSender_;
    RunControl runControl_;
};
