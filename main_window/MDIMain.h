#pragma once
#include "core/MainWindowLink.h"

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QMenu;

// The program's main window: menus, the area that holds the working windows, status bar.
class MDIMain : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit MDIMain(QWidget *parent = nullptr);
    ~MDIMain() override;

    QMainWindow *window() override { return this; }
    QMdiArea *mdiArea() override { return m_mdi; }
    QMenu *languageMenu() override { return menuLanguages; }
    void setStatusText(int panel, const QString &text) override;
    QString statusText(int panel) const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QMdiArea *m_mdi = nullptr;
    QMenu *menuLanguages = nullptr;
    QLabel *m_panels[3] = {};
};
