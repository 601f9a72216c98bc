#pragma once

#include "acquire/ActionHandler.h"
#include "acquire/OutputStream.h"

#include <QByteArray>
#include <QString>

// Measurements as CSV rows, one table for the whole run; numbered for more than one. The file
// comes with the first measurement, its header row with it.
class CsvOutput : public ActionHandler {
public:
    CsvOutput(const QString& path, bool numbered);
    void checkOutput() override;
    void measured(const Session& session, std::int64_t number) override;

private:
    OutputStream stream_;
    bool numbered_;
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
