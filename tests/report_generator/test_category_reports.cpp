// The eleven reports of the collection and the change stamp that decides when they are due.
#include "tests/report_generator/ReportFixture.h"

#include "core/Database.h"
#include "core/TextOrder.h"
#include "report_generator/AllMoviesReader.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"
#include "tests/support/PersonOrder.h"
#include "report_generator/ReportTable.h"
#include "report_generator/WriteWork.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace {

using vntest::ReportEnv;

const QByteArray kNoEntries = "<html><h1>No Entries found!</h1></html>\r\n";

QByteArray doc(const char *sheet, const QByteArray &body)
{
    QByteArray text = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='";
    text += sheet;
    text += "'?>\r\n\r\n<thereport>\r\n" + body + "</thereport>\r\n";
    return text;
}

class CategoryReports : public ReportEnv {
protected:
    void SetUp() override
    {
        ReportEnv::SetUp();
        createCatalogue();
    }

    // Five movies (one title twice), cast and crew with Null and empty keys, keys that
    // differ only in case, and values that need escaping.
    void fillCatalogue()
    {
        addLookup(QStringLiteral("StudioList"), QStringLiteral("Acme"));
        addLookup(QStringLiteral("PeoplePositionList"), QStringLiteral("3D Artist"));
        const QString alpha = QStringLiteral("Alpha & Omega");
        const QString delta = QStringLiteral("Delta <Cut>");
        a = addMovie({{"Title", alpha}, {"YearReleased", 1999}, {"Studio", "Acme"}, {"RunningTime", "1:45"},
                      {"Status", 1}, {"PurchaseDate", "2003-02-01 00:00:00"}, {"PurchasePrice", 12.5},
                      {"Genre", "Drama"}, {"Color", -1}, {"Uploaded", 0},
                      {"Plot", QString::fromUtf8("bell\x07 clapper \xF0\x9F\x8E\xAC \xC3\xA9t\xC3\xA9")}});
        b = addMovie({{"Title", "beta"}, {"YearReleased", 1999}, {"Studio", "acme"}, {"RunningTime", "1:45"}, {"Status", -2}});
        g = addMovie({{"Title", "Gamma"}, {"YearReleased", QVariant()}, {"Studio", QVariant()}, {"RunningTime", ""},
                      {"Status", 0}});
        d = addMovie({{"Title", delta}, {"YearReleased", 2001}, {"Studio", "Acme"}, {"RunningTime", "2:05"}, {"Status", -1}});
        addMovie({{"Title", alpha}, {"YearReleased", 1999}, {"Studio", "Acme"}, {"RunningTime", "1:45"}, {"Status", 1}});

        addCast(a, alpha, "Smith", "The \"Boss\"");
        addCast(b, "beta", "smith", "Boss");
        addCast(g, "Gamma", QVariant(), "Nobody");
        addCast(d, delta, "", QVariant());
        addCast(a, alpha, "Smith", "Twin");
        addCast(d, delta, "Smith", "Cameo");

        addCrew(a, alpha, "Dee", "Director");
        addCrew(a, alpha, "Wanda", "Writer");
        addCrew(a, alpha, "Pat", "Producer");
        addCrew(a, alpha, "Xena", "Executive Producer");
        addCrew(a, alpha, "Cole", "Co-Director");
        addCrew(b, "beta", "Dee", "Director");
        addCrew(b, "beta", "Nia", "3D Artist");
        addCrew(g, "Gamma", "Nemo", QVariant());
        addCrew(d, delta, QVariant(), "Director");
    }

    double stamp() const
    {
        const QByteArray data = report(QStringLiteral("report.dat"));
        if (data.size() < 8)
            return -1;
        const quint64 bits = qFromLittleEndian<quint64>(data.constData());
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // Marks one report so that a rewrite shows.
    void mark() const { writeFile(QStringLiteral("Reports/Titles.xml"), "marker"); }
    bool marked() const { return report(QStringLiteral("Titles.xml")) == "marker"; }

    static void regenerate()
    {
        CXMLReport r(AppFolderPath());
        r.WriteXML(false);
    }

    qint64 a = 0, b = 0, g = 0, d = 0;
};

// A report and the stamp whose names are links to the user's files (a careless "ln -s"): the
// writers refuse them and the user's files keep their text; the other reports are written.
TEST_F(CategoryReports, AReportOrStampLinkedToAUsersFileLeavesThatFileAlone)
{
    fillCatalogue();
    writeFile(QStringLiteral("user/thesis.txt"), "user's thesis");
    writeFile(QStringLiteral("user/budget.txt"), "user's budget");
    QDir().mkpath(reports(QString()));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/thesis.txt")), reports(QStringLiteral("Actors.xml"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/budget.txt")), reports(QStringLiteral("report.dat"))));
    regenerate();
    EXPECT_EQ(readFile(QStringLiteral("user/thesis.txt")), QByteArray("user's thesis"));
    EXPECT_EQ(readFile(QStringLiteral("user/budget.txt")), QByteArray("user's budget"));
    EXPECT_TRUE(QFileInfo(reports(QStringLiteral("Actors.xml"))).isSymLink());
    EXPECT_TRUE(QFileInfo(reports(QStringLiteral("report.dat"))).isSymLink());
    EXPECT_TRUE(report(QStringLiteral("Titles.xml")).startsWith("<?xml"));
}

