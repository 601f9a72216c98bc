#pragma once

#include "base/BuildKind.h"
#include "camera/DeviceValues.h"
#include "files/DisplayFile.h"
#include "measurement/MeasurementParameters.h"
#include "measurement/ScanSummation.h"
#include "processing/ChartData.h"
#include "processing/ChartPoints.h"
#include "processing/PlotData.h"
#include "processing/WavelengthCalibration.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The last measurement and what is made of it: its counts and individual scans, the dark and
// white references, the plot values (raw, less dark, percent of white) and the chart's points.
class PlotBuffers {
public:
    // The kind whose channel layout the scans have, followed as it changes.
    PlotBuffers(const BuildKind& layoutKind, const DeviceValues& device,
                const TMeasurementParameters& settings, const WavelengthTables& wavelengths,
                const bool& singleChannel);

    // Sized to the device's elements.
    void resize();
    // The individual scans sized to the averaging of the settings record.
    void resizeSeriesData();
    // The chart's points for the axis just set up; the next measurement draws them against it.
    void setUpChart();

    // A block holds the scans of the averaging it was measured with, also when the setup has
    // changed the averaging since.
    void RetrieveData(const std::shared_ptr<const CountArray>& block, std::int32_t averaging);
    void MakePlotData();

    void saveDark();
    void saveWhite();
    // References kept from an earlier measurement, one value per element.
    void setReferences(const std::optional<std::vector<double>>& dark,
                       const std::optional<std::vector<double>>& white);
    void clearReferences();
    // Raw counts to percent of the white reference and back; false without a white reference.
    bool switchPlotType();
    void setChannelsShown(bool ch1, bool ch2);
    // A display file's points into channel 1's; what it set.
    std::optional<LoadedDisplay> loadDisplay(const QString& path);

    const ReferenceFlags& flags() const { return Flags; }
    const std::vector<std::int64_t>& rawCounts() const { return RawCounts; }
    const std::vector<double>& plotValues() const { return PlotValues; }
    // What our own outputs give of the same measurement (see MakeExactValues), laid out as the
    // plot values, and the references they are made with.
    const std::vector<double>& exactValues() const { return exactValues_; }
    const std::vector<double>& exactDark() const { return exactDark_; }
    const std::vector<double>& exactWhite() const { return exactWhite_; }
    // The individual scans, copied from the last block when first read.
    const RawDataValues& seriesData() const;
    const ChartSeries& series1() const { return Series1; }
    const ChartSeries& series2() const { return Series2; }
    // Channel 1 (index 0) or 2 as points of the exact values, made when first asked for after a
    // measurement; a loaded display file's points are its own.
    const ChartSeries& exactSeries(int index) const;

private:
    void keepScans() const;
    void FillChartSeries();
    ChartInputs chartInputs(const std::vector<double>& values) const;

    const BuildKind& layoutKind_;
    const DeviceValues& device_;
    const TMeasurementParameters& settings_;
    const WavelengthTables& wavelengths_;
    const bool& singleChannel_;
    bool displayCh1_ = true;
    bool displayCh2_ = true;

    std::vector<std::int64_t> RawCounts;
    std::vector<double> PlotValues;
    std::vector<double> DarkReference;
    std::vector<double> WhiteReference;
    std::vector<double> exactValues_;
    std::vector<double> exactDark_;
    std::vector<double> exactWhite_;
    mutable RawDataValues SeriesData;
    mutable std::shared_ptr<const CountArray> unkeptScans_;
    // The scans averaged in the last measurement, which its counts and plot values are of.
    std::int32_t measuredAveraging_ = 1;
    ReferenceFlags Flags;
    ChartSeries Series1;
    ChartSeries Series2;
    mutable ChartSeries exactSeries1_;
    mutable ChartSeries exactSeries2_;
    mutable bool exactSeriesMade_ = false;
    bool displayLoaded_ = false;
};
