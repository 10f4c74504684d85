/*
 * Shows the known issues as a list in a window that ShowIssues opens through g_issues. The
 * constructor builds the list and ends with Form_Load, which reads the text file or, when there is
 * none, creates it with the single entry "None". The window deletes itself on close, and g_issues,
 * being a QPointer, turns null with it.
 */
#include "main_window/frmIssues.h"

#include "core/Globals.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kForm = QStringLiteral("frmIssues");
QPointer<frmIssues> g_issues;
} // namespace

frmIssues::frmIssues(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose, true);
    lstKnown = new QListWidget(this);
    lstKnown->setObjectName(QStringLiteral("lstKnown"));
    lstKnown->setAccessibleName(QStringLiteral("Known issues"));  // no label shows for it
    auto *lay = new QVBoxLayout(this);
    const int m = platform::twipsToPixels(75, this);
    lay->setContentsMargins(m, m, m, m);
    lay->addWidget(lstKnown);
    Form_Load();
}

frmIssues::~frmIssues() = default;

void frmIssues::Form_Load()
{
    SetMinimumWindowSize(this, 6675, 4965);
    SetHelpContext(this, 1007);
    setWindowTitle(FormCaption(8));
    SetupForm(this);
    // Marked before the file is touched, so the early returns below also leave the window
    // registered as loaded until closeEvent takes the mark away.
    MarkFormLoaded(this, true);

    const QString file = platform::appPath(QStringLiteral("KnownIssues.txt"));
    if (!QFileInfo::exists(file)) {
        // A missing file is no error: it is created with the same "None" that the list shows, and
        // the next opening reads it like any other. If it cannot be created, the list stays empty.
        if (!platform::writeLines(file, {QStringLiteral("None")})) {
            RecordLog(kForm, QStringLiteral("Form_Load"), QStringLiteral("\"%1\" could not be created.").arg(file), LogLevel::Error);
            return;
        }
        lstKnown->addItem(QStringLiteral("None"));
        return;
    }
    QStringList lines;
    bool cut = false;
    if (!platform::readLines(file, lines, kLongestEntryLine, kLargestEntryFile, &cut)) {
        RecordLog(kForm, QStringLiteral("Form_Load"), QStringLiteral("\"%1\" could not be read.").arg(file), LogLevel::Error);
        return;
    }
    // Reading can succeed and still stop at a limit; cut reports that, and the lines read up to
    // there are listed below.
    if (cut) {
        const QString why = QStringLiteral("\"%1\" is larger than this window reads (%2): only its beginning is shown.")
                                .arg(file, EntryFileLimitText());
        RecordLog(kForm, QStringLiteral("Form_Load"), why, LogLevel::Warning);
        platform::MessageBox::show(why, QStringLiteral("Vondrel - Known Issues"), platform::MsgIcon::Exclamation,
                                   platform::MsgButtons::Ok, this);
    }
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            lstKnown->addItem(entry);
    }
}

void frmIssues::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}

void ShowIssues()
{
    ShowSingleForm(g_issues);
}
