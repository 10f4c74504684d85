/*
 * Drives the Direct SQL window as a user would: type a command, click Execute, answer the message
 * box. The expected path is that a command is checked, run inside a transaction, its row count put
 * into a question, and then committed on Yes or rolled back on No. The tests look at two sides of
 * this: the recorded message boxes, and the table as read through a separate connection. The first
 * fixture uses a three-row table small enough to count by hand; the second uses a whole catalogue
 * with its triggers, to follow a renamed table through the next start-up. Answers must be scripted
 * before the click.
 */
#include "tests/main_window/AdminTestSupport.h"

#include "catalog/ChangeCounter.h"
#include "catalog/MovieStore.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"
#include "tests/support/BuiltCatalogue.h"
#include "main_window/frmDirectSQL.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace admintest;
using platform::MsgAnswer;

namespace {

class DirectSqlTest : public AdminEnv {
protected:
    // The base class has already set the administrator level, which the window demands; tests of
    // lower levels change it afterwards.
    void SetUp() override
    {
        AdminEnv::SetUp();
        file = path(QStringLiteral("Vondrel.mdb"));
        // This connection is local and closes when SetUp ends, so the tests that count open
        // connections find the window's alone.
        DbConnection c(file, DbOpenMode::Create);
        ASSERT_TRUE(c.isOpen());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT, Status INTEGER)")));
        // The IDs come out as 1, 2 and 3. Status 1 matches two rows, Status 0 matches Gamma alone,
        // and a command without WHERE touches three; the row counts expected below rest on this.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Vondrel (Title, Status) VALUES ('Alpha', 1), ('Beta', 1), ('Gamma', 0)")));
        G().CatalogConnectString = file;
    }