TEST_F(CategoryReports, FirstCallWritesAllElevenGroupedAndTheStamp)
{
    fillCatalogue();
    const double before = QDate(1899, 12, 30).daysTo(QDate::currentDate()) - 1.0;
    regenerate();

    EXPECT_EQ(report(QStringLiteral("Actors.xml")),
              doc("actors.xsl", "        <movies>Gamma</movies>\r\n"
                                "        <movies>Delta &lt;Cut&gt;</movies>\r\n"
                                "    <actors>\r\n"
                                "        <name>Smith</name>\r\n"
                                "        <movies>Alpha &amp; Omega</movies>\r\n"
                                "        <movies>Alpha &amp; Omega</movies>\r\n"
                                "        <movies>Delta &lt;Cut&gt;</movies>\r\n"
                                "    </actors>\r\n"
                                "    <actors>\r\n"
                                "        <name>smith</name>\r\n"
                                "        <movies>beta</movies>\r\n"
                                "    </actors>\r\n"));
    EXPECT_EQ(report(QStringLiteral("Directors.xml")),
              doc("directors.xsl", "        <movies>Delta &lt;Cut&gt;</movies>\r\n"
                                   "    <directors>\r\n"
                                   "        <name>Dee</name>\r\n"
                                   "        <movies>Alpha &amp; Omega</movies>\r\n"
                                   "        <movies>beta</movies>\r\n"
                                   "    </directors>\r\n"));
    EXPECT_EQ(report(QStringLiteral("Years.xml")),
              doc("years.xsl", "    <movies>Gamma</movies>\r\n"
                               "    <years>\r\n"
                               "        <yearreleased>1999</yearreleased>\r\n"
                               "    <movies>Alpha &amp; Omega</movies>\r\n"
                               "    <movies>beta</movies>\r\n"
                               "    </years>\r\n"
                               "    <years>\r\n"
                               "        <yearreleased>2001</yearreleased>\r\n"
                               "    <movies>Delta &lt;Cut&gt;</movies>\r\n"
                               "    </years>\r\n"));
    EXPECT_EQ(report(QStringLiteral("RunningTimes.xml")),
              doc("runningtimes.xsl", "        <movies>Gamma</movies>\r\n"
                                      "    <runningtimes>\r\n"
                                      "        <name>1:45</name>\r\n"
                                      "        <movies>Alpha &amp; Omega</movies>\r\n"
                                      "        <movies>Alpha &amp; Omega</movies>\r\n"
                                      "        <movies>beta</movies>\r\n"
                                      "    </runningtimes>\r\n"
                                      "    <runningtimes>\r\n"
                                      "        <name>2:05</name>\r\n"
                                      "        <movies>Delta &lt;Cut&gt;</movies>\r\n"
                                      "    </runningtimes>\r\n"));
    EXPECT_EQ(report(QStringLiteral("Titles.xml")),
              doc("titles.xsl", "    <titles>Alpha &amp; Omega</titles>\r\n"
                                "    <titles>Alpha &amp; Omega</titles>\r\n"
                                "    <titles>beta</titles>\r\n"
                                "    <titles>Delta &lt;Cut&gt;</titles>\r\n"
                                "    <titles>Gamma</titles>\r\n"));
    const QByteArray studios = report(QStringLiteral("Studios.xml"));
    EXPECT_EQ(studios.count("<name>Acme</name>"), 1);
    EXPECT_EQ(studios.count("<name>acme</name>"), 1);
    const QByteArray characters = report(QStringLiteral("Characters.xml"));
    EXPECT_TRUE(characters.contains("<name>The \"Boss\"</name>\r\n        <movies>Alpha &amp; Omega</movies>"));
    EXPECT_TRUE(characters.contains("<thereport>\r\n        <movies>Delta &lt;Cut&gt;</movies>\r\n"
                                    "    <characters>\r\n        <name>Boss</name>\r\n"));
    for (const char *file : {"Producers.xml", "ExecProducers.xml", "Writers.xml"})
        EXPECT_EQ(report(QLatin1String(file)).count("<movies>Alpha &amp; Omega</movies>"), 1) << file;
    // A Co-Director is in no crew report.
    for (const char *file : {"Directors.xml", "Producers.xml", "ExecProducers.xml", "Writers.xml"})
        EXPECT_FALSE(report(QLatin1String(file)).contains("Cole")) << file;

    EXPECT_GE(stamp(), before);
    EXPECT_LE(stamp(), before + 2.0);
    for (const QString &file : CXMLReport::ReportFileNames())
        EXPECT_EQ(vntest::renderError(reports(file)), QString()) << file.toStdString();
}

