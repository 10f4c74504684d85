// The report viewer: which file a code shows, regeneration before showing, long reports a
// page at a time and the whole report as one web page.
#include "library_browser/ReportPages.h"
#include "library_browser/frmReportView.h"
#include "catalog/Loans.h"
#include "platform/Application.h"
#include "platform/WebView.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <atomic>

using namespace vntest;

namespace {

TEST(ReportViewCodes, EachCodeNamesItsFile)
{
    const QStringList files{QStringLiteral("AllMovies.xml"), QStringLiteral("Titles.xml"),   QStringLiteral("Years.xml"),
                            QStringLiteral("Actors.xml"),    QStringLiteral("Characters.xml"), QStringLiteral("Directors.xml"),
                            QStringLiteral("Producers.xml"), QStringLiteral("ExecProducers.xml"), QStringLiteral("Writers.xml"),
                            QStringLiteral("Studios.xml"),   QStringLiteral("RunningTimes.xml"), QStringLiteral("AllMovies.xml"),
                            QStringLiteral("AllMovies.xml")};
    for (int code = -1; code <= 11; ++code)
        EXPECT_EQ(ReportFileForCode(code), files.at(code + 1)) << code;
}

// A titles report of n entries, each title padded to `width` characters.
QByteArray titlesReport(int n, int width = 10)
{
    QByteArray doc = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='titles.xsl'?>\r\n"
                     "\r\n<thereport>\r\n";
    for (int i = 0; i < n; ++i)
        doc += "    <titles>" + QByteArray("T") + QByteArray::number(i).rightJustified(width, '0') + " &amp; <b/></titles>\r\n";
    doc += "</thereport>\r\n";
    return doc;
}

class ReportViewTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        loadEnglishCaptions();
        exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (7, 'Heat', 1), "
                            "(8, 'Ocean''s Eleven', 1)"));
        exec(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title, ID) VALUES "
                            "('Al Pacino', 'Vincent', 'Heat', 7), ('Robert De Niro', 'Neil', 'Heat', 7)"));
        openMain();
        logIn(kLevelAddMovie);
        opened.clear();
        frmReportView::setOpener([this](const QString &p) { opened << p; });
    }
    void TearDown() override
    {
        if (frmReportView *v = ReportViewForm()) {
            if (IsFormLoaded(v))
                CloseChildForm(v);
            delete v;
        }
        frmReportView::setOpener({});
        MainWindowTest::TearDown();
    }
    frmReportView *view() { return ReportViewForm(); }
    QString shownText() { return view()->web()->toPlainText(); }
    QString reports(const QString &file) const { return path(QStringLiteral("Reports/") + file); }

    QStringList opened;
};

