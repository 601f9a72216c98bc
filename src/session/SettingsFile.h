#pragma once

#include "camera/DeviceValues.h"
#include "files/DevicePropertiesFile.h"
#include "measurement/MeasurementParameters.h"
#include "processing/WavelengthCalibration.h"

#include <QString>

// Where the engine keeps what the device properties file holds.
struct SettingsHolders {
    DeviceValues& device;
    TMeasurementParameters& parameters;
    WavelengthTables& wavelengths;
    bool& singleChannel;
    QString& calibrationFileName;
};

// The device properties file of a settings folder, kept from one run to the next. Its 16 fields
// are read into the engine and written from it through one table.
class SettingsFile {
public:
    // No folder: no file is read or written.
    explicit SettingsFile(QString folder);

    bool used() const { return !folder_.isEmpty(); }
    QString path() const;
    // Read: the values are in the holders. Missing or Bad: the holders are unchanged; a bad file
    // has been set aside and error says why.
    ReadResult read(const SettingsHolders& holders) const;
    // Replaces the file as a whole; throws when it cannot be written.
    void write(const SettingsHolders& holders) const;

private:
    QString folder_;
};
