/*
 * Lets an administrator run a typed SQL command on the catalogue and decide afterwards whether it
 * stays. Form_Load opens the window's own connection, which serves every command until closeEvent
 * drops it. cmdExecute_Click turns away selects and whatever the guard refuses, then runs the
 * command in a transaction, shows the number of rows and commits or rolls back by the answer. No
 * path may leave the transaction open, since the next command uses the same connection.
 */
#include "main_window/frmDirectSQL.h"

#include "catalog/MovieCounts.h"
#include "catalog/UserCommand.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

namespace {

const QString kForm = QStringLiteral("frmDirectSQL");
const QString kTitle = QStringLiteral("Vondrel - Direct SQL");

QPointer<frmDirectSQL> g_directSql;

bool isAdmin()
{
    // Asked when the window is opened and again at each Execute, so a level lowered while the
    // window is open counts from the next command on.
    return G().PermissionLevel >= kLevelSecurity;
}

void refuseNonAdmin()
{
    platform::MessageBox::show(QStringLiteral("Direct SQL is only available to administrators."), kTitle,
                               platform::MsgIcon::Exclamation);
}

void showError(const QString &description)
{
    platform::MessageBox::show(description, QStringLiteral("Vondrel - Direct SQL Error"), platform::MsgIcon::Exclamation);
}

QString describe(const QSqlError &e)
{
    // The engine's text says "not an error" where the driver refused on its own.
    const QString db = e.databaseText().trimmed();
    // The engine's own text comes first, then the driver's, then the combined one. With "not an
    // error" from the engine and "Unable to begin transaction" from the driver, the second is
    // shown.
    if (db.isEmpty() || db == QLatin1String("not an error"))
        return e.driverText().trimmed().isEmpty() ? e.text().trimmed() : e.driverText().trimmed();
    return db;
}

} // namespace

frmDirectSQL::frmDirectSQL(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose, true);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    txtSQL = new QPlainTextEdit(this);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSQL->setTabChangesFocus(true);
    txtSQL->setAccessibleName(QStringLiteral("SQL statement"));  // no label shows for it
    cmdExecute = MakeButton(this, "cmdExecute", QStringLiteral("Execute"));
    cmdExecute->setFixedSize(px(1140), px(465));

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(px(75), px(75), px(75), px(75));
    lay->setSpacing(px(75));
    lay->addWidget(txtSQL, 1);
    lay->addWidget(cmdExecute, 0, Qt::AlignBottom);

    connect(cmdExecute, &QPushButton::clicked, this, [this] { cmdExecute_Click(); });
    Form_Load();
}

frmDirectSQL::~frmDirectSQL() = default;

bool frmDirectSQL::hasConnection() const
{
    // m_conn is null before Form_Load has made it and after closeEvent.
    return m_conn && m_conn->isOpen();
}

void frmDirectSQL::Form_Load()
{
    SetMinimumWindowSize(this, 5000, 1600);
    // Takes its height from the minimum size, which therefore has to be set first.
    resize(platform::twipsToPixels(8775, this), minimumHeight());
    SetHelpContext(this, 1005);
    setWindowTitle(FormCaption(6));
    cmdExecute->setText(ButtonCaption(16));
    MarkFormLoaded(this, true);

    // A failed connection is just logged here. The window opens all the same, and Execute shows
    // the error.
    m_conn = std::make_unique<DbConnection>(G().CatalogConnectString, DbOpenMode::ReadWrite, kForm);
    if (!m_conn->isOpen())
        RecordLog(kForm, QStringLiteral("Form_Load"), m_conn->errorText(), LogLevel::Error);
}

void frmDirectSQL::cmdExecute_Click()
{
    if (!isAdmin()) {
        refuseNonAdmin();
        return;
    }
    const QString typed = txtSQL->toPlainText();
    // Whatever the engine reads without changing anything is a select, however it begins.
    bool select = catalog::UserCommandGuard::isSelect(typed);
    // The test of the text needs no connection; the engine is asked only when that test finds no
    // select.
    if (!select && hasConnection()) {
        catalog::UserCommandGuard guard(m_conn->db());
        select = guard.selects(typed);
    }
    if (select) {
        platform::MessageBox::show(QStringLiteral("Selecting records isn't enabled."), kTitle,
                                   platform::MsgIcon::Information);
        txtSQL->setFocus();
        // Selects the line the cursor is on, so that typing replaces it.
        QTextCursor cur = txtSQL->textCursor();
        cur.movePosition(QTextCursor::StartOfLine);
        cur.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        txtSQL->setTextCursor(cur);
        MovieCounts(G().CatalogConnectString);
        return;
    }

    if (!hasConnection()) {
        showError(m_conn ? m_conn->errorText() : QStringLiteral("There is no connection to the catalogue."));
        return;
    }
    QSqlDatabase &db = m_conn->db();
    const QString command = typed.trimmed();
    if (command.isEmpty()) {
        showError(QStringLiteral("There is no command to execute."));
        return;
    }
    // Judged before anything starts: a refused command leaves no transaction and no file.
    {
        catalog::UserCommandGuard guard(db);
        const QString refusal = guard.check(command);
        if (!refusal.isEmpty()) {
            showError(refusal);
            return;
        }
    }
    // From here on every way out has to end the transaction by commit or rollback.
    if (!db.transaction()) {
        showError(describe(db.lastError()));
        return;
    }

    QString failure;
    qint64 rows = 0;
    {
        // The command itself is compiled under the guard too.
        catalog::UserCommandGuard guard(db);
        QSqlError error;
        if (!guard.execute(command, &rows, &error))
            failure = guard.refused().isEmpty() ? describe(error) : catalog::UserCommandGuard::refusalText(guard.refused());
    }
    if (!failure.isEmpty()) {
        // Rolled back before the message, so the transaction doesn't stay open while the user
        // reads it.
        db.rollback();
        showError(failure);
        return;
    }

    // The command has already run, so the number is the real count and not an estimate. If a
    // delete took 12 rows, the question says 12, and No brings them back. The transaction stays
    // open until the answer.
    const platform::MsgAnswer a = platform::MessageBox::show(
        QStringLiteral("This will effect %1 rows. Proceed?").arg(rows), QStringLiteral("Vondrel - Confirm Command"),
        platform::MsgIcon::Information, platform::MsgButtons::YesNo, this);
    if (a == platform::MsgAnswer::Yes) {
        if (!db.commit()) {
            // The text is fetched before the rollback, which could replace the connection's last
            // error.
            const QString why = describe(db.lastError());
            db.rollback();
            showError(why);
            return;
        }
    } else if (!db.rollback()) {
        showError(describe(db.lastError()));
        return;
    }
    MovieCounts(G().CatalogConnectString);
}

void frmDirectSQL::closeEvent(QCloseEvent *e)
{
    m_conn.reset();  // no transaction is open between commands
    MarkFormLoaded(this, false);
    e->accept();
}

void ShowDirectSQL()
{
    if (!isAdmin()) {
        refuseNonAdmin();
        return;
    }
    // A closed window is deleted a little later, so the pointer may not be null yet; the mark that
    // closeEvent removes tells whether it can still be used.
    if (!IsFormLoaded(g_directSql))
        g_directSql = new frmDirectSQL;
    // Not arranged with the others: it opens where the main window puts a new window.
    RaiseChildForm(g_directSql);
}