    // Returns null when no window came up. A window already open is returned again, and form()
    // first runs pending deletions so that a closed one is not found in its place.
    frmDirectSQL *open()
    {
        ShowDirectSQL();
        return qobject_cast<frmDirectSQL *>(form(QStringLiteral("frmDirectSQL")));
    }
    // click() runs the whole command before it returns, message boxes included, so the answers
    // have to be in place already. The window must not be null, since the children are used
    // unchecked.
    static void run(frmDirectSQL *f, const QString &sql)
    {
        child<QPlainTextEdit>(f, "txtSQL")->setPlainText(sql);
        child<QPushButton>(f, "cmdExecute")->click();
    }
    // The titles as another connection sees them.
    QStringList titles()
    {
        // A fresh connection for each call sees committed data, not the window's open transaction;
        // that is what lets the tests tell a commit from a rollback. A failed query gives an empty
        // list, which differs from the original titles.
        DbConnection c(file, DbOpenMode::ReadOnly);
        QSqlQuery q(c.db());
        QStringList out;
        if (q.exec(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }

    QString file;
    const QStringList original{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
};

} // namespace

TEST_F(DirectSqlTest, CommitsOnYesAndRollsBackOnNo)
{
    frmDirectSQL *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Direct SQL"));
    EXPECT_EQ(child<QPushButton>(f, "cmdExecute")->text(), QStringLiteral("Execute"));
    platform::ScriptedAnswerer answers;

    answers.push(MsgAnswer::No);
    run(f, QStringLiteral("  UPDATE Vondrel SET Title = Title || '!' WHERE Status = 1  "));
    ASSERT_EQ(answers.asked().size(), 1u);
    // This refers into the recorded list, so it is read before the next command can add to that
    // list.
    const platform::MsgRequest &ask = answers.asked()[0];
    EXPECT_EQ(ask.text, QStringLiteral("This will effect 2 rows. Proceed?"));
    EXPECT_EQ(ask.title, QStringLiteral("Vondrel - Confirm Command"));
    EXPECT_EQ(ask.icon, platform::MsgIcon::Information);
    EXPECT_EQ(ask.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(titles(), original);

    answers.push(MsgAnswer::Yes);
    run(f, QStringLiteral("UPDATE Vondrel SET Title = Title || '!' WHERE Status = 1"));
    // One exclamation mark, not two, also shows that the update answered No left nothing behind.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Alpha!"), QStringLiteral("Beta!"), QStringLiteral("Gamma")}));

    // The count is this command's own, never a leftover of the one before.
    answers.clear();
    answers.push(MsgAnswer::Yes);
    // SQLite's count of changed rows is not reset by CREATE TABLE and would still stand at 2 from
    // the update above, so the 0 expected here has to be worked out for this command.
    run(f, QStringLiteral("CREATE TABLE Extra (x INTEGER)"));
    answers.push(MsgAnswer::No);
    run(f, QStringLiteral("UPDATE Vondrel SET Status = 5 WHERE Title = 'none'"));
    EXPECT_EQ(answers.texts(), (QStringList{QStringLiteral("This will effect 0 rows. Proceed?"),
                                            QStringLiteral("This will effect 0 rows. Proceed?")}));
}

// The catalogue keeps counts of its titles through triggers: a one-row update also writes
// a count row, and the question asked about 2 rows.
TEST_F(DirectSqlTest, CountsOnlyTheRowsTheCommandItselfChanges)
{
    {
        // The inner block closes this connection before the window opens its own. The starting
        // counts match the table: one title with Status 0, two with Status 1.
        DbConnection c(file, DbOpenMode::ReadWrite);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Counts (Status INTEGER PRIMARY KEY, N INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Counts VALUES (0, 1), (1, 2)")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TRIGGER CountStatus AFTER UPDATE OF Status ON Vondrel BEGIN "
            "UPDATE Counts SET N = N - 1 WHERE Status = old.Status; "
            "UPDATE Counts SET N = N + 1 WHERE Status = new.Status; END")));
    }
    frmDirectSQL *f = open();
    platform::ScriptedAnswerer answers;
    // With No as the answer each case is undone, so the next one starts from the same three rows.
    // Were the first case kept, Alpha would have left Status 1 and the second would count 1
    // instead of 2.
    answers.setDefault(MsgAnswer::No);
    const struct {
        const char *sql;
        int rows;
    } cases[] = {
        {"UPDATE Vondrel SET Status = 0 WHERE Title = 'Alpha'", 1},
        {"UPDATE Vondrel SET Status = 0 WHERE Status = 1", 2},
        {"DELETE FROM Vondrel WHERE Title = 'Gamma'", 1},
        {"UPDATE Vondrel SET Status = 0 WHERE Title = 'none'", 0},
    };
    // In the first case Alpha moves from Status 1 to 0: one row of its own plus two count rows
    // written by the trigger, three writes in all, yet the question must say 1. The DELETE fires
    // no trigger, as that one is for updates of Status.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        answers.clear();
        run(f, QString::fromLatin1(c.sql));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect %1 rows. Proceed?").arg(c.rows)});
    }
    EXPECT_EQ(titles(), original);
}

TEST_F(DirectSqlTest, ChangesStayInvisibleToOthersUntilTheAnswer)
{
    frmDirectSQL *f = open();
    QStringList seenDuringQuestion;
    // The answerer runs while the question is up, when the DELETE has been carried out but not
    // committed, so titles() called from here shows what others see at that moment.
    platform::MessageBox::setAnswerer([&](const platform::MsgRequest &) {
        seenDuringQuestion = titles();
        return MsgAnswer::Yes;
    });
    run(f, QStringLiteral("DELETE FROM Vondrel WHERE Title = 'Beta'"));
    // The lambda holds references to this test's locals, so it is withdrawn before they go out of
    // scope.
    platform::MessageBox::setAnswerer({});
    EXPECT_EQ(seenDuringQuestion, original);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
}