TEST_F(CategoryReports, AllMoviesHoldsEveryColumnCastAndCrew)
{
    fillCatalogue();
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteAllReports());
    const QByteArray all = report(QStringLiteral("AllMovies.xml"));
    EXPECT_EQ(all.count("    <movies>\r\n"), 5);
    EXPECT_EQ(all.count("        <id>"), 5);
    EXPECT_EQ(all.count("        <uploaded>"), 5);
    EXPECT_TRUE(all.startsWith("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n"
                               "<?xml-stylesheet type='text/xsl' href='allmovies.xsl'?>\r\n\r\n<thereport>\r\n"
                               "    <movies>\r\n        <id>1</id>\r\n        <owner></owner>\r\n"
                               "        <title>Alpha &amp; Omega</title>\r\n        <yearreleased>1999</yearreleased>\r\n"));
    EXPECT_TRUE(all.endsWith("    </movies>\r\n</thereport>\r\n"));
    EXPECT_TRUE(all.contains("    </movies>\r\n\r\n    <movies>\r\n"));
    for (const char *line : {
             "        <color>True</color>\r\n",
             "        <uploaded>False</uploaded>\r\n",
             "        <purchasedate>2/1/2003</purchasedate>\r\n",
             "        <purchaseprice>12.5</purchaseprice>\r\n",
             "        <modified>1/1/2020 10:00:00 AM</modified>\r\n",
             "        <actors character=\"The 'Boss'\">Smith</actors>\r\n        <actors character=\"Twin\">Smith</actors>\r\n"
             "        <CoDirector position=\"Co-Director\">Cole</CoDirector>\r\n        <Director position=\"Director\">Dee</Director>\r\n",
             "        <ExecutiveProducer position=\"Executive Producer\">Xena</ExecutiveProducer>\r\n",
             "        <_3DArtist position=\"3D Artist\">Nia</_3DArtist>\r\n",
             // Characters XML cannot hold become U+FFFD; others outside Latin-1 are references.
             "        <plot>bell&#65533; clapper &#127916; \xE9t\xE9</plot>\r\n",
             "        <actors character=\"Nobody\"></actors>\r\n        <_>Nemo</_>\r\n",
             "        <actors></actors>\r\n        <actors character=\"Cameo\">Smith</actors>\r\n        <Director position=\"Director\"></Director>\r\n",
         })
        EXPECT_TRUE(all.contains(line)) << line;
    EXPECT_EQ(vntest::renderError(reports(QStringLiteral("AllMovies.xml"))), QString());
}

// Read in the catalogue's own order, the report still lists the movies by title (equal
// titles by ID), each with its own cast and crew in the order they were stored, even when a
// movie's rows were stored after another movie's; rows of no movie are left out.
TEST_F(CategoryReports, AllMoviesInTitleOrderWithTheirOwnRowsWhateverTheirStoringOrder)
{
    const qint64 z = addMovie({{"Title", "Zulu"}});
    const qint64 a1 = addMovie({{"Title", "alpha"}});
    const qint64 a2 = addMovie({{"Title", "Alpha"}});
    const qint64 m = addMovie({{"Title", "Mike"}});
    addCast(m, "Mike", "M one", "c");
    addCast(a2, "Alpha", "A2 one", "c");
    addCast(z, "Zulu", "Z one", "c");
    addCast(m, "Mike", "M two", "c");  // stored after the rows of later movies
    addCast(a1, "alpha", "A1 one", "c");
    addCast(9999, "Nothing", "Orphan", "c");
    addCrew(z, "Zulu", "Zed", "Writer");
    addCrew(a1, "alpha", "Ann", "Director");
    addCrew(9999, "Nothing", "Orphan Crew", "Writer");
    // A movie far from the others by ID.
    const qint64 far = addMovie({{"ID", 90000}, {"Title", "Kilo"}});
    addCast(far, "Kilo", "K one", "c");
    addCast(a2, "Alpha", "A2 two", "c");  // stored after a movie of the other half
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteAllReports());
    const QByteArray all = report(QStringLiteral("AllMovies.xml"));
    QList<QByteArray> order;
    for (const QByteArray &line : all.split('\n'))
        if (line.contains("<title>") || line.contains("<actors") || line.contains("<Director ") || line.contains("<Writer "))
            order << line.trimmed();
    EXPECT_EQ(order, (QList<QByteArray>{"<title>Alpha</title>", "<actors character=\"c\">A2 one</actors>",
                                        "<actors character=\"c\">A2 two</actors>", "<title>alpha</title>",
                                        "<actors character=\"c\">A1 one</actors>", "<Director position=\"Director\">Ann</Director>",
                                        "<title>Kilo</title>",
                                        "<actors character=\"c\">K one</actors>", "<title>Mike</title>",
                                        "<actors character=\"c\">M one</actors>", "<actors character=\"c\">M two</actors>",
                                        "<title>Zulu</title>", "<actors character=\"c\">Z one</actors>",
                                        "<Writer position=\"Writer\">Zed</Writer>"}));
    EXPECT_LT(a1, a2);
    EXPECT_EQ(far, 90000);
    // Nothing is left behind beside the report.
    EXPECT_EQ(QDir(path(QStringLiteral("Reports"))).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// IDs at both ends of the whole-number range, where the movies are split for reading side
// by side: every movie is listed once, with its own cast.
TEST_F(CategoryReports, AllMoviesWithIdsAtTheEndsOfTheRange)
{
    const qint64 lowest = std::numeric_limits<qint64>::min() + 1;
    const qint64 highest = std::numeric_limits<qint64>::max();
    for (const auto &[id, title] : {std::pair<qint64, const char *>{lowest, "Bravo"}, {-1, "Echo"}, {0, "Alpha"},
                                    {highest - 1, "Delta"}, {highest, "Charlie"}}) {
        ASSERT_EQ(addMovie({{"ID", id}, {"Title", title}}), id);
        addCast(id, title, QStringLiteral("%1 cast").arg(QLatin1String(title)), "c");
    }
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteAllReports());
    QList<QByteArray> order;
    for (const QByteArray &line : report(QStringLiteral("AllMovies.xml")).split('\n'))
        if (line.contains("<title>") || line.contains("<actors"))
            order << line.trimmed();
    QList<QByteArray> expected;
    for (const char *title : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
        expected << QByteArray("<title>") + title + "</title>" << QByteArray("<actors character=\"c\">") + title + " cast</actors>";
    EXPECT_EQ(order, expected);
}

// Movies of a megabyte each: every stretch of IDs holds several runs of the report of all
// movies, and a movie's part is larger than what is read of a run at once. Each movie comes
// whole, with its own cast, in title order, read in one stretch or several (an odd number
// of them too, so that a run is left over in a round of the merge), whatever the machine.
TEST_F(CategoryReports, AllMoviesOfLargeMoviesComeWholeInTitleOrder)
{
    const int count = 24;
    QList<QByteArray> expected;
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7) % count;  // stored out of title order
        const QString title = QStringLiteral("Movie %1").arg(n, 2, 10, QLatin1Char('0'));
        const QByteArray plot(1 << 20, char('a' + n % 26));
        const qint64 id = addMovie({{"Title", title}, {"Plot", QString::fromLatin1(plot)}});
        addCast(id, title, QString(title + QStringLiteral(" cast")), "c");
    }
    for (int n = 0; n < count; ++n) {
        const QByteArray title = QStringLiteral("Movie %1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        expected << "<title>" + title + "</title>"
                 << "<plot>" + QByteArray(1 << 20, char('a' + n % 26)) + "</plot>"
                 << "<actors character=\"c\">" + title + " cast</actors>";
    }
    for (const int stretches : {1, 2, 3, 5}) {
        SCOPED_TRACE(stretches);
        vnpages::setStretchCount(stretches);
        CXMLReport r(AppFolderPath());
        const bool whole = r.WriteAllReports();
        vnpages::setStretchCount(0);
        ASSERT_TRUE(whole);
        QList<QByteArray> written;
        for (const QByteArray &line : report(QStringLiteral("AllMovies.xml")).split('\n'))
            if (line.contains("<title>") || line.contains("<plot>") || line.contains("<actors"))
                written << line.trimmed();
        ASSERT_EQ(written.size(), expected.size());
        for (qsizetype i = 0; i < written.size(); ++i)
            ASSERT_TRUE(written[i] == expected[i]) << i << ": " << written[i].left(40).toStdString();
    }
}

