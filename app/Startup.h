#pragma once
// The program's start-up sequence.
#include <QString>
#include <QStringList>
#include <functional>

// Steps of Main that call other parts of the program. Tests replace them to follow the order.
struct StartupSteps {
    // What is wrong with the catalogue file before anything writes it; empty when nothing.
    std::function<QString()> checkCatalogue;
    std::function<bool()> validateTables;     // CFormat: CreateDB(false) + CreateDBStruct; true = tables created
    // Cover files of stores that never finished (the program was killed) are put in place
    // (the store was committed) or removed.
    std::function<void()> finishCoverStores;
    std::function<void()> verifyData;
    std::function<void()> enableMenus;
    std::function<void()> applySecurity;
    std::function<void()> showMainWindow;
    std::function<void(bool)> processLogin;
    std::function<void()> movieCounts;
    std::function<void()> showListEditor;     // the lookup list editor, modeless
    std::function<void()> showTipWindow;      // modal
    std::function<void(bool)> setShowTipsCheck;
    std::function<void()> limitLogFile;
};

StartupSteps &Steps();
void ResetStartupSteps();

// Entry procedure: from launch to the ready main window. `args` are the command-line
// arguments after the program name.
void Main(const QStringList &args);
void InitializeVariables();
void SetSplashStatus(const QString &text);
// The "debug" switch: the whole command line, lower-cased, is "debug".
bool IsDebugCommandLine(const QStringList &args);