TEST_F(DirectSqlTest, SelectIsRefusedWhateverBlanksComeFirst)
{
    frmDirectSQL *f = open();
    platform::ScriptedAnswerer answers;
    for (const char *sql : {"select * from Vondrel", "SeLeCt Title FROM Vondrel",
                            "SELECT Title INTO Copy FROM Vondrel", "select\nTitle from Vondrel"}) {
        // SELECT ... INTO is not SQLite syntax, yet the refusal is expected and not a syntax
        // error, so the statement has to be recognised before the engine's complaint is shown.
        SCOPED_TRACE(sql);
        answers.clear();
        run(f, QString::fromLatin1(sql));
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].text, QStringLiteral("Selecting records isn't enabled."));
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL"));
        EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Information);
        // The line under the caret is selected for retyping.
        auto *txt = child<QPlainTextEdit>(f, "txtSQL");
        EXPECT_TRUE(txt->textCursor().hasSelection());
    }
    // Blanks, line breaks or a comment before SELECT change nothing.
    for (const char *sql : {"  select * from Vondrel", "\nSELECT Title FROM Vondrel", "\t -- the titles\n select Title from Vondrel"}) {
        SCOPED_TRACE(sql);
        answers.clear();
        run(f, QString::fromLatin1(sql));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Selecting records isn't enabled.")});
    }
    // Whatever else the engine only reads is refused alike, and nothing of it runs.
    for (const char *sql : {"WITH t AS (SELECT Title FROM Vondrel) SELECT * FROM t",
                            "  with recursive n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) select i from n",
                            "/* the titles */ WITH t AS (SELECT 1) SELECT * FROM t;", "VALUES (1), (2)",
                            "EXPLAIN SELECT * FROM Vondrel"}) {
        // None of these begins with the word SELECT, so looking at the first word would not be
        // enough to refuse them.
        SCOPED_TRACE(sql);
        answers.clear();
        run(f, QString::fromLatin1(sql));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Selecting records isn't enabled.")});
        EXPECT_EQ(answers.asked().at(0).title, QStringLiteral("Vondrel - Direct SQL"));
        EXPECT_TRUE(child<QPlainTextEdit>(f, "txtSQL")->textCursor().hasSelection());
    }
    // A change that begins with WITH is no select: it runs and asks.
    answers.clear();
    answers.push(MsgAnswer::No);
    // Gamma is the one row with Status 0, hence 1. The No puts it back, which the next command
    // needs in order to count 1 again.
    run(f, QStringLiteral("WITH gone AS (SELECT ID FROM Vondrel WHERE Status = 0) DELETE FROM Vondrel WHERE ID IN gone"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect 1 rows. Proceed?")});
    EXPECT_EQ(titles(), original);
    // A SELECT inside another command is no SELECT: it runs and asks.
    answers.clear();
    answers.push(MsgAnswer::No);
    run(f, QStringLiteral("  UPDATE Vondrel SET Title = 'x' WHERE ID IN (SELECT ID FROM Vondrel WHERE Status = 0)"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect 1 rows. Proceed?")});
    EXPECT_EQ(titles(), original);
}

TEST_F(DirectSqlTest, ErrorsAreShownAndRolledBack)
{
    frmDirectSQL *f = open();
    platform::ScriptedAnswerer answers;
    const struct {
        const char *sql;
        const char *inMessage;
    } cases[] = {
        {"UPDAT Vondrel SET Title = 'x'", "syntax error"},
        {"UPDATE NoSuchTable SET a = 1", "no such table"},
        {"", ""},
        {"   ", ""},
        // Two commands at once are refused as a whole; the first never runs.
        {"DELETE FROM Vondrel; DELETE FROM Vondrel", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        answers.clear();
        run(f, QString::fromLatin1(c.sql));
        // Exactly one message, and it is the error: the question about the rows was not asked as
        // well.
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL Error"));
        EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(answers.asked()[0].text.contains(QString::fromLatin1(c.inMessage))) << answers.asked()[0].text.toStdString();
        EXPECT_FALSE(answers.asked()[0].text.isEmpty());
        EXPECT_EQ(child<QPlainTextEdit>(f, "txtSQL")->toPlainText(), QString::fromLatin1(c.sql));  // kept as typed
    }
    // Checked after the whole list, so it covers the pair of DELETEs too; had the first of them
    // been committed, the table would be empty.
    EXPECT_EQ(titles(), original);

    // The next command runs in a fresh transaction.
    answers.clear();
    answers.push(MsgAnswer::Yes);
    // The result is read through another connection, so a transaction left open by one of the
    // failures would show up here as Gamma still being present.
    run(f, QStringLiteral("DELETE FROM Vondrel WHERE Status = 0"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect 1 rows. Proceed?")});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

TEST_F(DirectSqlTest, HoldsOneConnectionFromLoadToClose)
{
    frmDirectSQL *f = open();
    EXPECT_TRUE(f->hasConnection());
    // Connections are listed under their owner's name, so this shows both that there is a single
    // one and that the window holds it.
    EXPECT_EQ(DbConnection::openOwners(file), QStringList{QStringLiteral("frmDirectSQL")});
    ShowDirectSQL();  // showing it again keeps the same window and connection
    EXPECT_EQ(form(QStringLiteral("frmDirectSQL")), f);
    EXPECT_EQ(DbConnection::openCount(file), 1);
    MainWindowArea()->closeAllSubWindows();
    // isOpen runs the pending deletions, so it has to come before the connection count: the
    // connection may last until the closed window is really deleted.
    EXPECT_FALSE(isOpen("frmDirectSQL"));
    EXPECT_EQ(DbConnection::openCount(file), 0);
}

TEST_F(DirectSqlTest, MissingCatalogueIsLoggedAndEveryCommandFailsClearly)
{
    // Set before the window opens, because the connection is made while it loads. The window is
    // still expected to appear, with no connection and a line in the log.
    G().CatalogConnectString = path(QStringLiteral("gone.mdb"));
    frmDirectSQL *f = open();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->hasConnection());
    EXPECT_TRUE(readFile(QStringLiteral("Log.dat")).contains("ERROR: frmDirectSQL::Form_Load:"));
    platform::ScriptedAnswerer answers;
    // No answer is scripted, since the command must end in an error message and not reach the
    // question.
    run(f, QStringLiteral("DELETE FROM Vondrel"));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL Error"));
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("does not exist")));
}

TEST_F(DirectSqlTest, OnlyAnAdministratorRunsCommands)
{
    platform::ScriptedAnswerer answers;
    G().PermissionLevel = kLevelUpdateDefaults;
    // Called directly and not through open(), as no window is expected here; the refusal must also
    // leave no connection behind.
    ShowDirectSQL();
    EXPECT_FALSE(isOpen("frmDirectSQL"));
    EXPECT_EQ(DbConnection::openCount(file), 0);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL"));

    // The administrator's rights start at the level the menu item is shown from.
    G().PermissionLevel = kLevelSecurity;
    answers.clear();
    ShowDirectSQL();
    EXPECT_TRUE(isOpen("frmDirectSQL"));
    EXPECT_TRUE(answers.asked().empty());

    // A window left open when the level drops runs nothing more.
    G().PermissionLevel = kLevelAdmin;
    frmDirectSQL *f = open();
    // The window was opened with full rights, so a check made at opening alone would let this
    // DELETE through; the level has to be looked at again on Execute.
    G().PermissionLevel = kLevelViewOnly;
    answers.clear();
    run(f, QStringLiteral("DELETE FROM Vondrel"));
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL"));
    EXPECT_EQ(titles(), original);
}

// The question is worth something only if No can undo the command. A COMMIT typed by the user
// would end the window's transaction early, and switching the journal off would take away what a
// rollback needs. ATTACH and VACUUM INTO reach files other than the catalogue.
TEST_F(DirectSqlTest, EngineSettingsOtherFilesAndTransactionsAreRefused)
{
    frmDirectSQL *f = open();
    platform::ScriptedAnswerer answers;
    const QString attached = path(QStringLiteral("outside.db"));
    const QString vacuumed = path(QStringLiteral("copy.db"));
    // The list mixes upper and lower case, leading blanks, line breaks and both comment styles, so
    // the refusal cannot depend on how the text begins. In the last entry the forbidden part is a
    // function call inside an ordinary UPDATE.
    const QStringList refused = {
        QStringLiteral("PRAGMA journal_mode=OFF"),
        QStringLiteral("   pragma journal_mode = off"),
        QStringLiteral("\n-- note\nPRAGMA synchronous=OFF"),
        QStringLiteral("ATTACH DATABASE '%1' AS o").arg(attached),
        QStringLiteral("  attach '%1' as o").arg(attached),
        QStringLiteral("DETACH DATABASE main"),
        QStringLiteral("VACUUM"),
        QStringLiteral("  /* c */ VACUUM INTO '%1'").arg(vacuumed),
        QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),
        QStringLiteral(" ROLLBACK"),
        QStringLiteral("SAVEPOINT s"),
        QStringLiteral("UPDATE Vondrel SET Title = load_extension('/tmp/x.so')"),
    };
    for (const QString &sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        answers.clear();
        run(f, sql);
        // One message, no question: nothing ran.
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Direct SQL Error"));
        EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("This command is not allowed"))) << answers.asked()[0].text.toStdString();
    }
    // VACUUM INTO would have written its copy at once, so the absence of the file confirms the
    // command was stopped and not merely reported.
    EXPECT_FALSE(QFileInfo::exists(attached));
    EXPECT_FALSE(QFileInfo::exists(vacuumed));

    // The attack: journal off, then a change answered No. The catalogue stays whole and
    // unchanged, still in write-ahead logging.
    answers.clear();
    answers.push(MsgAnswer::No);
    // The same window is used on purpose: had one of the refused settings taken hold on its
    // connection, this rollback of three rows would be the place to show it.
    run(f, QStringLiteral("DELETE FROM Vondrel"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect 3 rows. Proceed?")});
    EXPECT_EQ(titles(), original);
    DbConnection c(file, DbOpenMode::ReadOnly);
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    // Write-ahead logging is recorded in the database file itself, so a separate connection can
    // tell whether the mode was changed.
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));

    // Reading and changing tables, and their definitions, still work.
    answers.clear();
    // One Yes for each of the two commands below, used in that order.
    answers.push(MsgAnswer::Yes);
    answers.push(MsgAnswer::Yes);
    run(f, QStringLiteral("  CREATE INDEX ixTitle ON Vondrel (Title)"));
    // The inner SELECT finds Gamma alone, so one row changes and GAMMA is the one title in
    // capitals afterwards. Creating the index changes no rows and asks about 0.
    run(f, QStringLiteral("UPDATE Vondrel SET Title = upper(Title) WHERE ID IN (SELECT ID FROM Vondrel WHERE Status = 0)"));
    EXPECT_EQ(answers.texts(), (QStringList{QStringLiteral("This will effect 0 rows. Proceed?"),
                                            QStringLiteral("This will effect 1 rows. Proceed?")}));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("GAMMA")}));
}

