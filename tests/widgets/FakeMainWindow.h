#pragma once
// A main window for tests of the window routines: an MDI area and a status bar "sb" with
// three panels, registered as the program's main window for the object's lifetime.
#include "core/MainWindowLink.h"
#include "widgets/MainFrame.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

class FakeMainWindow : public QMainWindow, public MainWindowLink, public MainFrame {
public:
    FakeMainWindow()
    {
        setObjectName(QStringLiteral("MDIMain"));
        area = new QMdiArea(this);
        setCentralWidget(area);
        auto *sb = new QStatusBar(this);
        sb->setObjectName(QStringLiteral("sb"));
        setStatusBar(sb);
        for (int i = 0; i < 3; ++i) {
            panels[i] = new QLabel(QStringLiteral("panel %1").arg(i), this);
            sb->addWidget(panels[i], i == 1 ? 1 : 0);
        }
        SetMainWindowProvider([this]() -> MainWindowLink * { return this; });
        resize(1000, 700);
    }
    ~FakeMainWindow() override
    {
        SetMainWindowProvider({});
        ForgetMainWindow();
    }
    QMainWindow *window() override { return this; }
    QMdiArea *mdiArea() override { return area; }
    void setStatusText(int panel, const QString &text) override
    {
        ++statusWrites;
        if (panel >= 0 && panel < 3)
            panels[panel]->setText(text);
    }
    QString statusText(int panel) const { return panels[panel]->text(); }

    QMdiArea *area = nullptr;
    QLabel *panels[3] = {};
    int statusWrites = 0;
};
