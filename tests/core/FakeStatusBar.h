#pragma once
// A main window for tests of the core routines: three status-bar panels, registered as
// the program's main window for the object's lifetime.
#include "core/MainWindowLink.h"

#include <QString>

class FakeStatusBar : public MainWindowLink {
public:
    FakeStatusBar()
    {
        for (int i = 0; i < 3; ++i)
            panels[i] = QStringLiteral("panel %1").arg(i);
        SetMainWindowProvider([this]() -> MainWindowLink * { return this; });
    }
    ~FakeStatusBar() override
    {
        SetMainWindowProvider({});
        ForgetMainWindow();
    }
    void setStatusText(int panel, const QString &text) override
    {
        ++statusWrites;
        if (panel >= 0 && panel < 3)
            panels[panel] = text;
    }
    QString statusText(int panel) const { return panels[panel]; }

    QString panels[3];
    int statusWrites = 0;
};
