#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

// The printer's tests paint with fonts, which needs a GUI application: one for the whole test
// program, offscreen unless a platform was chosen.
inline void ensureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "printer_tests";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}