TEST_F(CategoryReports, RegeneratesOnlyWhenTheCatalogueChanged)
{
    fillCatalogue();
    regenerate();
    const QByteArray stampBytes = report(QStringLiteral("report.dat"));
    mark();
    regenerate();
    EXPECT_TRUE(marked()) << "nothing changed, nothing is rewritten";
    EXPECT_EQ(report(QStringLiteral("report.dat")), stampBytes);

    // Changes with and without a new Modified time, each through a connection of its own
    // as another program's would be; each is seen once.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    struct Change {
        const char *what;
        std::function<void()> apply;
        bool all = true;  // every report is due; a missing one alone is written again
    };
    const Change changes[] = {
        {"movie modified", [&] { exec(QStringLiteral("UPDATE Vondrel SET Modified=? WHERE ID=?"), {now, b}); }},
        {"movie edited, Modified kept", [&] { exec(QStringLiteral("UPDATE Vondrel SET Title='Beta' WHERE ID=?"), {b}); }},
        {"movie deleted", [&] { exec(QStringLiteral("DELETE FROM Vondrel WHERE ID=?"), {g}); }},
        {"status changed", [&] { exec(QStringLiteral("UPDATE Vondrel SET Status=0 WHERE ID=?"), {a}); }},
        {"cast added", [&] { addCast(a, "Alpha & Omega", "Jones", "Sidekick"); }},
        {"cast deleted", [&] { exec(QStringLiteral("DELETE FROM ActorCharacterList WHERE ActorName='smith'")); }},
        {"crew renamed", [&] { exec(QStringLiteral("UPDATE PeopleList SET Name='Dee Dee' WHERE Name='Dee'")); }},
        {"crew deleted", [&] { exec(QStringLiteral("DELETE FROM PeopleList WHERE Name='Nia'")); }},
        {"a report missing", [&] { QFile::remove(reports(QStringLiteral("Years.xml"))); }, false},
    };
    for (const Change &c : changes) {
        c.apply();
        mark();
        regenerate();
        EXPECT_EQ(marked(), !c.all) << c.what;
        EXPECT_TRUE(QFileInfo::exists(reports(QStringLiteral("Years.xml")))) << c.what;
        mark();
        regenerate();
        EXPECT_TRUE(marked()) << c.what << ": due only once";
    }
}

// A catalogue whose change counter is gone (another program dropped a trigger) cannot say
// that nothing changed: the reports are written every time, and the reason is logged.
TEST_F(CategoryReports, WithoutAWholeChangeCounterTheReportsAreAlwaysDue)
{
    fillCatalogue();
    regenerate();
    exec(QStringLiteral("DROP TRIGGER trgVondrelUpdate"));
    for (int i = 0; i < 2; ++i) {
        mark();
        regenerate();
        EXPECT_FALSE(marked()) << i;
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: CXMLReport::WriteXML:reading the change counter: the catalogue "
                                                  "keeps no change counter")))
        << logText().toStdString();
}

