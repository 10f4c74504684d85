#pragma once
// Fixture for the administration and help windows: its own folder and settings, the
// English captions, a main window to hold the child windows, and helpers to reach them.
#include "core/Captions.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "widgets/MainFrame.h"
#include "core/Registry.h"
#include "main_window/Forms.h"
#include "main_window/MainWindowAccess.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QWidget>

namespace admintest {

class AdminEnv : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        InstallMainWindow();
        LoadLanguage();
        G().PermissionLevel = kLevelAdmin;
    }
    void TearDown() override
    {
        if (QMdiArea *area = MainWindowArea())
            area->closeAllSubWindows();
        flush();
        Env::TearDown();
    }

    // Runs the deletions that closing windows asked for.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The window of that name after pending deletions ran.
    static QWidget *form(const QString &name)
    {
        flush();
        return KnownForm(name);
    }

    template <typename T = QWidget>
    static T *child(QWidget *form, const char *name)
    {
        return form ? form->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    static qint32 regNumber(const char *name, qint32 def = -999)
    {
        return GetRegNumber(QString::fromLatin1(name), QString(), def);
    }
    static void setRegNumber(const char *name, qint32 value)
    {
        SaveRegSetting(QString::fromLatin1(name), QString(), value, QString(), SettingKind::Number);
    }
    // True while a window of that name is loaded and not yet closed.
    static bool isOpen(const char *name)
    {
        flush();
        return IsFormLoaded(QString::fromLatin1(name));
    }
};

} // namespace admintest
