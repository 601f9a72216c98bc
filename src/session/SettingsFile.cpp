#include "session/SettingsFile.h"

#include "base/NumberText.h"

#include <QDir>

#include <array>
#include <variant>

namespace {

// A line of the file and the engine's value it holds; `restored` when reading sets the value.
// The device's own resolution and element count are written for reference only.
template <class T> struct Field {
    T DeviceProperties::*line;
    T* value;
    bool restored;
};
using AnyField = std::variant<Field<double>, Field<std::int32_t>, Field<bool>, Field<QString>>;

std::array<AnyField, 16> fields(const SettingsHolders& h) {
    DeviceValues& d = h.device;
    TMeasurementParameters& p = h.parameters;
    using P = DeviceProperties;
    return {
        Field<double>{&P::WavelengthMin, &h.wavelengths.WavelengthMin, true},
        Field<double>{&P::WavelengthMax, &h.wavelengths.WavelengthMax, true},
        Field<std::int32_t>{&P::PortAddress, &d.PortAddress, true},
        Field<std::int32_t>{&P::ClockSpeed, &d.ClockSpeed, true},
        Field<std::int32_t>{&P::Resolution, &d.Resolution, false},
        Field<std::int32_t>{&P::PixelCount, &d.PixelCount, false},
        Field<bool>{&P::SingleChannel, &h.singleChannel, true},
        Field<std::int32_t>{&P::Averaging, &p.Averaging, true},
        Field<std::int32_t>{&P::IntegrationTime, &p.IntegrationTime, true},
        Field<std::int32_t>{&P::AveragingLimitDivisor, &p.AveragingLimitDivisor, true},
        Field<std::int32_t>{&P::ScansToSave, &p.ScansToSave, true},
        Field<bool>{&P::DisplayCh1, &p.DisplayCh1, true},
        Field<bool>{&P::DisplayCh2, &p.DisplayCh2, true},
        Field<bool>{&P::WavelengthUnits, &p.WavelengthUnits, true},
        Field<std::int32_t>{&P::TriggerMode, &p.TriggerMode, true},
        Field<QString>{&P::CalibrationFileName, &h.calibrationFileName, true},
    };
}

} // namespace

SettingsFile::SettingsFile(QString folder) : folder_(std::move(folder)) {}

QString SettingsFile::path() const {
    return QDir(folder_).absoluteFilePath(DevicePropertiesFileName);
}

ReadResult SettingsFile::read(const SettingsHolders& holders) const {
    if (!used())
        return {};
    ReadResult result = readDeviceProperties(path(), systemDecimalSeparator());
    if (result.outcome == ReadOutcome::Read)
        for (const AnyField& any : fields(holders))
            std::visit(
                [&](const auto& field) {
                    if (field.restored)
                        *field.value = result.values.*field.line;
                },
                any);
    return result;
}

void SettingsFile::write(const SettingsHolders& holders) const {
    DeviceProperties values;
    for (const AnyField& any : fields(holders))
        std::visit([&](const auto& field) { values.*field.line = *field.value; }, any);
    writeDeviceProperties(path(), values, systemDecimalSeparator());
}