// A backup of the catalogue put back after the reports were written from the newer one, and
// changed as often since as the newer one was: the reports are due, and written from it.
TEST_F(CategoryReports, ABackupPutBackAndChangedAsOftenIsNotTakenForTheNewerCatalogue)
{
    fillCatalogue();
    const QString catalogue = path(QStringLiteral("Vondrel.mdb")), backup = path(QStringLiteral("backup.mdb"));
    exec(QStringLiteral("VACUUM INTO ?"), {backup});
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("UPDATE Vondrel SET Title=? WHERE ID=?"), {QStringLiteral("Newer %1").arg(i), b});
    regenerate();
    ASSERT_TRUE(report(QStringLiteral("Titles.xml")).contains("Newer 4"));

    for (const QString &f : QStringList{catalogue, catalogue + QStringLiteral("-wal"), catalogue + QStringLiteral("-shm")})
        QFile::remove(f);
    ASSERT_TRUE(QFile::copy(backup, catalogue));
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("UPDATE Vondrel SET Title=? WHERE ID=?"), {QStringLiteral("Older %1").arg(i), g});
    regenerate();
    const QByteArray titles = report(QStringLiteral("Titles.xml"));
    EXPECT_TRUE(titles.contains("Older 4")) << titles.toStdString();
    EXPECT_FALSE(titles.contains("Newer")) << titles.toStdString();
}

// A run ended (killed) after the reports' files were replaced and before the stamp was
// written, then the catalogue put back as it was at the stamp's mark: the newer files are not
// taken for that mark.
TEST_F(CategoryReports, ARunEndedBeforeItsStampLeavesTheNewFilesDueForTheOldMark)
{
    fillCatalogue();
    const QString catalogue = path(QStringLiteral("Vondrel.mdb")), backup = path(QStringLiteral("backup.mdb"));
    regenerate();
    exec(QStringLiteral("VACUUM INTO ?"), {backup});
    exec(QStringLiteral("UPDATE Vondrel SET Title='Newer' WHERE ID=?"), {b});
    // The stamp as the folder holds it while the writers run: what a kill leaves beside them.
    QByteArray whileWriting;
    CXMLReport::setStretchStartHook([&] {
        if (whileWriting.isEmpty())
            whileWriting = report(QStringLiteral("report.dat"));
    });
    regenerate();
    CXMLReport::setStretchStartHook({});
    ASSERT_FALSE(whileWriting.isEmpty());
    ASSERT_TRUE(report(QStringLiteral("Titles.xml")).contains("Newer"));
    writeFile(QStringLiteral("Reports/report.dat"), whileWriting);

    for (const QString &f : QStringList{catalogue, catalogue + QStringLiteral("-wal"), catalogue + QStringLiteral("-shm")})
        QFile::remove(f);
    ASSERT_TRUE(QFile::copy(backup, catalogue));
    regenerate();
    for (const char *file : {"Titles.xml", "AllMovies.xml"})
        EXPECT_FALSE(report(QLatin1String(file)).contains("Newer")) << file;
}

// The report asked for is brought up to date alone: the others stay as they are, due, until
// they are asked for or all are regenerated; then the one already written is not written again.
TEST_F(CategoryReports, OneReportIsWrittenAloneAndTheOthersStayDue)
{
    fillCatalogue();
    regenerate();
    exec(QStringLiteral("UPDATE Vondrel SET Title='Beta' WHERE ID=?"), {b});
    writeFile(QStringLiteral("Reports/Actors.xml"), "marker");
    mark();
    QList<int> perMille;
    CXMLReport r(AppFolderPath());
    EXPECT_TRUE(r.WriteReportIfDue(QStringLiteral("Titles.xml"), [&](vnpages::WriteWork &w) { perMille << w.perMille(); }));
    EXPECT_FALSE(marked());
    EXPECT_TRUE(report(QStringLiteral("Titles.xml")).contains("<titles>Beta</titles>"));
    EXPECT_EQ(report(QStringLiteral("Actors.xml")), "marker");
    for (int p : perMille)
        EXPECT_TRUE(p >= -1 && p <= 1000) << p;

    // Up to date now: asked again, nothing is written.
    mark();
    EXPECT_TRUE(r.WriteReportIfDue(QStringLiteral("Titles.xml")));
    EXPECT_TRUE(marked());
    // A regeneration writes the others, not the one already up to date.
    regenerate();
    EXPECT_TRUE(marked());
    EXPECT_NE(report(QStringLiteral("Actors.xml")), "marker");
    EXPECT_TRUE(report(QStringLiteral("AllMovies.xml")).contains("<title>Beta</title>"));
    // A name that is no report writes nothing.
    EXPECT_FALSE(r.WriteReportIfDue(QStringLiteral("report.xml")));
}

