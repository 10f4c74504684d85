#include "main_window/MDIMain.h"

#include "core/Globals.h"
#include "core/RunLog.h"
#include "core/startup/Startup.h"
#include "main_window/MainWindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

MDIMain::MDIMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIMain"));
    setWindowTitle(QStringLiteral("Vondrel"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction *tips = help->addAction(QStringLiteral("Show Tips at Startup"));
    tips->setObjectName(QStringLiteral("menuHelpShowTipsAtStartup"));
    tips->setCheckable(true);
    menuLanguages = menuBar()->addMenu(QStringLiteral("&Languages"));
    menuLanguages->setObjectName(QStringLiteral("menuLanguages"));
    QAction *first = menuLanguages->addAction(QStringLiteral("English"));
    first->setObjectName(QStringLiteral("menuLanguage_0"));

    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        statusBar()->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    resize(1000, 700);
    MarkFormLoaded(this, true);
}

MDIMain::~MDIMain() = default;

void MDIMain::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 3)
        m_panels[panel]->setText(text);
}

QString MDIMain::statusText(int panel) const
{
    return (panel >= 0 && panel < 3) ? m_panels[panel]->text() : QString();
}

void MDIMain::closeEvent(QCloseEvent *e)
{
    RecordLog(QString(), QString(), QStringLiteral("Program Shutdown..."), 4);
    ReleaseGlobals();
    MarkFormLoaded(this, false);
    e->accept();
}

// --- access -----------------------------------------------------------------------------

void InstallMainWindow()
{
    SetMainWindowProvider([]() -> MainWindowLink * { return new MDIMain; });
}

bool AnyWindowOpen()
{
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            return true;
    return false;
}

void SetShowTipsCheck(bool on)
{
    if (MainWindowLink *mw = MainWindow())
        if (auto *a = mw->window()->findChild<QAction *>(QStringLiteral("menuHelpShowTipsAtStartup")))
            a->setChecked(on);
}
