/*
 * Holds the last measurement's buffers and makes what the chart and exports read of it.
 * RetrieveData sums a block's scans into RawCounts and keeps the block; MakePlotData then derives
 * the exact values and the plot values from the counts, the averaging measured and Flags, and
 * refills the chart series. Individual scans are copied from the kept block and exact series built
 * only when first read, through mutable members, so const readers can fill them. The device,
 * settings, wavelength tables, layout and channel flag are references read at each call, so they
 * must outlive this object.
 */
#include "session/PlotBuffers.h"

#include "processing/ChartData.h"

#include <algorithm>
#include <stdexcept>

PlotBuffers::PlotBuffers(const BuildKind& layoutKind, const DeviceValues& device,
                         const TMeasurementParameters& settings,
                         const WavelengthTables& wavelengths, const bool& singleChannel)
    : layoutKind_(layoutKind), device_(device), settings_(settings), wavelengths_(wavelengths),
      singleChannel_(singleChannel) {}

void PlotBuffers::resize() {
    const auto p = static_cast<std::size_t>(device_.PixelCount);
    RawCounts.assign(p, 0);
    // The chart reads channel 2 up to index off + P.
    PlotValues.assign(p + p / 2 + 1, 0.0);
    DarkReference.assign(p, 0.0);
    WhiteReference.assign(p, 0.0);
    // The exact values share the plot values' layout, so one ChartInputs shape serves both.
    exactValues_.assign(PlotValues.size(), 0.0);
    exactDark_.assign(p, 0.0);
    exactWhite_.assign(p, 0.0);
}

void PlotBuffers::resizeSeriesData() {
    // Scans still pending from the last block are copied before the rows change size.
    keepScans();
    // Negative averaging gives no rows.
    const auto rows = static_cast<std::size_t>(std::max(0, settings_.Averaging));
    SeriesData.resize(rows);
    for (auto& row : SeriesData)
        row.resize(static_cast<std::size_t>(device_.PixelCount), 0);
}

void PlotBuffers::setUpChart() {
    Flags.RawMode = true;
    // Each series gets PixelCount + 2 points; the exact series must then be rebuilt from them.
    const auto points = static_cast<std::size_t>(device_.PixelCount) + 2;
    Series1.appendPoints(points);
    Series2.appendPoints(points);
    Series1.drawFirst(0);
    Series2.drawFirst(0);
    exactSeriesMade_ = false;
}

void PlotBuffers::RetrieveData(const std::shared_ptr<const CountArray>& block,
                               std::int32_t averaging) {
    SumScans(*block, averaging, device_.PixelCount, singleChannel_, layoutKind_, RawCounts);
    unkeptScans_ = block;
    // The block's own averaging is kept rather than the settings', which may have changed since it
    // was measured.
    measuredAveraging_ = averaging;
    MakePlotData();
}

void PlotBuffers::keepScans() const {
    if (!unkeptScans_)
        return;
    KeepScans(*unkeptScans_, measuredAveraging_, device_.PixelCount, SeriesData);
    // Reset after copying, so each block is copied into SeriesData at most once.
    unkeptScans_.reset();
}

const RawDataValues& PlotBuffers::seriesData() const {
    keepScans();
    return SeriesData;
}

void PlotBuffers::MakePlotData() {
    MakeExactValues(RawCounts, device_.PixelCount, measuredAveraging_, Flags, exactValues_,
                    exactDark_, exactWhite_);
    exactSeriesMade_ = false;
    // A new measurement replaces a loaded display file as the exact series' source.
    displayLoaded_ = false;
    ::MakePlotData(RawCounts, device_.PixelCount, measuredAveraging_, Flags, PlotValues,
                   DarkReference, WhiteReference);
    FillChartSeries();
}

void PlotBuffers::FillChartSeries() {
    ::FillChartSeries(chartInputs(PlotValues), Series1, Series2);
}