// A cancelled report keeps the document that was there, stays due and is not logged as a
// failure; asked for again, it is written.
TEST_F(CategoryReports, ACancelledReportKeepsItsEarlierDocumentAndStaysDue)
{
    fillCatalogue();
    regenerate();
    exec(QStringLiteral("UPDATE Vondrel SET Title='Beta' WHERE ID=?"), {b});
    writeFile(QStringLiteral("Reports/AllMovies.xml"), "marker");
    // The writer holds at its first stretch until the wait has cancelled it.
    std::atomic<bool> cancelled{false};
    CXMLReport::setStretchStartHook([&] {
        QElapsedTimer waited;  // a fault fails the test instead of hanging it
        waited.start();
        while (!cancelled.load() && waited.elapsed() < 20000)
            QThread::yieldCurrentThread();
    });
    CXMLReport r(AppFolderPath());
    const bool written = r.WriteReportIfDue(QStringLiteral("AllMovies.xml"), [&](vnpages::WriteWork &w) {
        w.cancel = true;
        cancelled = true;
    });
    CXMLReport::setStretchStartHook({});
    EXPECT_FALSE(written);
    EXPECT_EQ(report(QStringLiteral("AllMovies.xml")), "marker");
    QStringList left = QDir(reports(QString())).entryList({QStringLiteral("*.part"), QStringLiteral("*.xml.*")});
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("WriteAllReports"))) << logText().toStdString();

    EXPECT_TRUE(r.WriteReportIfDue(QStringLiteral("AllMovies.xml")));
    EXPECT_TRUE(report(QStringLiteral("AllMovies.xml")).contains("<title>Beta</title>"));
}

TEST_F(CategoryReports, OnlyTheSingleMovieDocumentDoesNotCountAsReports)
{
    fillCatalogue();
    CXMLReport r(AppFolderPath());
    r.WriteXML(true);
    ASSERT_TRUE(QFileInfo::exists(reports(QStringLiteral("report.xml"))));
    r.WriteXML(false);
    for (const QString &file : CXMLReport::ReportFileNames())
        EXPECT_TRUE(QFileInfo::exists(reports(file))) << file.toStdString();
}

TEST_F(CategoryReports, EmptyCatalogueGivesNoEntriesPages)
{
    regenerate();
    for (const QString &file : CXMLReport::ReportFileNames())
        EXPECT_EQ(report(file), kNoEntries) << file.toStdString();
    EXPECT_GE(stamp(), 1.0);
}

TEST_F(CategoryReports, UnreadableCatalogueKeepsTheEarlierReportsAndWritesNoStamp)
{
    fillCatalogue();
    regenerate();
    mark();
    QFile::remove(reports(QStringLiteral("report.dat")));
    QFile::remove(reports(QStringLiteral("Years.xml")));  // due
    QFile::remove(path(QStringLiteral("Vondrel.mdb")));

    regenerate();
    EXPECT_TRUE(marked());
    EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("report.dat"))));
    EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("Years.xml"))));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: CXMLReport::WriteXML:")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: CXMLReport::WriteTitleReports:")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: CXMLReport::WriteAllReports:")));
}

TEST_F(CategoryReports, RegenerationStartedWhileOneRunsDoesNothing)
{
    fillCatalogue();
    bool innerRan = false;
    bool stampAfterInner = true;
    // Runs from the writer's event pump, as a click during a long regeneration would.
    QTimer::singleShot(0, [&] {
        CXMLReport inner(AppFolderPath());
        inner.WriteXML(false);
        innerRan = true;
        stampAfterInner = QFileInfo::exists(reports(QStringLiteral("report.dat")));
    });
    regenerate();
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(stampAfterInner);
    EXPECT_TRUE(QFileInfo::exists(reports(QStringLiteral("report.dat"))));
}

} // namespace