TEST_F(DirectSqlTest, TwoCommandsAtOnceNameTheRealProblem)
{
    frmDirectSQL *f = open();
    platform::ScriptedAnswerer answers;
    run(f, QStringLiteral("DELETE FROM Vondrel; DELETE FROM Vondrel"));
    ASSERT_EQ(answers.asked().size(), 1u);
    // "not an error" is SQLite's text for success. It would appear if the window showed the
    // engine's last message, because the first command by itself is valid; the refusal needs
    // wording of its own.
    EXPECT_FALSE(answers.asked()[0].text.contains(QStringLiteral("not an error")));
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("one command"))) << answers.asked()[0].text.toStdString();
    // A closing semicolon is still one command.
    answers.clear();
    answers.push(MsgAnswer::No);
    run(f, QStringLiteral("DELETE FROM Vondrel WHERE Status = 0;"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This will effect 1 rows. Proceed?")});
    EXPECT_EQ(titles(), original);
}

namespace {

// A whole catalogue, as the start-up makes it, with one movie and its cast.
class DirectSqlOnACatalogue : public AdminEnv {
protected:
    void SetUp() override
    {
        AdminEnv::SetUp();
        ASSERT_TRUE(vntest::CopyBuiltCatalogue(home()));
        G().AppFolder = home();
        G().CatalogConnectString = path(QStringLiteral("Vondrel.mdb"));
        catalog::MovieRecord heat;
        heat.Title = QStringLiteral("Heat");
        heat.Cast << catalog::CastEntry{QStringLiteral("Ann Actor"), QStringLiteral("Thief")};
        // Stored through the program's own routine, so the movie and its cast entry are written
        // the way the program writes them. The returned ID is kept because a later test adds
        // another cast row to the same movie.
        const auto stored = catalog::StoreMovie(G().CatalogConnectString, heat);
        ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
        heatId = stored.value;
    }
    // Runs one command from opening the window to closing it, with its own script of a single Yes.
    // An ASSERT failure in here ends this helper, not the test that called it.
    void runYes(const QString &sql)
    {
        platform::ScriptedAnswerer answers;
        answers.push(MsgAnswer::Yes);
        ShowDirectSQL();
        auto *f = qobject_cast<frmDirectSQL *>(form(QStringLiteral("frmDirectSQL")));
        ASSERT_TRUE(f);
        child<QPlainTextEdit>(f, "txtSQL")->setPlainText(sql);
        child<QPushButton>(f, "cmdExecute")->click();
        ASSERT_EQ(answers.asked().size(), 1u);
        // The wording tells the question from a refusal or an error, which would also be a single
        // message; without this check a command that did not run could pass unnoticed.
        ASSERT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("This will effect"))) << answers.asked()[0].text.toStdString();
        // Closing and then running the pending deletions gets rid of the window's connection, so
        // the next start-up or report does not meet it.
        MainWindowArea()->closeAllSubWindows();
        flush();
    }
    // Tests compare two readings and do not rely on the number itself, as one command may be
    // counted more than once.
    qint64 changes()
    {
        const auto mark = catalog::ReadChangeMark(G().CatalogConnectString);
        EXPECT_TRUE(mark.ok()) << mark.error.toStdString();
        return mark.value.changes;
    }
    // Returns what is on disk after the report run, so a report that was not brought up to date is
    // returned in its old form; the test relies on seeing that.
    QByteArray actorsReport()
    {
        CXMLReport(home()).WriteXML(false);
        return readFile(QStringLiteral("Reports/Actors.xml"));
    }
    qint32 heatId = 0;
};

} // namespace

