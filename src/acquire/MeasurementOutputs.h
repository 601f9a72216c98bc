#pragma once

#include "acquire/ActionHandler.h"
#include "acquire/OutputStream.h"
#include "processing/SpectrumTransforms.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Measurements as CSV rows, one table for the whole run; numbered for more than one, with the
// seconds since the first started for measurements at intervals. The values are the request's
// unit and smoothing. The file comes with the first measurement, its header row with it.
class CsvOutput : public ActionHandler {
public:
    explicit CsvOutput(const AcquireRequest& request);
    void checkOutput() override;
    void startsAt(double seconds) override { startedAt_ = seconds; }
    void measured(const Session& session, std::int64_t number) override;

private:
    OutputStream stream_;
    bool numbered_;
    bool timed_;
    ValueTransform transform_;
    double startedAt_ = 0;
};

// One measurement as a JCAMP-DX file, written whole once the run is over: its values in the
// request's unit and smoothing (on the request's even grid), its settings, and the calibration's
// coefficients.
class JcampOutput : public ActionHandler {
public:
    explicit JcampOutput(const AcquireRequest& request);
    void checkOutput() override;
    // Wavelengths that have no even grid are refused before anything is measured.
    void begin(Session& session) override;
    void measured(const Session& session, std::int64_t number) override;
    void finish(const Session& session) override;

private:
    AcquireRequest request_;
    // Standard output, where no file is named.
    OutputStream stream_;
    QByteArray text_;
};

// One measurement as the windows' display file, written whole once the run is over.
class DisplayFileOutput : public ActionHandler {
public:
    explicit DisplayFileOutput(const QString& path);
    void checkOutput() override;
    void measured(const Session& session, std::int64_t number) override;
    void finish(const Session& session) override;

private:
    QString path_;
    // Standard output, where no file is named.
    OutputStream stream_;
    QByteArray block_;
};

// Measurements as the windows' series file, a block each; the file and its header come with the
// first.
class SeriesOutput : public ActionHandler {
public:
    explicit SeriesOutput(const QString& path);
    void checkOutput() override;
    std::int64_t measurements(std::int64_t count) const override;
    void begin(Session& session) override;
    void measured(const Session& session, std::int64_t number) override;

private:
    OutputStream stream_;
    QString started_;
};