namespace {

// Events run while a writer reads, user input among them: what a click starts meanwhile
// (here a store, with no wait allowed) is not held up by the writer's open read.
TEST_F(CategoryReports, AStoreStartedWhileAWriterReadsGoesThroughAtOnce)
{
    fillCatalogue();
    QString storeError = QStringLiteral("the store did not run");
    QTimer::singleShot(0, [&] {
        DbConnection c(path(QStringLiteral("Vondrel.mdb")), DbOpenMode::ReadWrite, QStringLiteral("frmAddMovie"));
        QSqlQuery q(c.db());
        q.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        storeError = q.exec(QStringLiteral("UPDATE Vondrel SET Title = 'Stored' WHERE Title = 'beta'")) ? QString()
                                                                                                         : q.lastError().text();
    });
    CXMLReport r(AppFolderPath());
    EXPECT_TRUE(r.WriteAllReports());
    EXPECT_EQ(storeError, QString());
    // The document shows the catalogue as it was when the writer began.
    EXPECT_TRUE(report(QStringLiteral("AllMovies.xml")).contains("<title>beta</title>"));
}

// The all-movies report reads stretches of movies on connections of their own. A store
// that commits after one stretch began its read and before the others did must not show
// in some stretches and not in others: the report shows the catalogue wholly before or
// wholly after it.
TEST_F(CategoryReports, AStoreBetweenTheStretchesStartsIsWhollyInTheReportOrWhollyNot)
{
    fillCatalogue();
    for (int i = 0; i < 40; ++i)
        addMovie({{"Title", QStringLiteral("Movie %1").arg(i)}});
    const auto titles = [this] {
        QList<QByteArray> found;
        for (const QByteArray &line : report(QStringLiteral("AllMovies.xml")).split('\n'))
            if (line.contains("<title>"))
                found << line.trimmed();
        return found;
    };
    // Each store marks every title once, in one transaction; "always" stores at every start.
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "a store at every start" : "one store");
        exec(QStringLiteral("UPDATE Vondrel SET Title = rtrim(Title, '+')"));
        int stores = 0;
        CXMLReport::setStretchStartHook([&] {
            if (always || stores == 0) {
                exec(QStringLiteral("UPDATE Vondrel SET Title = Title || '+'"));
                ++stores;
            }
        });
        CXMLReport r(AppFolderPath());
        const bool written = r.WriteAllReports();
        CXMLReport::setStretchStartHook({});
        ASSERT_TRUE(written);
        const QList<QByteArray> found = titles();
        ASSERT_EQ(found.size(), 45);
        const QByteArray marks(stores, '+');
        for (const QByteArray &title : found)
            EXPECT_TRUE(title.endsWith(QByteArray(marks + "</title>")) && !title.endsWith(QByteArray(marks + "+</title>")))
                << title.toStdString() << " after " << stores << " stores";
    }
    EXPECT_EQ(QDir(path(QStringLiteral("Reports"))).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// The reports sorted here list their rows in the order the catalogue's own sort gives (name
// without and then with regard to case, title without regard to case, rows alike in all
// three as they were stored), for names and titles that differ only in case, Null, empty,
// numbers and letters outside ASCII; the years as the plain order puts them, and of titles
// alike without regard to case in one year only the one stored first, as DISTINCT keeps it.
TEST_F(CategoryReports, ReportsSortedHereListTheirRowsInTheCataloguesOwnSortOrder)
{
    const QVariant names[] = {"Smith", "smith", "SMITH", QVariant(), "", 7, 7.5, QString::fromUtf8("\xC3\x89mile"),
                              QString::fromUtf8("\xC3\xA9mile"), "Smith ", "Smit"};
    const QVariant titles[] = {"alpha", "Alpha", "ALPHA", "beta", QVariant(), "Beta", "10", 9};
    const QVariant released[] = {1999, 2001, QVariant(), "n/a", "N/A", "Unknown", 1999.5, "1999", -3};
    const QVariant positions[] = {"Director", "director", "Writer", "Producer", "Executive Producer", QVariant()};
    const qint64 movie = addMovie({{"Title", "Alpha"}});
    quint32 seed = 7;
    for (int i = 0; i < 120; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QVariant &name = names[(seed >> 8) % std::size(names)];
        const QVariant &other = names[(seed >> 16) % std::size(names)];
        addCast(movie, titles[(seed >> 24) % std::size(titles)], name, other);
        addCrew(movie, titles[(seed >> 24) % std::size(titles)], name, positions[(seed >> 4) % std::size(positions)]);
    }
    // The studios, running times and years are sorted here too.
    for (const QVariant &name : names)
        if (!name.isNull())
            addLookup(QStringLiteral("StudioList"), name.toString());
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        addMovie({{"Title", titles[(seed >> 24) % std::size(titles)]},
                  {"Studio", names[(seed >> 8) % std::size(names)]},
                  {"RunningTime", names[(seed >> 16) % std::size(names)]},
                  {"YearReleased", released[(seed >> 4) % std::size(released)]}});
    }
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteActorReports());
    ASSERT_TRUE(r.WriteCharacterReports());
    ASSERT_TRUE(r.WriteStudioReports());
    ASSERT_TRUE(r.WriteRunningTimeReports());
    ASSERT_TRUE(r.WriteDirectorReports());
    ASSERT_TRUE(r.WriteWriterReports());
    ASSERT_TRUE(r.WriteProducerReports());
    ASSERT_TRUE(r.WriteExecProducerReports());
    ASSERT_TRUE(r.WriteYearReports());

    int checked = 0;
    for (const vnpages::ReportSpec *spec : vnpages::kAllReports) {
        if (!spec->sortedHere)
            continue;
        ++checked;
        const char *file = spec->file;
        SCOPED_TRACE(file);
        const bool years = spec->body == vnpages::Body::Years;  // lists a movie of no title too
        // What the catalogue's own query gives, grouped as the report groups it.
        DbConnection c(path(QStringLiteral("Vondrel.mdb")), DbOpenMode::ReadOnly, QStringLiteral("test"));
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare(QString::fromStdString(vnpages::OrderedStatement(*spec))));
        if (spec->position)
            q.addBindValue(QLatin1String(spec->position));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList expected;
        QString group;  // an empty name opens no group of its own
        while (q.next()) {
            if (!q.isNull(0) && q.value(0).toString() != group) {
                group = q.value(0).toString();
                expected << QStringLiteral("name ") + group;
            }
            if (years || !q.isNull(1))
                expected << QStringLiteral("movie ") + q.value(1).toString();
        }
        ASSERT_GT(expected.size(), 10);
        QStringList written;
        const QString key = years ? QStringLiteral("<yearreleased>") : QStringLiteral("<name>");
        for (const QByteArray &line : report(QLatin1String(file)).split('\n')) {
            const QString text = QString::fromLatin1(line).trimmed();
            for (const auto &[tag, label] : {std::pair<QString, QString>{key, "name "}, {"<movies>", "movie "}})
                if (text.startsWith(tag) && text.endsWith(QLatin1String("</") + tag.mid(1)))
                    written << label + text.mid(tag.size(), text.size() - 2 * tag.size() - 1);
        }
        EXPECT_EQ(written.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    }
    EXPECT_EQ(checked, 9);
}