// The attack: a counted table renamed through Direct SQL took its counting triggers along.
// The start-up made the table anew, but changes to it were never counted, so the reports kept
// saying the cast was gone. The start-up check makes the triggers anew on the live tables and
// logs what it found.
TEST_F(DirectSqlOnACatalogue, ACountedTableRenamedKeepsItsChangesCountedAfterTheNextStart)
{
    // This first report is the starting point: it shows the cast is found and leaves a file that
    // the later run has to replace.
    ASSERT_TRUE(actorsReport().contains("Ann Actor"));
    // SQLite moves a table's triggers along when it is renamed, and trigger names are unique in a
    // database. The old names therefore stay in use on OldCast, and the new ActorCharacterList
    // cannot have them until those are dropped.
    runYes(QStringLiteral("ALTER TABLE ActorCharacterList RENAME TO OldCast"));

    // The next start: the live table is made anew, and its triggers with it.
    vntest::BuildCatalogue();
    const QString log = QString::fromUtf8(readFile(QStringLiteral("Log.dat")));
    EXPECT_TRUE(log.contains(QStringLiteral("the trigger trgActorCharacterListInsert is on the table \"OldCast\" instead of "
                                            "ActorCharacterList")))
        << log.toStdString();

    // A cast entry typed in later, into the live table.
    const qint64 before = changes();
    runYes(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title, ID) VALUES ('Bo Actor', 'Cop', 'Heat', %1)")
               .arg(heatId));
    // The counter moving shows the new triggers work on the live table; the report then shows that
    // the counted change reaches the output.
    EXPECT_GT(changes(), before);
    EXPECT_TRUE(actorsReport().contains("Bo Actor"));

    // Made once: a further start finds nothing to say.
    QFile::remove(path(QStringLiteral("Log.dat")));
    vntest::BuildCatalogue();
    EXPECT_FALSE(readFile(QStringLiteral("Log.dat")).contains("made anew"));
}
