#include "python/Bindings.h"

#include <QDateTime>

namespace {

// Channel 1 is row 0; a table of wavelengths holds one entry per pixel of its channel.
py::array_t<double> channelRows(const SpectrumRecord& m, const std::vector<double>& ch1,
                                const std::vector<double>* ch2) {
    const auto pixels = static_cast<py::ssize_t>(m.pixels);
    const py::ssize_t rows = m.singleChannel ? 1 : 2;
    const py::ssize_t perChannel = m.singleChannel ? pixels : pixels / 2;
    py::array_t<double> out({rows, perChannel});
    auto view = out.mutable_unchecked<2>();
    for (py::ssize_t j = 0; j < perChannel; ++j)
        view(0, j) = ch1[static_cast<std::size_t>(j)];
    if (rows == 2)
        for (py::ssize_t j = 0; j < perChannel; ++j)
            view(1, j) = ch2 ? (*ch2)[static_cast<std::size_t>(j)]
                             : ch1[static_cast<std::size_t>(perChannel + j)];
    return out;
}

py::object triggerName(std::int32_t mode) {
    switch (mode) {
    case 0:
        return py::none();
    case 3:
        return py::str("external");
    case 4:
        return py::str("multiple");
    default:
        return py::str("internal");
    }
}

// A setting a file does not tell is None.
py::object known(std::int32_t value) {
    return value == 0 ? py::object(py::none()) : py::object(py::int_(value));
}

py::dict settingsOf(const SpectrumRecord& m) {
    py::dict settings;
    settings["device"] =
        m.device.empty() ? py::object(py::none()) : py::object(py::str(utf8(m.device)));
    settings["integration_ms"] = known(m.integrationMs);
    settings["averaging"] = known(m.averaging);
    settings["trigger"] = triggerName(m.triggerMode);
    settings["calibration"] = m.calibration.isEmpty()
                                  ? py::object(py::none())
                                  : py::object(py::str(m.calibration.toStdString()));
    settings["dark"] = m.dark ? py::object(py::bool_(*m.dark)) : py::object(py::none());
    settings["white"] = m.white ? py::object(py::bool_(*m.white)) : py::object(py::none());
    return settings;
}

std::string reprOf(const SpectrumRecord& m) {
    QString time = QStringLiteral("None");
    if (m.time)
        time = QDateTime::fromMSecsSinceEpoch(
                   std::chrono::duration_cast<std::chrono::milliseconds>(m.time->time_since_epoch())
                       .count())
                   .toString(Qt::ISODateWithMs);
    const QString device =
        m.device.empty() ? QStringLiteral("None") : "'" + QString::fromStdWString(m.device) + "'";
    return QString("<halvane.Measurement device=%1 shape=(%2, %3) unit='%4' time=%5>")
        .arg(device)
        .arg(m.singleChannel ? 1 : 2)
        .arg(m.singleChannel ? m.pixels : m.pixels / 2)
        .arg(m.percent ? "percent" : "counts")
        .arg(time)
        .toStdString();
}

} // namespace

void bindMeasurement(py::module_& module) {
    py::class_<SpectrumRecord>(module, "Measurement",
                               "One measurement: values (channels x pixels, channel 1 in row "
                               "0), their wavelengths, unit, time and settings.")
        .def_property_readonly(
            "values", [](const SpectrumRecord& m) { return channelRows(m, m.values, nullptr); },
            "The values as halvane-acquire writes them, a float64 array of shape (channels, "
            "pixels): raw counts averaged, less the dark reference, or percent of the white "
            "reference.")
        .def_property_readonly(
            "wavelengths",
            [](const SpectrumRecord& m) -> py::object {
                if (!m.ch1Wavelengths)
                    return py::none();
                return channelRows(m, *m.ch1Wavelengths,
                                   m.ch2Wavelengths ? &*m.ch2Wavelengths : nullptr);
            },
            "The wavelength of each value in nm, the shape of values; None without a "
            "calibration.")
        .def_property_readonly(
            "unit", [](const SpectrumRecord& m) { return m.percent ? "percent" : "counts"; },
            "\"counts\", or \"percent\" of the white reference.")
        .def_property_readonly(
            "time", [](const SpectrumRecord& m) { return m.time; },
            "When the measurement's data arrived, a datetime in local time; for one read from "
            "a file what the file tells (see read_display_file, read_series_file), or None.")
        .def_property_readonly("settings", &settingsOf,
                               "The settings it was taken with: device, integration_ms, "
                               "averaging, trigger, calibration, dark, white; None for each "
                               "one a file read does not tell.")
        .def("__repr__", &reprOf);
}
