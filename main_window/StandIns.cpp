// Small placeholder windows for the parts of the program that are not built yet. Each
// opens as a labelled child window under its real window name, so that every command of
// the main window already leads somewhere. The members other windows use of them are kept
// as properties of the placeholder ("theConnection", "ViewReport").
#include "main_window/Forms.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "widgets/WindowRoutines.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace {

class StandInForm : public QWidget {
public:
    StandInForm(const QString &name, const QString &title)
    {
        setObjectName(name);
        setWindowTitle(title);
        auto *lay = new QVBoxLayout(this);
        m_label = new QLabel(QStringLiteral("%1 is not available in this version.").arg(title), this);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        lay->addWidget(m_label);
    }
    void setNote(const QString &note)
    {
        m_label->setText(QStringLiteral("%1 is not available in this version.\n\n%2").arg(windowTitle(), note));
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        MarkFormLoaded(this, false);
        e->accept();
    }

private:
    QLabel *m_label = nullptr;
};

StandInForm *standIn(const QString &name, const QString &title)
{
    if (auto *w = dynamic_cast<StandInForm *>(KnownForm(name))) {
        MarkFormLoaded(w, true);
        ShowChildForm(w);
        return w;
    }
    auto *w = new StandInForm(name, title);
    MarkFormLoaded(w, true);
    w->resize(420, 220);
    ShowChildForm(w);
    return w;
}

} // namespace

void ShowStandInForm(const QString &name, const QString &title)
{
    standIn(name, title);
}


// --- members that later parts build ----------------------------------------------------

void RunUploadMovies()
{
    if (auto *main = dynamic_cast<MDIMain *>(MainWindow()))
        main->UploadMovies();
}

// Until the browser can take one node out, it rebuilds its tree.
void ViewListingRemoveMovie(const QString &) { ViewListingReload(); }
