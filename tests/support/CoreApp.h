#pragma once

#include <QCoreApplication>

// The application object of tests that need no display: an event loop and nothing of a GUI.
// Created on first use and never destroyed, as for the widget tests.
inline QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "halvane-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}