TEST_F(ReportViewTest, TheMenuShowsEachReportAfterRegenerating)
{
    ASSERT_FALSE(QFileInfo::exists(reports(QStringLiteral("Actors.xml"))));
    win->runCommand(MDIMain::Command::Report, QStringLiteral("menu"), 2);
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(formOpen(QStringLiteral("frmReportView")));
    EXPECT_EQ(view()->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(view()->ViewReport(), 2);
    EXPECT_EQ(view()->web()->currentTarget(), reports(QStringLiteral("Actors.xml")));
    EXPECT_TRUE(shownText().contains(QStringLiteral("Al Pacino"))) << shownText().toStdString();
    EXPECT_EQ(view()->pageCount(), 0);  // small: shown whole
    EXPECT_TRUE(view()->web()->errorText().isEmpty()) << view()->web()->errorText().toStdString();
    for (int code : {0, 8, 10, 11, -1}) {
        ShowReportView(code);
        EXPECT_EQ(view()->ViewReport(), code);
        EXPECT_EQ(view()->web()->currentTarget(), reports(ReportFileForCode(code))) << code;
    }
    EXPECT_TRUE(shownText().contains(QStringLiteral("Ocean's Eleven")));
    EXPECT_EQ(G().ProgramStatus, peReady);
}

TEST_F(ReportViewTest, AReportThatCouldNotBeWrittenShowsBlank)
{
    // Something that is no file stands where the studios report goes.
    ASSERT_TRUE(QDir().mkpath(reports(QStringLiteral("Studios.xml"))));
    ShowReportView(8);
    EXPECT_EQ(view()->web()->currentTarget(), QStringLiteral("about:blank"));
    EXPECT_TRUE(shownText().isEmpty());
    EXPECT_FALSE(view()->findChild<QPushButton *>(QStringLiteral("cmdOpenInBrowser"))->isEnabled());
}

TEST_F(ReportViewTest, ALoanShowsInTheReportOfAllMoviesNextTime)
{
    ShowReportView(10);
    const auto statusOfHeat = [this] {
        QFile f(reports(QStringLiteral("AllMovies.xml")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        const qsizetype heat = all.indexOf("<title>Heat</title>");
        const qsizetype from = all.lastIndexOf("<movies>", heat);
        return all.mid(all.indexOf("<status>", from), 18);
    };
    EXPECT_EQ(statusOfHeat(), QByteArray("<status>1</status>"));
    ASSERT_EQ(catalog::CheckOut(G().CatalogConnectString, {7, QStringLiteral("Heat"), QStringLiteral("Ann"), QString(),
                                                           QDate::currentDate(), QDate::currentDate()}).error,
              QString());
    ShowReportView(10);
    EXPECT_EQ(statusOfHeat(), QByteArray("<status>0</status>"));
}

// A report is there to be read: it opens large, inside the main window's area; and when no
// web browser takes the page it writes, the user learns where that page is.
TEST_F(ReportViewTest, OpensLargeAndNamesThePageNoBrowserOpened)
{
    ShowReportView(0);
    QMdiSubWindow *sub = ChildWindowOf(view());
    ASSERT_NE(sub, nullptr);
    const QSize room = win->mdiArea()->viewport()->size();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(sub->geometry()));
    EXPECT_GE(view()->width(), int(room.width() * kLargeWindowShare) - 1);
    EXPECT_GE(view()->height(), int(room.height() * kLargeWindowShare) - 1);

    frmReportView::setOpener({});
    platform::SetUrlLauncher([](const QUrl &, std::function<void()> failed) { failed(); });
    view()->findChild<QPushButton *>(QStringLiteral("cmdOpenInBrowser"))->click();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.contains(reports(QStringLiteral("Titles.html")))) << answers->asked()[0].text.toStdString();
}

TEST_F(ReportViewTest, ALongReportIsShownAPageAtATimeAndOpensWholeInTheBrowser)
{
    ShowReportView(0);  // the reports and their style sheets are up to date now
    const int n = 2 * ReportPages::kEntriesPerPage + 7;
    // Entries long enough that the file is over the size shown whole.
    const QByteArray doc = titlesReport(n, 4000);
    ASSERT_GT(doc.size(), frmReportView::kWholeReportBytes);
    {
        QFile f(reports(QStringLiteral("Titles.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(doc);
    }
    ShowReportView(0);  // nothing changed in the catalogue: the file stays
    // A page ends at 1 MB too: pages of 262 entries of some 4 KB each.
    const int perPage = static_cast<int>(ReportPages::kBytesPerPage / (4000 + 40)) + 1;
    const int pages = (n + perPage - 1) / perPage;
    ASSERT_EQ(view()->pageCount(), pages);
    EXPECT_EQ(view()->currentPage(), 0);
    EXPECT_TRUE(shownText().contains(QStringLiteral("T%1 & ").arg(0, 4000, 10, QLatin1Char('0'))));
    auto *label = view()->findChild<QLabel *>(QStringLiteral("lblPage"));
    EXPECT_EQ(label->text(), QStringLiteral("of %1 (%2 titles)").arg(pages).arg(QLocale(QLocale::English).toString(n)));
    auto *box = view()->findChild<QSpinBox *>(QStringLiteral("txtPage"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->value(), 1);
    auto *previous = view()->findChild<QPushButton *>(QStringLiteral("cmdPrevious"));
    auto *next = view()->findChild<QPushButton *>(QStringLiteral("cmdNext"));
    EXPECT_FALSE(previous->isEnabled());
    for (int p = 1; p < pages; ++p)
        next->click();
    EXPECT_EQ(view()->currentPage(), pages - 1);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(shownText().contains(QStringLiteral("T%1 & ").arg(n - 1, 4000, 10, QLatin1Char('0'))));
    EXPECT_FALSE(shownText().contains(QStringLiteral("T%1 & ").arg(0, 4000, 10, QLatin1Char('0'))));

    QApplication::processEvents();  // the window as the user sees it
    const QString html = view()->openInBrowser();
    EXPECT_EQ(opened, QStringList{reports(QStringLiteral("Titles.html"))});
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray page = f.readAll();
    EXPECT_EQ(page.count("<body"), 1);
    EXPECT_EQ(page.count("</html>"), 1);
    EXPECT_EQ(page.count("<p class=\"item\">"), n);
}

// An actors report: `loose` movies without an actor, then n actors (names padded to `width`)
// with two movies each.
QByteArray actorsReport(int n, int loose, int width)
{
    QByteArray doc = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='actors.xsl'?>\r\n"
                     "\r\n<thereport>\r\n";
    for (int i = 0; i < loose; ++i)
        doc += "    <movies>Loose " + QByteArray::number(i) + "</movies>\r\n";
    for (int i = 0; i < n; ++i)
        doc += "    <actors>\r\n        <name>A" + QByteArray::number(i).rightJustified(width, '0') +
               "</name>\r\n        <movies>One</movies>\r\n        <movies>Two</movies>\r\n    </actors>\r\n";
    doc += "</thereport>\r\n";
    return doc;
}

TEST_F(ReportViewTest, EveryPageHeadingStatesTheWholeReport)
{
    ShowReportView(2);  // the actors report and its style sheet are up to date now
    const int actors = 1200, loose = 3;
    const QByteArray doc = actorsReport(actors, loose, 2000);
    ASSERT_GT(doc.size(), frmReportView::kWholeReportBytes);
    {
        QFile f(reports(QStringLiteral("Actors.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(doc);
    }
    ShowReportView(2);
    ASSERT_GE(view()->pageCount(), 3);
    // Each figure says what it counts, with thousands separators.
    const QString heading = QStringLiteral("1,200 actors, 2,403 roles");
    auto *next = view()->findChild<QPushButton *>(QStringLiteral("cmdNext"));
    for (int p = 0; p < view()->pageCount(); ++p) {
        EXPECT_TRUE(shownText().contains(heading)) << "page " << p + 1 << ": " << shownText().left(120).toStdString();
        next->click();
    }
    // The page bar counts what the heading counts first, in the same words.
    EXPECT_EQ(view()->findChild<QLabel *>(QStringLiteral("lblPage"))->text(),
              QStringLiteral("of %1 (1,200 actors)").arg(view()->pageCount()));

    // The web page made of all pages states the heading once, at its top.
    QFile f(view()->openInBrowser());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    EXPECT_EQ(page.count(heading), 1);
    EXPECT_EQ(page.count(QStringLiteral("Movies by actor")), 1);
    EXPECT_LT(page.indexOf(heading), page.indexOf(QStringLiteral("A0000")));
    EXPECT_EQ(page.count(QStringLiteral("(no actor given)")), 1);

    // A report small enough to be shown whole counts itself, as before.
    {
        QFile small(reports(QStringLiteral("Actors.xml")));
        ASSERT_TRUE(small.open(QIODevice::WriteOnly | QIODevice::Truncate));
        small.write(actorsReport(4, 1, 5));
    }
    ShowReportView(2);
    EXPECT_EQ(view()->pageCount(), 0);
    EXPECT_TRUE(shownText().contains(QStringLiteral("4 actors, 9 roles"))) << shownText().left(120).toStdString();
}

// A group longer than a page is cut between its movies: every page stays small, every page
// names the group it goes on with and its whole count, and no movie is lost or shown twice.
TEST_F(ReportViewTest, AGroupLongerThanAPageIsCutBetweenItsMovies)
{
    ShowReportView(3);  // the characters report and its style sheet are up to date now
    QByteArray doc = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' "
                     "href='characters.xsl'?>\r\n\r\n<thereport>\r\n    <movies>Loose</movies>\r\n";
    const QList<QPair<QByteArray, int>> groups{{"Himself", 30000}, {"Small", 2}, {"Nurse", 40000}};
    int movies = 1;
    for (const auto &[name, n] : groups) {
        doc += "    <characters>\r\n        <name>" + name + "</name>\r\n";
        for (int i = 0; i < n; ++i)
            doc += "        <movies>" + name + " movie " + QByteArray::number(movies++).rightJustified(6, '0') +
                   "</movies>\r\n";
        doc += "    </characters>\r\n";
    }
    doc += "</thereport>\r\n";
    ASSERT_GT(doc.size(), frmReportView::kWholeReportBytes);
    {
        QFile f(reports(QStringLiteral("Characters.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(doc);
    }
    ShowReportView(3);
    const int pages = view()->pageCount();
    ASSERT_GT(pages, int(doc.size() / ReportPages::kBytesPerPage) - 1);

    ReportPages direct;
    QString error;
    ASSERT_TRUE(direct.open(reports(QStringLiteral("Characters.xml")), &error)) << error.toStdString();
    ASSERT_EQ(direct.pageCount(), pages);
    int next = 1;
    for (int p = 0; p < pages; ++p) {
        EXPECT_LT(direct.pageDocument(p, &error).size(), ReportPages::kBytesPerPage + 1024) << p;
        view()->showPage(p);
        const QString text = shownText();
        // The movies of the page follow on from the page before.
        for (qsizetype at = text.indexOf(QStringLiteral(" movie ")); at >= 0; at = text.indexOf(QStringLiteral(" movie "), at + 1)) {
            EXPECT_EQ(text.mid(at + 7, 6).toInt(), next) << "page " << p + 1;
            next = text.mid(at + 7, 6).toInt() + 1;
        }
        for (const auto &[name, n] : groups) {
            if (!text.contains(QString::fromLatin1(name + " movie ")))
                continue;
            EXPECT_TRUE(text.contains(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), QLocale(QLocale::English).toString(n))))
                << "page " << p + 1 << ": " << text.left(200).toStdString();
        }
    }
    EXPECT_EQ(next, movies);
    EXPECT_TRUE(shownText().contains(QStringLiteral("Nurse movie %1").arg(movies - 1, 6, 10, QLatin1Char('0'))));
}

// A long report its writer has just counted shows its first page once, with the heading's
// figures, while the rest is scanned behind it: it is laid out once, not again afterwards.
TEST_F(ReportViewTest, AFreshlyWrittenLongReportsFirstPageIsLaidOutOnce)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO Vondrel (ID, Title, Status) SELECT 100 + i, printf('T%05d ', i) || "
                        "hex(zeroblob(400)), 1 FROM n"));
    QList<bool> headings;
    QObject *context = new QObject;
    ShowReportView(8);  // the window made; the titles report not yet written
    QObject::connect(view()->web(), &QTextEdit::textChanged, context,
                     [&] { headings << shownText().contains(QStringLiteral("3,002 titles")); });
    ShowReportView(0);
    delete context;
    ASSERT_GT(view()->pageCount(), 1);
    EXPECT_EQ(headings, QList<bool>{true});
    EXPECT_TRUE(shownText().contains(QStringLiteral("T00001 ")));
}

// A titles report long enough to be shown a page at a time: `pages` pages of titles.
int writeLongTitles(const QString &file, int n)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(titlesReport(n, 4000));
    return n;
}

TEST_F(ReportViewTest, EveryPageOfALongReportIsReachedFromTheKeyboardAndByItsNumber)
{
    ShowReportView(0);
    const int n = 600;
    writeLongTitles(reports(QStringLiteral("Titles.xml")), n);
    ShowReportView(0);
    const int pages = view()->pageCount();
    ASSERT_GE(pages, 20);
    const auto showsTitle = [this](int i) { return shownText().contains(QStringLiteral("T%1 & ").arg(i, 4000, 10, QLatin1Char('0'))); };
    auto *first = view()->findChild<QPushButton *>(QStringLiteral("cmdFirst"));
    auto *last = view()->findChild<QPushButton *>(QStringLiteral("cmdLast"));
    auto *box = view()->findChild<QSpinBox *>(QStringLiteral("txtPage"));
    ASSERT_TRUE(first && last && box);
    // The page box is named for screen readers by its label.
    auto *boxLabel = view()->findChild<QLabel *>(QStringLiteral("lblPageNumber"));
    ASSERT_NE(boxLabel, nullptr);
    EXPECT_EQ(boxLabel->buddy(), box);
    EXPECT_EQ(boxLabel->text(), QStringLiteral("Pa&ge"));

    EXPECT_FALSE(first->isEnabled());
    last->click();
    EXPECT_EQ(view()->currentPage(), pages - 1);
    EXPECT_TRUE(showsTitle(n - 1));
    EXPECT_EQ(box->value(), pages);
    EXPECT_FALSE(last->isEnabled());
    first->click();
    EXPECT_EQ(view()->currentPage(), 0);
    EXPECT_TRUE(showsTitle(0));

    // Keys work wherever the focus is in the window, the report's text included.
    win->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), win.get());
    view()->web()->setFocus();
    ASSERT_TRUE(view()->web()->hasFocus());
    struct Key {
        Qt::Key key;
        int page;
    };
    for (const Key &k : {Key{Qt::Key_End, pages - 1}, Key{Qt::Key_Home, 0}, Key{Qt::Key_PageDown, 1}, Key{Qt::Key_PageDown, 2},
                         Key{Qt::Key_PageUp, 1}}) {
        QTest::keyClick(view()->web(), k.key, Qt::ControlModifier);
        EXPECT_EQ(view()->currentPage(), k.page) << k.key;
    }

    // A typed page number is taken on Enter; one past either end goes to that end, and what
    // is no number leaves the page as it is.
    const auto type = [&](const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type(QStringLiteral("12"));
    EXPECT_EQ(view()->currentPage(), 11);
    EXPECT_FALSE(showsTitle(0));
    for (const QString &bad : {QStringLiteral("abc"), QString(), QStringLiteral("-")}) {
        type(bad);
        EXPECT_EQ(view()->currentPage(), 11) << bad.toStdString();
        EXPECT_EQ(box->text(), QStringLiteral("12")) << bad.toStdString();
    }
    type(QStringLiteral("0"));
    EXPECT_EQ(view()->currentPage(), 0);
    EXPECT_EQ(box->value(), 1);
    type(QString::number(pages + 1));
    EXPECT_EQ(view()->currentPage(), pages - 1);
    type(QStringLiteral("3"));
    type(QStringLiteral("99999999999"));
    EXPECT_EQ(view()->currentPage(), pages - 1);
    EXPECT_EQ(box->value(), pages);
    EXPECT_TRUE(showsTitle(n - 1));
    EXPECT_TRUE(answers->asked().empty());
}

// The report of all movies names crew positions as they were typed, whatever its elements
// are called: shown a page at a time (the style sheet) and as one web page.
TEST_F(ReportViewTest, AllItemsLabelsCrewPositionsAsTyped)
{
    exec(QStringLiteral("INSERT INTO PeoplePositionList (Position) VALUES ('Director of Photography'), "
                        "('second unit Director'), ('3D \"Stereo\" & VFX')"));
    exec(QStringLiteral("INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('Sam Story', 'Story by', 'Heat', 7), "
                        "('Cody Co', 'Co-Director', 'Heat', 7), ('Ada Assist', 'Assistant Director', 'Heat', 7), "
                        "('Dan Dee', 'Director', 'Heat', 7), ('Eve Exec', 'Co-Executive Producer', 'Heat', 7), "
                        "('Phil Photo', 'Director of Photography', 'Heat', 7), ('Sue Second', 'second unit Director', 'Heat', 7), "
                        "('Vic Effects', '3D \"Stereo\" & VFX', 'Heat', 7)"));
    ShowReportView(10);
    QFile browser(view()->openInBrowser());
    ASSERT_TRUE(browser.open(QIODevice::ReadOnly));
    QTextDocument page;
    page.setHtml(QString::fromUtf8(browser.readAll()));
    for (const QString &text : {shownText(), page.toPlainText()}) {
        for (const char *line : {"Story by: Sam Story", "Co-Director: Cody Co", "Assistant Director: Ada Assist",
                                 "Director: Dan Dee", "Co-Executive Producer: Eve Exec",
                                 "Director of Photography: Phil Photo", "second unit Director: Sue Second",
                                 "3D 'Stereo' & VFX: Vic Effects"})
            EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n"
                                                            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Storyby"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("CoDirector")));
    }
    // The document keeps its element names.
    QFile f(reports(QStringLiteral("AllMovies.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("<Storyby position=\"Story by\">Sam Story</Storyby>"));
    EXPECT_TRUE(xml.contains("<CoDirector position=\"Co-Director\">Cody Co</CoDirector>"));
}

// The report of all movies as one web page, byte for byte as it was made page by page
// through the style sheet (golden/): the reports' own odd rows and a movie of every kind of
// field, once shown whole and once long enough to be shown a page at a time.
QByteArray allMoviesFixture(int copies)
{
    QFile golden(QStringLiteral(VN_SOURCE_DIR "/tests/report_generator/golden/reports/AllMovies.xml"));
    if (!golden.open(QIODevice::ReadOnly))
        return {};
    const QByteArray doc = golden.readAll();
    const qsizetype first = doc.indexOf("    <movies>");
    const qsizetype end = doc.lastIndexOf("</thereport>");
    QByteArray odd = "    <movies>\r\n        <id>77</id>\r\n        <title>Odd &gt; &amp; &#13;one</title>\r\n"
                     "        <yearreleased></yearreleased>\r\n        <status>-1</status>\r\n        <rating>True</rating>\r\n"
                     "        <plot>False</plot>\r\n        <format>  </format>\r\n        <edition>5</edition>\r\n"
                     "        <actors character=\"\">Nobody</actors>\r\n        <actors character=\"A &amp; B\">Some&#160;One</actors>\r\n"
                     "        <Storyby>Sam Story</Storyby>\r\n        <CoDirector></CoDirector>\r\n"
                     "        <DirectorofPhotography>Phil</DirectorofPhotography>\r\n        <_>Crew &lt;Member&gt;</_>\r\n"
                     "        <SoundMixerby>Mo</SoundMixerby>\r\n    </movies>\r\n";
    odd += "    <movies>\r\n        <title>No uploaded column</title>\r\n        <status>0</status>\r\n"
           "        <actors>Solo</actors>\r\n        <status>1</status>\r\n    </movies>\r\n";
    QByteArray out = doc.left(first);
    for (int i = 0; i < copies; ++i)
        out += doc.mid(first, end - first);
    out += odd + doc.mid(end);
    return out;
}

TEST_F(ReportViewTest, TheWholeCollectionOpensInTheBrowserAsTheStyleSheetMadeIt)
{
    ShowReportView(10);  // the report and its style sheet are up to date now
    // Shown whole it is the golden page; a page at a time it is what the style sheet makes of
    // the whole report in one transformation. A report not quite as the program writes it
    // (here its declaration in other quotes) is read by the general XML reader, alike.
    for (const int copies : {1, 25, -1}) {
        QByteArray doc = allMoviesFixture(std::abs(copies));
        if (copies < 0)
            doc.replace("encoding='ISO-8859-1'", "encoding=\"ISO-8859-1\"");
        ASSERT_FALSE(doc.isEmpty());
        {
            QFile f(reports(QStringLiteral("AllMovies.xml")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(doc);
        }
        ShowReportView(10);  // nothing changed in the catalogue: the file stays
        EXPECT_EQ(view()->pageCount() > 0, copies > 1);
        QFile made(view()->openInBrowser());
        ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << copies;
        const QByteArray page = made.readAll();
        QByteArray expected;
        if (copies < 25) {
            QFile golden(QStringLiteral(VN_SOURCE_DIR "/tests/library_browser/golden/AllMovies.html"));
            ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
            expected = golden.readAll();
        } else {
            QString html, error;
            ASSERT_TRUE(platform::renderXmlFile(reports(QStringLiteral("AllMovies.xml")), &html, &error)) << error.toStdString();
            expected = html.toUtf8();
        }
        EXPECT_EQ(page.size(), expected.size()) << copies;
        EXPECT_TRUE(page == expected) << copies << ": the page is at " << made.fileName().toStdString();
    }
}

// A long report of one of the other ten in the shape its writer gives it: loose movies, then
// groups of one to some thousands of movies (titles: a flat list), with values to escape.
QByteArray groupedFixture(const QString &file)
{
    const QString sheet = file.toLower().replace(QStringLiteral(".xml"), QStringLiteral(".xsl"));
    QByteArray doc = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='" +
                     sheet.toLatin1() + "'?>\r\n\r\n<thereport>\r\n";
    if (file == QStringLiteral("Titles.xml")) {
        for (int i = 0; i < 40000; ++i)
            doc += "    <titles>Title " + QByteArray::number(i) + " &amp; &lt;b&gt; caf\xE9 &#8364;</titles>\r\n";
        return doc + "</thereport>\r\n";
    }
    const bool years = file == QStringLiteral("Years.xml");
    const QByteArray group = file == QStringLiteral("RunningTimes.xml") ? "runningtimes" : QFileInfo(sheet).baseName().toLatin1();
    const QByteArray key = years ? "yearreleased" : "name", item = years ? "    <movies>" : "        <movies>";
    doc += "    <movies>Loose &amp; one</movies>\r\n    <movies></movies>\r\n";
    for (int g = 0; g < 1500; ++g) {
        doc += "    <" + (years ? QByteArray("years") : group) + ">\r\n        <" + key + ">Key " + QByteArray::number(g) +
               " \xE9 &amp;</" + key + ">\r\n";
        for (int i = 0, n = g == 3 ? 2500 : 1 + g % 80; i < n; ++i)
            doc += item + "Movie " + QByteArray::number(g) + "." + QByteArray::number(i) + " &lt;x&gt;</movies>\r\n";
        doc += "    </" + (years ? QByteArray("years") : group) + ">\r\n";
    }
    return doc + "</thereport>\r\n";
}

// The other ten reports open in the browser in one pass, as their sheets make them whole; a
// sheet of the user's own, or a report not as the program writes it, goes through the sheet.
// A case per report, so that they run side by side.
class OtherReportInTheBrowser : public ReportViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(OtherReportInTheBrowser, OpensAsItsSheetMakesIt)
{
    const int code = GetParam();
    const QString file = ReportFileForCode(code);
    ShowReportView(code);  // the report and its style sheet are up to date now
    for (const char *change : {"", "sheet", "report"}) {
        QByteArray doc = groupedFixture(file);
        if (qstrcmp(change, "report") == 0)
            doc.replace("</thereport>", "<!-- a note -->\r\n</thereport>");
        {
            QFile f(reports(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(doc);
        }
        const QString sheet = reports(file.toLower().replace(QStringLiteral(".xml"), QStringLiteral(".xsl")));
        QByteArray own = readFile(QStringLiteral("Reports/") + QFileInfo(sheet).fileName());
        if (qstrcmp(change, "sheet") == 0) {
            QFile f(sheet);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(own).replace("<p class=\"item\">&#160;", "<p class=\"item\">&#160;- "));
        }
        ShowReportView(code);  // nothing changed in the catalogue: the file stays
        ASSERT_GT(view()->pageCount(), 1) << file.toStdString();
        QFile made(view()->openInBrowser());
        ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << file.toStdString() << " " << change;
        const QByteArray page = made.readAll();
        // The whole report through its sheet, with the heading's figures as the pages state them.
        QString html, error;
        const QByteArray whole = readFile(QStringLiteral("Reports/") + file);
        ASSERT_TRUE(platform::renderXmlData(reports(file), &whole, &html, &error)) << error.toStdString();
        const QByteArray expected = html.toUtf8();
        if (qstrcmp(change, "report") == 0) {
            // Page by page: each page ends its own last line, and a group cut between pages
            // is named again on the next; every entry is there once.
            EXPECT_EQ(view()->lastPageWay(), frmReportView::PageWay::PageByPage);
            for (const char *entry : {"Movie ", "Title "})
                EXPECT_EQ(page.count(entry), expected.count(entry)) << file.toStdString() << " " << entry;
            continue;
        }
        // The program's own sheet, and one that only words an item otherwise, in one pass.
        EXPECT_EQ(view()->lastPageWay(), frmReportView::PageWay::OnePass) << change;
        EXPECT_EQ(page.size(), expected.size()) << file.toStdString() << " " << change;
        EXPECT_TRUE(page == expected) << file.toStdString() << " " << change << ": the page is at "
                                      << made.fileName().toStdString();
        if (qstrcmp(change, "sheet") == 0) {
            EXPECT_TRUE(page.contains("&nbsp;- ") || page.contains("\xC2\xA0- ")) << file.toStdString();
            QFile f(sheet);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(own);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachReport, OtherReportInTheBrowser, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int> &report) {
                             return ReportFileForCode(report.param).section(QLatin1Char('.'), 0, 0).toStdString();
                         });

// A long report that is not well-formed (one stray end tag, or its end lost) is not paged
// as if it ended there: it goes to the full parser, which says what is wrong, and no web page
// is written from it.
TEST_F(ReportViewTest, ALongReportThatIsNotWellFormedIsNeitherPagedNorWrittenAsAPage)
{
    ShowReportView(0);
    const QByteArray whole = titlesReport(80000, 30);
    ASSERT_GT(whole.size(), frmReportView::kWholeReportBytes);
    qsizetype third = 0;
    for (int i = 0; i < 3; ++i)
        third = whole.indexOf("\r\n", whole.indexOf("<titles>", third)) + 2;
    const QByteArray damaged[] = {whole.left(third) + "</x>\r\n" + whole.mid(third), whole.left(whole.lastIndexOf("</thereport>"))};
    for (const QByteArray &doc : damaged) {
        {
            QFile f(reports(QStringLiteral("Titles.xml")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(doc);
        }
        QFile::remove(reports(QStringLiteral("Titles.html")));
        answers->clear();
        ShowReportView(0);  // nothing changed in the catalogue: the file stays
        EXPECT_EQ(view()->pageCount(), 0);
        EXPECT_FALSE(view()->findChild<QLabel *>(QStringLiteral("lblPage"))->isVisibleTo(view()));
        EXPECT_FALSE(view()->web()->errorText().isEmpty()) << shownText().left(200).toStdString();
        EXPECT_TRUE(view()->openInBrowser().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("Titles.html"))));
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_TRUE(answers->asked()[0].text.startsWith(QStringLiteral("The report could not be written as a web page.")))
            << answers->asked()[0].text.toStdString();
    }
}

// A long report rewritten by a tool with other line ends, or none, is still the same report:
// its web page holds every entry, as its sheet makes it.
TEST_F(ReportViewTest, AReportWithOtherLineEndsOpensInTheBrowserWithEveryEntry)
{
    for (const QString &file : {QStringLiteral("Actors.xml"), QStringLiteral("Titles.xml")}) {
        const int code = file == QStringLiteral("Titles.xml") ? 0 : 2;
        ShowReportView(code);
        for (const char *ends : {"\r", ""}) {
            const QByteArray doc = groupedFixture(file).replace("\r\n", ends);
            {
                QFile f(reports(file));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(doc);
            }
            ShowReportView(code);  // nothing changed in the catalogue: the file stays
            ASSERT_GT(view()->pageCount(), 1) << file.toStdString();
            QFile made(view()->openInBrowser());
            ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << file.toStdString();
            const QByteArray page = made.readAll();
            QString html, error;
            ASSERT_TRUE(platform::renderXmlData(reports(file), &doc, &html, &error)) << error.toStdString();
            const QByteArray expected = html.toUtf8();
            for (const char *entry : {"Movie ", "Title "})
                EXPECT_EQ(page.count(entry), expected.count(entry)) << file.toStdString() << " " << entry;
            EXPECT_GT(page.count("Movie ") + page.count("Title "), 1000) << file.toStdString();
        }
    }
}

// Writing the whole collection's page shows how far it is in words and can be cancelled: the
// page that was there stays, nothing opens and nothing is reported. A style sheet the user
// changed is used as it is.
TEST_F(ReportViewTest, TheWholeCollectionsPageCanBeCancelledAndAChangedSheetIsUsed)
{
    ShowReportView(10);
    {
        QFile f(reports(QStringLiteral("AllMovies.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(allMoviesFixture(25));
    }
    ShowReportView(10);
    ASSERT_GT(view()->pageCount(), 0);
    {
        QFile before(reports(QStringLiteral("AllMovies.html")));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
        before.write("before");
    }
    frmReportView::setProgressAfter(0);
    auto *bar = view()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    auto *text = view()->findChild<QLabel *>(QStringLiteral("lblProgress"));
    auto *cancel = view()->findChild<QPushButton *>(QStringLiteral("cmdCancelPage"));
    ASSERT_TRUE(bar && text && cancel);
    EXPECT_FALSE(cancel->isVisible());
    QStringList seen;
    const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, view(), [&] {
        seen << text->text();
        if (cancel->isVisible())
            cancel->click();
    });
    EXPECT_TRUE(view()->openInBrowser().isEmpty());
    QObject::disconnect(connection);
    frmReportView::setProgressAfter(500);
    EXPECT_EQ(seen.value(0), QStringLiteral("Writing the web page: 0%"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(bar->isVisible());
    {
        QFile after(reports(QStringLiteral("AllMovies.html")));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("before"));
    }

    // Next time it is written whole; with a sheet of the user's own, through that sheet.
    EXPECT_FALSE(view()->openInBrowser().isEmpty());
    EXPECT_EQ(view()->lastPageWay(), frmReportView::PageWay::OnePass);
    QFile sheet(reports(QStringLiteral("allmovies.xsl")));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    QByteArray own = sheet.readAll();
    sheet.close();
    own.replace("<b>Cast:</b>", "<b>Starring:</b>");
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write(own);
    sheet.close();
    QFile made(view()->openInBrowser());
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray page = made.readAll();
    EXPECT_GT(page.count("<b>Starring:</b>"), 25);
    EXPECT_EQ(page.count("<b>Cast:</b>"), 0);
    EXPECT_EQ(view()->lastPageWay(), frmReportView::PageWay::PageByPage);
}

// Open in Browser is off while it writes the page, and on again after.
TEST_F(ReportViewTest, OpenInBrowserIsOffWhileItWrites)
{
    ShowReportView(10);
    {
        QFile f(reports(QStringLiteral("AllMovies.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(allMoviesFixture(25));
    }
    ShowReportView(10);
    frmReportView::setProgressAfter(0);
    auto *bar = view()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    auto *button = view()->findChild<QPushButton *>(QStringLiteral("cmdOpenInBrowser"));
    ASSERT_TRUE(bar && button);
    EXPECT_TRUE(button->isEnabled());
    QList<bool> enabledWhileWriting;
    const auto connection =
        QObject::connect(bar, &QProgressBar::valueChanged, view(), [&] { enabledWhileWriting << button->isEnabled(); });
    button->click();
    QObject::disconnect(connection);
    frmReportView::setProgressAfter(500);
    ASSERT_FALSE(enabledWhileWriting.isEmpty());
    EXPECT_FALSE(enabledWhileWriting.contains(true));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(opened.size(), 1);
}

// Only the report asked for is written when the catalogue changed; its wait says how far it
// is in words and can be cancelled, and a cancelled report is not shown as if it were up to
// date: the document that was there stays, and it is written when it is next asked for.
TEST_F(ReportViewTest, TheReportAskedForIsWrittenAloneAndItsWaitCanBeCancelled)
{
    ShowReportView(10);
    EXPECT_TRUE(QFileInfo::exists(reports(QStringLiteral("AllMovies.xml"))));
    for (const QString &file : CXMLReport::ReportFileNames())
        EXPECT_EQ(QFileInfo::exists(reports(file)), file == QStringLiteral("AllMovies.xml")) << file.toStdString();
    const QByteArray before = readFile(QStringLiteral("Reports/AllMovies.xml"));
    exec(QStringLiteral("UPDATE Vondrel SET Title = 'Heat Wave' WHERE ID = 7"));

    frmReportView::setProgressAfter(0);
    auto *bar = view()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    auto *text = view()->findChild<QLabel *>(QStringLiteral("lblProgress"));
    auto *cancel = view()->findChild<QPushButton *>(QStringLiteral("cmdCancelPage"));
    ASSERT_TRUE(bar && text && cancel);
    // The writer holds at its first stretch until Cancel was pressed.
    std::atomic<bool> pressed{false};
    CXMLReport::setStretchStartHook([&] {
        QElapsedTimer waited;  // a fault fails the test instead of hanging it
        waited.start();
        while (!pressed.load() && waited.elapsed() < 20000)
            QThread::yieldCurrentThread();
    });
    QStringList seen;
    QString cancelName;
    const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, view(), [&] {
        seen << text->text();
        if (cancel->isVisible() && !pressed) {
            cancelName = cancel->accessibleName();
            cancel->click();
            pressed = true;
        }
    });
    ShowReportView(10);
    QObject::disconnect(connection);
    CXMLReport::setStretchStartHook({});
    frmReportView::setProgressAfter(500);
    EXPECT_EQ(seen.value(0), QStringLiteral("Writing the report of movies: 0%"));
    EXPECT_EQ(cancelName, QStringLiteral("Cancel writing the report"));
    EXPECT_TRUE(pressed.load());
    EXPECT_EQ(shownText(), QStringLiteral("The report was not brought up to date."));
    EXPECT_FALSE(view()->findChild<QPushButton *>(QStringLiteral("cmdOpenInBrowser"))->isEnabled());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(readFile(QStringLiteral("Reports/AllMovies.xml")), before);

    // Closing the window while the report is written stops it too.
    exec(QStringLiteral("UPDATE Vondrel SET Title = 'Heat Wave 2' WHERE ID = 7"));
    pressed = false;
    CXMLReport::setStretchStartHook([&] {
        QElapsedTimer waited;
        waited.start();
        while (!pressed.load() && waited.elapsed() < 20000)
            QThread::yieldCurrentThread();
    });
    frmReportView::setProgressAfter(0);
    const auto closing = QObject::connect(bar, &QProgressBar::valueChanged, view(), [&] {
        if (!pressed) {
            view()->close();
            pressed = true;
        }
    });
    ShowReportView(10);
    QObject::disconnect(closing);
    CXMLReport::setStretchStartHook({});
    frmReportView::setProgressAfter(500);
    EXPECT_TRUE(pressed.load());
    EXPECT_FALSE(readFile(QStringLiteral("Reports/AllMovies.xml")).contains("Heat Wave 2"));

    ShowReportView(10);
    EXPECT_TRUE(shownText().contains(QStringLiteral("Heat Wave 2"))) << shownText().left(200).toStdString();
    EXPECT_FALSE(QFileInfo::exists(reports(QStringLiteral("Titles.xml"))));
}

// A long report's first page shows as soon as it is read, under the busy pointer and
// without the heading, whose figures are the whole report's; the rest is scanned behind it,
// then the first page shows with its heading.
TEST_F(ReportViewTest, ALongReportsFirstPageShowsBeforeTheRestIsScanned)
{
    ShowReportView(0);
    const int n = writeLongTitles(reports(QStringLiteral("Titles.xml")), 2000);
    struct Seen {
        bool scanning, busy, first, heading, last;
    };
    QList<Seen> seen;
    const QString firstTitle = QStringLiteral("T%1 & ").arg(0, 4000, 10, QLatin1Char('0'));
    const QString heading = QStringLiteral("%1 titles").arg(QLocale(QLocale::English).toString(n));
    QObject::connect(view()->web(), &QTextEdit::textChanged, view(), [&] {
        const QString text = shownText();
        if (!text.isEmpty())
            seen << Seen{!view()->allPagesKnown(), QGuiApplication::overrideCursor() != nullptr,
                         text.contains(firstTitle), text.contains(heading), view()->pageCount() > 0};
    });
    ShowReportView(0);
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().scanning);
    EXPECT_TRUE(seen.first().busy);
    EXPECT_TRUE(seen.first().first);
    EXPECT_FALSE(seen.first().heading);
    EXPECT_FALSE(seen.last().scanning);
    EXPECT_TRUE(seen.last().first);
    EXPECT_TRUE(seen.last().heading) << shownText().left(200).toStdString();
    EXPECT_TRUE(view()->allPagesKnown());
    EXPECT_EQ(view()->currentPage(), 0);
    EXPECT_GT(view()->pageCount(), 10);
}

// Waits over a moment show the busy pointer for their whole length, and only then: a report
// is laid out before the pointer goes, and writing the web page says how far it is in words
// that fit.
TEST_F(ReportViewTest, TheBusyPointerCoversTheWholeWaitAndTheProgressIsReadable)
{
    win->resize(1024, 720);  // a small desktop
    QApplication::processEvents();
    ShowReportView(0);
    writeLongTitles(reports(QStringLiteral("Titles.xml")), 600);
    const auto busy = [] { return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor; };
    QList<bool> busyWhileLaidOut;
    QObject::connect(view()->web()->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     view(), [&] { busyWhileLaidOut << busy(); });
    ShowReportView(0);
    ASSERT_GT(view()->pageCount(), 1);
    EXPECT_FALSE(busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(G().ProgramStatus, peReady);
    // Laid out to its end while the pointer showed the wait.
    const QTextBlock lastBlock = view()->web()->document()->lastBlock();
    ASSERT_TRUE(lastBlock.isValid());
    EXPECT_GT(lastBlock.layout()->lineCount(), 0);
    ASSERT_FALSE(busyWhileLaidOut.isEmpty());
    EXPECT_FALSE(busyWhileLaidOut.contains(false));

    // Writing the web page, from its first page on (here at once) shows its progress.
    frmReportView::setProgressAfter(0);
    auto *progressText = view()->findChild<QLabel *>(QStringLiteral("lblProgress"));
    auto *bar = view()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    ASSERT_TRUE(progressText && bar);
    struct Seen {
        bool busy;
        QString text;
        bool fits;
    };
    QList<Seen> seen;
    // Whole, and squeezing nothing else: the page bar keeps its words too.
    const auto whole = [](const QLabel *l) {
        return l->isVisible() && !l->wordWrap() && l->width() >= l->fontMetrics().horizontalAdvance(l->text());
    };
    auto *pageLabel = view()->findChild<QLabel *>(QStringLiteral("lblPage"));
    QObject::connect(bar, &QProgressBar::valueChanged, view(), [&] {
        seen << Seen{busy(), progressText->text(), whole(progressText) && whole(pageLabel)};
    });
    QApplication::processEvents();  // the window as the user sees it
    const QString html = view()->openInBrowser();
    frmReportView::setProgressAfter(500);
    EXPECT_FALSE(html.isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    for (const Seen &s : seen) {
        EXPECT_TRUE(s.busy);
        EXPECT_TRUE(s.fits) << s.text.toStdString();
        EXPECT_TRUE(s.text.startsWith(QStringLiteral("Writing the web page: "))) << s.text.toStdString();
    }
    EXPECT_EQ(seen.last().text, QStringLiteral("Writing the web page: 100%"));
    EXPECT_FALSE(progressText->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class ReportPagesTest : public Env {};

TEST_F(ReportPagesTest, PagesSplitAtEntriesAndRenderThroughTheStyleSheet)
{
    writeFile(QStringLiteral("r.xml"), titlesReport(1201));
    writeFile(QStringLiteral("titles.xsl"),
              "<?xml version='1.0'?><xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:template match='/thereport'><html><body>"
              "<p><xsl:value-of select='count(titles)'/></p><xsl:for-each select='titles'><i><xsl:value-of select='.'/></i>"
              "</xsl:for-each></body></html></xsl:template></xsl:stylesheet>");
    ReportPages pages;
    QString error;
    ASSERT_TRUE(pages.open(path(QStringLiteral("r.xml")), &error)) << error.toStdString();
    EXPECT_TRUE(pages.isCurrent(path(QStringLiteral("r.xml"))));
    EXPECT_EQ(pages.entryCount(), 1201);
    ASSERT_EQ(pages.pageCount(), 3);
    const QByteArray last = pages.pageDocument(2, &error);
    QString html;
    ASSERT_TRUE(platform::renderXmlData(path(QStringLiteral("r.xml")), &last, &html, &error)) << error.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<p>201</p>"))) << html.left(200).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("T0000001200 &amp; ")));
    EXPECT_TRUE(pages.pageDocument(3, &error).isEmpty());

    // Changed since: no longer current. Cut short: refused.
    writeFile(QStringLiteral("r.xml"), titlesReport(3).left(150));
    EXPECT_FALSE(pages.isCurrent(path(QStringLiteral("r.xml"))));
    EXPECT_FALSE(pages.open(path(QStringLiteral("r.xml")), &error));
    // No entries: one empty page.
    writeFile(QStringLiteral("r.xml"), titlesReport(0));
    ASSERT_TRUE(pages.open(path(QStringLiteral("r.xml")), &error));
    EXPECT_EQ(pages.pageCount(), 1);
    EXPECT_EQ(pages.entryCount(), 0);
    const QByteArray empty = pages.pageDocument(0, &error);
    ASSERT_TRUE(platform::renderXmlData(path(QStringLiteral("r.xml")), &empty, &html, &error)) << error.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<p>0</p>")));
}

// Another program rewrites the report in place while it is scanned, or after: no page is
// made from where the entries of the file as it was are (here two entries become one and a
// comment of the same length, so the report holds one entry fewer).
TEST_F(ReportPagesTest, AReportRewrittenWhileOrAfterItIsScannedGivesNoPage)
{
    const QString file = path(QStringLiteral("r.xml"));
    const QByteArray doc = titlesReport(40000);  // more than one piece
    const QByteArray entry = "<titles>T0000000002 &amp; <b/></titles>";
    const qsizetype at = doc.indexOf(entry);
    const auto rewrite = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime was = f.fileTime(QFileDevice::FileModificationTime);
        ASSERT_TRUE(f.seek(at));
        f.write("<!--" + QByteArray(entry.size() - 7, 'x') + "-->");
        // Written out first: a write flushed later would set the time again, to one the
        // file's clock may not tell from the first.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(was.addSecs(2), QFileDevice::FileModificationTime));
    };
    ReportPages pages;
    QString error;
    writeFile(QStringLiteral("r.xml"), doc);
    bool rewritten = false;
    const auto progress = [&](qint64, qint64) {
        if (!std::exchange(rewritten, true))
            rewrite();
    };
    EXPECT_FALSE(pages.open(file, &error, progress)) << pages.entryCount() << " entries";
    EXPECT_TRUE(rewritten);
    EXPECT_TRUE(error.contains(QStringLiteral("changed"))) << error.toStdString();

    writeFile(QStringLiteral("r.xml"), doc);
    ASSERT_TRUE(pages.open(file, &error)) << error.toStdString();
    ASSERT_EQ(pages.entryCount(), 40000);
    rewrite();
    error.clear();
    EXPECT_TRUE(pages.pageDocument(0, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("changed"))) << error.toStdString();
}

// The file is read in pieces of a megabyte: a name, an end tag or a skipped comment cut
// by a piece's end counts as it would whole, and names that only begin like "movies" are
// not movies.
TEST_F(ReportPagesTest, TagsCutAtTheEndOfAReadCountAsWhole)
{
    constexpr qsizetype kPiece = 1024 * 1024;
    const QByteArray head = "<?xml version='1.0'?>\r\n<thereport>\r\n";
    const QList<QByteArray> cut = {
        "<movies>Cut</movies>",                // in the entry's name
        "<group><movies>In</movies></group>",  // a movie below a group
        "<movies a='x/y>'>Cut end</movies>",   // a quoted value with / and >
        "<!-- a - note -->",                   // a skipped comment
        "<moviesX>Not</moviesX>",              // longer than "movies"
        "<movie>Not</movie>",                  // shorter
    };
    for (const QByteArray &tag : cut) {
        for (int at = 1; at < tag.size(); at += 3) {
            QByteArray doc = head;
            // Padding entries, then the tag placed so that a piece ends `at` bytes into it.
            while (doc.size() < kPiece - 200)
                doc += "<g>" + QByteArray(90, 'p') + "</g>\r\n";
            doc += QByteArray(kPiece - at - doc.size(), ' ');
            ASSERT_EQ(doc.size() + at, kPiece);
            const qint64 padding = doc.count("<g>");
            doc += tag + "\r\n<movies>Last</movies>\r\n</thereport>\r\n";
            writeFile(QStringLiteral("cut.xml"), doc);
            ReportPages pages;
            QString error;
            ASSERT_TRUE(pages.open(path(QStringLiteral("cut.xml")), &error)) << error.toStdString();
            const bool declaration = tag.startsWith("<!");
            const bool movie = tag.startsWith("<movies") && !tag.startsWith("<moviesX");
            const bool nested = tag.startsWith("<group>");
            SCOPED_TRACE(tag.toStdString() + " cut at " + std::to_string(at));
            EXPECT_EQ(pages.entryCount(), padding + (declaration ? 1 : 2));
            EXPECT_EQ(pages.movieCount(), 1 + (movie || nested ? 1 : 0));
            EXPECT_EQ(pages.groupCount(), padding + (movie || declaration ? 0 : 1));
            // The last page ends at the root's end tag.
            const QByteArray last = pages.pageDocument(pages.pageCount() - 1, &error);
            EXPECT_TRUE(last.endsWith("<movies>Last</movies>\r\n\n</thereport>\n")) << last.right(60).toStdString();
        }
    }
}

// Only a report that reads whole and well-formed is paged; anything else is refused with a
// message (the viewer then hands the file to the full parser), never shown with entries the
// file does not hold. Line ends play no part.
TEST_F(ReportPagesTest, AReportThatIsNotWellFormedIsRefused)
{
    const QByteArray head = "<?xml version='1.0'?>\r\n<?xml-stylesheet type='text/xsl' href='actors.xsl'?>\r\n<thereport>\r\n";
    QByteArray body;
    for (int i = 0; i < 900; ++i)
        body += "  <actors>\r\n    <name>A" + QByteArray::number(i) + "</name>\r\n    <movies>M &amp; " + QByteArray::number(i) +
                "</movies>\r\n  </actors>\r\n";
    const QByteArray end = "</thereport>\r\n";
    const QByteArray whole = head + body + end;
    const qsizetype third = body.indexOf("  <actors>", body.indexOf("  <actors>", body.indexOf("  <actors>") + 1) + 1);
    QByteArray lostStart = whole;
    lostStart.remove(lostStart.indexOf("  <actors>\r\n", head.size() + third), 12);
    struct Case {
        const char *what;
        QByteArray doc;
    };
    const Case refused[] = {
        {"a stray end tag", head + body.left(third) + "</x>\r\n" + body.mid(third) + end},
        {"a start tag's line lost", lostStart},
        {"an end tag of another name", QByteArray(whole).replace("</name>\r\n    <movies>M &amp; 5<", "</nam>\r\n    <movies>M &amp; 5<")},
        {"an end tag with more than its name", QByteArray(whole).replace("</actors>", "</actors x='1'>")},
        {"a second declaration and root after the end", whole + head + body + end},
        {"a second root", whole + "<thereport></thereport>\r\n"},
        {"text after the end", whole + "junk\r\n"},
        {"text before the root", "<?xml version='1.0'?>\r\njunk<thereport>\r\n" + body + end},
        {"a declaration after the start", "\r\n" + whole},
        {"a declaration inside", head + body.left(third) + "<?xml version='1.0'?>\r\n" + body.mid(third) + end},
        {"a document type", "<?xml version='1.0'?>\r\n<!DOCTYPE thereport>\r\n<thereport>\r\n" + body + end},
        {"a CDATA section", head + "<titles><![CDATA[x]]></titles>\r\n" + body + end},
        {"a comment with -- in it", head + "<!-- a -- b -->\r\n" + body + end},
        {"cut in a comment", head + body + "<!-- note"},
        {"cut in the root's end tag", head + body + "</there"},
        {"without the root's end", head + body},
        {"a root written as one tag", "<?xml version='1.0'?>\r\n<thereport/>\r\n"},
        {"a tag without a name", head + "< actors>\r\n" + body + end},
        // After the end, where no page's parse reaches: a control character the full parser refuses.
        {"a comment after the end", whole + "<!-- \x01 -->\r\n"},
        {"an instruction after the end", whole + "<?done \x01?>\r\n"},
        // More than the full parser reads: the names held while scanning would grow with them.
        {"elements nested 300 deep", head + "<actors>" + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300) +
                                         "</actors>\r\n" + body + end},
        {"a name of 60000 characters", head + "<actors><" + QByteArray(60000, 'n') + "/></actors>\r\n" + body + end},
    };
    ReportPages pages;
    QString error;
    for (const Case &c : refused) {
        writeFile(QStringLiteral("r.xml"), c.doc);
        error.clear();
        EXPECT_FALSE(pages.open(path(QStringLiteral("r.xml")), &error)) << c.what << ": " << pages.entryCount() << " entries";
        EXPECT_TRUE(error.contains(QStringLiteral("r.xml"))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(pages.pageCount(), 0) << c.what;
    }

    const Case read[] = {
        {"line ends as written", whole},
        {"line ends of a carriage return only", QByteArray(whole).replace("\r\n", "\r")},
        {"no line ends", QByteArray(whole).replace("\r\n", "")},
        {"a comment before the entries, blanks after the end", head + "<!-- made -->" + body + end + "\r\n \t"},
    };
    for (const Case &c : read) {
        writeFile(QStringLiteral("r.xml"), c.doc);
        ASSERT_TRUE(pages.open(path(QStringLiteral("r.xml")), &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(pages.entryCount(), 900) << c.what;
        EXPECT_EQ(pages.groupCount(), 900) << c.what;
        EXPECT_EQ(pages.movieCount(), 900) << c.what;
        ASSERT_EQ(pages.pageCount(), 2) << c.what;
        EXPECT_TRUE(pages.pageDocument(1, &error).contains("<name>A899</name>")) << c.what;
    }
}

} // namespace
