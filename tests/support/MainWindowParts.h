#pragma once

#include "display/SpectrumChart.h"
#include "setup/SetupForm.h"
#include "shell/StatusPanels.h"
#include "support/WindowParts.h"

#include <QToolButton>

// The main window's parts by the names they carry.
inline QToolButton* toolButton(const QObject& window, const char* name) {
    return part<QToolButton>(window, name);
}

inline StatusPanels* statusPanels(const QObject& window) {
    return part<StatusPanels>(window, "StatusBar1");
}

inline TSetupForm* setupDialog(const QObject& window) {
    return part<TSetupForm>(window, "SetupForm");
}

inline SpectrumChart* chartOf(const QObject& window) {
    return part<SpectrumChart>(window, "TChart1");
}
