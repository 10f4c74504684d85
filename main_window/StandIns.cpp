// Small placeholder windows for the parts of the program that are not built yet. Each
// opens as a labelled child window under its real window name, so that every command of
// the main window already leads somewhere.
#include "main_window/Forms.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace {

QWidget *standIn(const QString &name, const QString &title)
{
    if (QWidget *w = FindForm(name)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
            sub->show();
            sub->raise();
        }
        w->show();
        MarkFormLoaded(w, true);
        return w;
    }
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setWindowTitle(title);
    auto *lay = new QVBoxLayout(w);
    auto *l = new QLabel(QStringLiteral("%1 is not available in this version.").arg(title), w);
    l->setAlignment(Qt::AlignCenter);
    lay->addWidget(l);
    MarkFormLoaded(w, true);
    MainWindowLink *mw = MainWindow();
    if (mw && mw->mdiArea()) {
        QMdiSubWindow *sub = mw->mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->resize(420, 240);
        sub->show();
    } else {
        w->show();
    }
    return w;
}

} // namespace

void ShowStandInForm(const QString &name, const QString &title)
{
    standIn(name, title);
}

QWidget *FindForm(const QString &name)
{
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void ShowAddMovie() { standIn(QStringLiteral("frmAddMovie"), QStringLiteral("Add Movie")); }
void ShowViewListing() { standIn(QStringLiteral("frmViewListing"), QStringLiteral("Movie Library")); }
void ShowSearch() { standIn(QStringLiteral("frmSearch"), QStringLiteral("Search")); }
void ShowBorrowed() { standIn(QStringLiteral("frmBorrowed"), QStringLiteral("Borrowed Movies")); }
void ShowReportView(int) { standIn(QStringLiteral("frmReportView"), QStringLiteral("Reports")); }
void ShowReportSettings() { standIn(QStringLiteral("frmReportSettings"), QStringLiteral("Report Settings")); }