ChartInputs PlotBuffers::chartInputs(const std::vector<double>& values) const {
    // Passing PlotValues or exactValues_ gives the window's series or the exact ones from the same
    // layout and wavelengths.
    return {device_.PixelCount,
            singleChannel_,
            settings_.WavelengthUnits,
            displayCh1_,
            displayCh2_,
            values,
            wavelengths_.Ch1Wavelengths,
            wavelengths_.Ch2Wavelengths,
            wavelengths_.WavelengthMin,
            wavelengths_.WavelengthMax};
}

const ChartSeries& PlotBuffers::exactSeries(int index) const {
    // A loaded file wrote its points into Series1, so window and exact series are the same.
    if (displayLoaded_)
        return index == 0 ? Series1 : Series2;
    if (!exactSeriesMade_) {
        // The same points as the window's, the exact values in place of its values.
        exactSeries1_ = Series1;
        exactSeries2_ = Series2;
        ::FillChartSeries(chartInputs(exactValues_), exactSeries1_, exactSeries2_);
        exactSeriesMade_ = true;
    }
    return index == 0 ? exactSeries1_ : exactSeries2_;
}

void PlotBuffers::setChannelsShown(bool ch1, bool ch2) {
    displayCh1_ = ch1;
    displayCh2_ = ch2;
    // The shown channels change the points, so the exact series are rebuilt on the next read.
    exactSeriesMade_ = false;
}

void PlotBuffers::saveDark() {
    // Only marks the reference pending and invalid; taking it is left to the code that reads
    // Flags.
    Flags.SaveDarkPending = true;
    Flags.DarkValid = false;
}

void PlotBuffers::saveWhite() {
    Flags.SaveWhitePending = true;
    Flags.WhiteValid = false;
}

void PlotBuffers::setReferences(const std::optional<std::vector<double>>& dark,
                                const std::optional<std::vector<double>>& white) {
    const auto take = [this](const std::vector<double>& from, std::vector<double>& to) {
        // Each reference must hold exactly PixelCount values. A bad white throws after a good dark
        // is already taken, with Flags left as they were.
        if (from.size() != static_cast<std::size_t>(device_.PixelCount))
            throw std::invalid_argument("a reference holds a value for each element");
        to = from;
    };
    if (dark) {
        take(*dark, DarkReference);
        exactDark_ = DarkReference;
    }
    if (white) {
        take(*white, WhiteReference);
        // One from a file keeps the floor of a saved one, so no zero, tiny or negative value
        // turns percent into inf or below zero.
        for (double& value : WhiteReference)
            if (!(value >= MinimumWhite))
                value = MinimumWhite;
        exactWhite_ = WhiteReference;
    }
    Flags.DarkValid = dark.has_value();
    Flags.WhiteValid = white.has_value();
    // Without a white the plot falls back to raw counts; with one it shows percent.
    Flags.RawMode = !white.has_value();
}

void PlotBuffers::clearReferences() {
    // RawMode and the reference buffers are left as they are.
    Flags.SaveWhitePending = Flags.SaveDarkPending = Flags.DarkValid = Flags.WhiteValid = false;
}

bool PlotBuffers::switchPlotType() {
    if (Flags.RawMode) {
        if (!Flags.WhiteValid)
            return false;
        Flags.RawMode = false;
    } else {
        // Leaving percent drops both references, so percent again needs a new white.
        Flags.RawMode = true;
        Flags.DarkValid = false;
        Flags.WhiteValid = false;
    }
    return true;
}

std::optional<LoadedDisplay> PlotBuffers::loadDisplay(const QString& path) {
    // A file read in part has changed the points too; one not opened has not.
    const bool before = displayLoaded_;
    // Set before loading, since loadDisplayFile may write Series1 before it fails.
    displayLoaded_ = true;
    auto loaded = loadDisplayFile(path, Series1);
    if (!loaded)
        displayLoaded_ = before;
    return loaded;
}