// In the report of all movies a movie's crew comes by name, then position, in the order the
// catalogue's own query gives: for a movie of a few and for one of many.
TEST_F(CategoryReports, AMoviesCrewComesByNameThenPositionHoweverManyItHas)
{
    const QVariant names[] = {"Smith", "smith", "SMITH", "", 7, QString::fromUtf8("\xC3\x89mile"),
                              QString::fromUtf8("\xC3\xA9mile"), "Smit", "Zed"};
    const QVariant positions[] = {"Director", "director", "Writer", "Producer", "Executive Producer"};
    quint32 seed = 11;
    for (int count : {9, 70}) {
        const qint64 id = addMovie({{"Title", QStringLiteral("Crew of %1").arg(count)}});
        addCast(id, "t", "Actor", "c");
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            addCrew(id, "t", names[(seed >> 8) % std::size(names)], positions[(seed >> 16) % std::size(positions)]);
        }
    }
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteAllReports());

    DbConnection c(path(QStringLiteral("Vondrel.mdb")), DbOpenMode::ReadOnly, QStringLiteral("test"));
    QSqlQuery movies(c.db()), crew(c.db());
    ASSERT_TRUE(movies.exec(QStringLiteral("SELECT ID, Title FROM Vondrel ORDER BY Title COLLATE " VN_TEXT_ORDER ", ID")));
    ASSERT_TRUE(crew.prepare(QStringLiteral("SELECT Position, Name FROM PeopleList WHERE TID = ? ORDER BY Name COLLATE " VN_TEXT_ORDER
                                            ", Position COLLATE " VN_TEXT_ORDER)));
    QStringList expected;
    while (movies.next()) {
        expected << QStringLiteral("title ") + movies.value(1).toString();
        crew.addBindValue(movies.value(0));
        ASSERT_TRUE(crew.exec());
        while (crew.next())
            expected << crew.value(0).toString() + QLatin1Char('|') + crew.value(1).toString();
    }
    ASSERT_EQ(expected.size(), 2 + 9 + 70);
    static const QRegularExpression crewLine(QStringLiteral("^<(\\w+) position=\"([^\"]*)\">(.*)</\\1>$"));
    QStringList written;
    for (const QByteArray &line : report(QStringLiteral("AllMovies.xml")).split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (text.startsWith(QLatin1String("<title>")))
            written << QStringLiteral("title ") + text.mid(7, text.size() - 15);
        else if (const QRegularExpressionMatch m = crewLine.match(text); m.hasMatch())
            written << m.captured(2) + QLatin1Char('|') + m.captured(3);
    }
    EXPECT_EQ(written.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// Titles and names as a person reads them in every kind of report: those the catalogue sorts
// (titles, years, directors) and those sorted here (actors, all movies).
TEST_F(CategoryReports, TitlesAndNamesComeAsAPersonReadsThem)
{
    for (const QString &name : vntest::StoredOrder()) {
        // "okami" in a year of its own: in one year it is the same title as "Okami".
        const int year = name == QLatin1String("okami") ? 2001 : 2000;
        const qint64 id = addMovie({{"Title", name}, {"YearReleased", year}});
        addCast(id, name, name, "c");
        addCrew(id, name, name, "Director");
    }
    CXMLReport r(AppFolderPath());
    ASSERT_TRUE(r.WriteTitleReports());
    ASSERT_TRUE(r.WriteYearReports());
    ASSERT_TRUE(r.WriteActorReports());
    ASSERT_TRUE(r.WriteDirectorReports());
    ASSERT_TRUE(r.WriteAllReports());

    // The texts of one element, each line's character references read back.
    const auto texts = [this](const char *file, const QString &element) {
        const QString open = QLatin1Char('<') + element + QLatin1Char('>');
        const QString close = QStringLiteral("</") + element + QLatin1Char('>');
        static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
        QStringList out;
        for (const QByteArray &line : report(QLatin1String(file)).split('\n')) {
            QString text = QString::fromLatin1(line).trimmed();
            if (!text.startsWith(open) || !text.endsWith(close))
                continue;
            text = text.mid(open.size(), text.size() - open.size() - close.size());
            QString plain;
            qsizetype at = 0;
            for (const QRegularExpressionMatch &m : reference.globalMatch(text)) {
                const char32_t c = m.captured(1).toUInt();
                plain += text.mid(at, m.capturedStart() - at) + QString::fromUcs4(&c, 1);
                at = m.capturedEnd();
            }
            out << plain + text.mid(at);
        }
        return out;
    };
    const QStringList expected = vntest::InPersonOrder().mid(1);
    QStringList byYear = expected;
    byYear.removeOne(QStringLiteral("okami"));
    byYear << QStringLiteral("okami");
    EXPECT_EQ(texts("Titles.xml", QStringLiteral("titles")), expected);
    EXPECT_EQ(texts("Years.xml", QStringLiteral("movies")), byYear);
    EXPECT_EQ(texts("Actors.xml", QStringLiteral("name")), expected);
    EXPECT_EQ(texts("Actors.xml", QStringLiteral("movies")), expected);
    EXPECT_EQ(texts("Directors.xml", QStringLiteral("name")), expected);
    EXPECT_EQ(texts("AllMovies.xml", QStringLiteral("title")), expected);
}

} // namespace
