/*
 * Shows the log file in a read-only child window. The constructor builds the text box, installs
 * the key filter and calls Form_Load, which reads the file once, so later log entries do not
 * appear in an open window. ShowViewRunLog and ClearRunLogDisplay both reach the window through
 * g_runLog.
 */
#include "main_window/frmViewRunLog.h"

#include "core/Globals.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kForm = QStringLiteral("frmViewRunLog");
// The window deletes itself on close; QPointer then turns null instead of pointing at freed
// memory.
QPointer<frmViewRunLog> g_runLog;
} // namespace

frmViewRunLog::frmViewRunLog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose, true);
    SetOpensLarge(this);
    txt = new QPlainTextEdit(this);
    txt->setObjectName(QStringLiteral("txt"));
    txt->setReadOnly(true);
    txt->setAccessibleName(QStringLiteral("Run log"));  // no label shows for it
    txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *lay = new QVBoxLayout(this);
    const int m = platform::twipsToPixels(75, this);
    lay->setContentsMargins(m, m, m, m);
    lay->addWidget(txt);
    // The window sees every key first: Escape closes it wherever the focus is.
    installEventFilter(this);
    txt->installEventFilter(this);
    // The viewport is a widget of its own, so events sent to it do not pass through the filter on
    // txt.
    txt->viewport()->installEventFilter(this);
    Form_Load();
}

frmViewRunLog::~frmViewRunLog() = default;

void frmViewRunLog::Form_Load()
{
    SetMinimumWindowSize(this, 4800, 3600);
    resize(platform::twipsToPixels(9000, this), platform::twipsToPixels(5400, this));
    setWindowTitle(FormCaption(17));
    // Set before the file is opened, so the form counts as loaded even when the log cannot be
    // read.
    MarkFormLoaded(this, true);

    QFile f(LogFilePath());
    if (!f.open(QIODevice::ReadOnly)) {
        RecordLog(kForm, QStringLiteral("Form_Load"), QStringLiteral("\"%1\" could not be opened: %2").arg(f.fileName(), f.errorString()), LogLevel::Error);
        return;
    }
    const QByteArray bytes = f.readAll();
    // After a read error, whatever was read is still shown, and the failure is logged afterwards.
    const bool failed = f.error() != QFileDevice::NoError;
    QString text;
    for (const QString &line : platform::splitLines(bytes, platform::Encoding::OfEachLine))
        text += line + QLatin1Char('\n');
    txt->setPlainText(text);
    if (failed)
        RecordLog(kForm, QStringLiteral("Form_Load"), QStringLiteral("\"%1\" could not be read: %2").arg(f.fileName(), f.errorString()), LogLevel::Error);
}

void frmViewRunLog::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}

bool frmViewRunLog::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first, because the cast to QKeyEvent is valid only for key events.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CloseChildForm(this);
        // Stops the key here, so the text box does not handle it after the close request.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowViewRunLog()
{
    ShowSingleForm(g_runLog);
}

void ClearRunLogDisplay()
{
    // Does nothing unless the viewer is loaded.
    if (IsFormLoaded(g_runLog))
        g_runLog->ClearDisplay();
}

void frmViewRunLog::ClearDisplay()
{
    txt->clear();
}
