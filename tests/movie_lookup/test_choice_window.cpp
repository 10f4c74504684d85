// The choice window driven offscreen through real widgets.
#include "tests/movie_lookup/LookupFixture.h"

#include "platform/Twips.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace vntest;

namespace {

// A canned answer of three movies is served over loopback, and the tests then drive the real
// choice window that a lookup opens. Each test hands onChoice a callback, which runs inside
// lookup() while the window is up, so texts captured there are compared after lookup() returns.
// CSearch keeps the found movies and the selected row in static state, and the tests check how
// that state stands after an import, a cancel and a nested lookup.
class ChoiceWindowTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        QByteArray xml = "<?xml version=\"1.0\"?>\n<movies>\n";
        for (int m = 1; m <= 3; ++m) {
            // The escaped markup is decoded by XML parsing, so the title itself holds the
            // characters <b>bold</b>. Years run from 1991 to 1993.
            xml += "<movie><title>Movie " + QByteArray::number(m) + " &lt;b&gt;bold&lt;/b&gt;</title><yearreleased>" +
                   QByteArray::number(1990 + m) + "</yearreleased>";
            // The third movie's one cast entry has no name.
            for (int a = 0; a < (m == 3 ? 1 : 5); ++a)
                xml += "<actor character=\"Role " + QByteArray::number(a) + "\">" +
                       (m == 3 ? QByteArray() : "Actor " + QByteArray::number(m) + "." + QByteArray::number(a)) +
                       "</actor>";
            // The one director comes back as a crew entry whose position is the element's name,
            // "director".
            xml += "<director>Dir " + QByteArray::number(m) + "</director></movie>\n";
        }
        xml += "</movies>\n";
        // The file name is the title that lookup() asks for, so the two must stay the same.
        writeAnswer(QStringLiteral("three"), xml);
        startServer(answerArgs());
    }

    MovieData lookup() { return CSearch().RetrieveData(QStringLiteral("three"), QString()); }
};

// The order is title, year, then the first three cast names; the expected lists below depend on
// it.
QStringList labels(const frmSelectMovie &w)
{
    return {w.lblTitle->text(), w.lblYear->text(), w.lblActor[0]->text(), w.lblActor[1]->text(), w.lblActor[2]->text()};
}

// Walks the focus chain past widgets that Tab does not stop at, such as labels. The chain is a
// ring, so the walk ends at `from` itself when there is no other tab stop.
QWidget *nextTabStop(QWidget *from)
{
    QWidget *w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus))
        w = w->nextInFocusChain();
    return w;
}

} // namespace

TEST_F(ChoiceWindowTest, SelectingTheSecondOfThreeAndImporting)
{
    QStringList first, second, third;
    QString tip;
    onChoice([&](frmSelectMovie &w) {
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Select Which Movie to Import"));
        EXPECT_EQ(w.lstMovies->count(), 3);
        EXPECT_EQ(w.lstMovies->currentRow(), 0);
        first = labels(w);
        // End goes from row 0 to row 2 and Up then to row 1, which is why the third movie's texts
        // are read before the second's.
        QTest::keyClick(w.lstMovies, Qt::Key_End);
        third = labels(w);
        QTest::keyClick(w.lstMovies, Qt::Key_Up);
        second = labels(w);
        tip = w.lstMovies->toolTip();
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    const MovieData result = lookup();

    EXPECT_EQ(first, (QStringList{QStringLiteral("Movie 1 <b>bold</b>"), QStringLiteral("1991"), QStringLiteral("Actor 1.0"),
                                  QStringLiteral("Actor 1.1"), QStringLiteral("Actor 1.2")}));
    EXPECT_EQ(second, (QStringList{QStringLiteral("Movie 2 <b>bold</b>"), QStringLiteral("1992"), QStringLiteral("Actor 2.0"),
                                   QStringLiteral("Actor 2.1"), QStringLiteral("Actor 2.2")}));
    // A first cast entry without a name shows no cast.
    EXPECT_EQ(third, (QStringList{QStringLiteral("Movie 3 <b>bold</b>"), QStringLiteral("1993"), QString(), QString(), QString()}));
    EXPECT_EQ(tip, QStringLiteral("Movie 2 <b>bold</b>"));

    EXPECT_EQ(result.theTitle, QStringLiteral("Movie 2 <b>bold</b>"));
    EXPECT_EQ(result.theYearReleased, QStringLiteral("1992"));
    // The window shows three names, but the imported record keeps all five cast entries.
    ASSERT_EQ(result.theActors.size(), 5);
    EXPECT_EQ(result.theActors[4], (PositionBreakdown{QStringLiteral("Actor 2.4"), QStringLiteral("Role 4")}));
    EXPECT_EQ(result.thePeople, (QVector<PositionBreakdown>{{QStringLiteral("Dir 2"), QStringLiteral("director")}}));
    // The selected movie is counted from 0, so the second one is 1.
    EXPECT_EQ(CSearch::SelectedMovie(), 1);
}

TEST_F(ChoiceWindowTest, CancelEscapeAndClosingTheWindowTakeNothing)
{
    // Each way first moves off row 0, so a selection alone is shown not to count as an import.
    const std::function<void(frmSelectMovie &)> ways[] = {
        [](frmSelectMovie &w) {
            w.show();
            w.lstMovies->setCurrentRow(1);
            QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        },
        [](frmSelectMovie &w) {
            w.show();
            w.lstMovies->setCurrentRow(1);
            // Enter imports nothing: no button is the default.
            QTest::keyClick(w.lstMovies, Qt::Key_Return);
            EXPECT_TRUE(w.isVisible());
            QTest::keyClick(w.lstMovies, Qt::Key_Escape);
            EXPECT_FALSE(w.isVisible());
        },
        [](frmSelectMovie &w) {
            w.show();
            w.lstMovies->setCurrentRow(2);
            w.close();
            EXPECT_FALSE(w.isVisible());
        },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        // An earlier lookup's choice never carries over.
        onChoice([](frmSelectMovie &w) {
            w.lstMovies->setCurrentRow(1);
            w.cmdImport->click();
        });
        // A real import comes first, so that a title, row or list left over from it would show in
        // the checks after the cancelled lookup.
        ASSERT_EQ(lookup().theTitle, QStringLiteral("Movie 2 <b>bold</b>"));
        onChoice(ways[i]);
        EXPECT_EQ(lookup(), MovieData::blank());
        EXPECT_EQ(CSearch::SelectedMovie(), -1);
        EXPECT_TRUE(CSearch::FoundMovies().isEmpty());
    }
}

TEST_F(ChoiceWindowTest, LayoutTabOrderAndNames)
{
    onChoice([](frmSelectMovie &w) {
        w.show();
        // A twip is 1/1440 inch: at 96 dots per inch that makes 15 to a pixel, and the window 646
        // by 225 pixels.
        EXPECT_EQ(w.size(), QSize(platform::twipsToPixels(9690, &w), platform::twipsToPixels(3375, &w)));
        EXPECT_EQ(w.minimumSize(), w.maximumSize());
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 9.75);
        EXPECT_EQ(nextTabStop(w.lstMovies), w.cmdImport);
        EXPECT_EQ(nextTabStop(w.cmdImport), w.cmdCancel);
        // Qt makes push buttons in a dialog autoDefault unless told otherwise, and Enter would
        // then press one of them.
        EXPECT_FALSE(w.cmdImport->isDefault() || w.cmdImport->autoDefault());
        EXPECT_FALSE(w.cmdCancel->isDefault() || w.cmdCancel->autoDefault());
        EXPECT_FALSE(w.lstMovies->accessibleName().isEmpty());
        EXPECT_EQ(w.lblTitle->textFormat(), Qt::PlainText);
        EXPECT_EQ(w.cmdImport->text(), QStringLiteral("Import Data"));
        EXPECT_EQ(w.cmdCancel->text(), QStringLiteral("Cancel"));
        // Everything lies inside the window.
        for (QWidget *c : {static_cast<QWidget *>(w.lstMovies), static_cast<QWidget *>(w.cmdImport),
                           static_cast<QWidget *>(w.cmdCancel), static_cast<QWidget *>(w.lblActor[2])})
            EXPECT_TRUE(w.rect().contains(c->geometry())) << c->objectName().toStdString();
        w.cmdCancel->click();
    });
    lookup();
    // The checks above live in the callback; without this count they could be skipped unnoticed if
    // no window opened.
    EXPECT_EQ(choiceWindowsShown, 1);
}

TEST_F(ChoiceWindowTest, ALookupStartedWhileOneRunsGivesNothingAtOnce)
{
    MovieData nested, nestedLocal;
    onChoice([&](frmSelectMovie &w) {
        // The outer lookup is still waiting for its window here. Both nested calls must return
        // blank and leave its three found movies alone, or the import below would have nothing to
        // take.
        nested = CSearch().RetrieveData(QStringLiteral("three"), QString());
        nestedLocal = CSearch(referenceFile()).SearchLocal(QStringLiteral("three"), QString());
        EXPECT_EQ(CSearch::FoundMovies().size(), 3);
        w.cmdImport->click();
    });
    // With the file present, the nested local lookup cannot come back blank merely because the
    // database is missing.
    writeFile(QStringLiteral("lvndb.mdb"), QByteArray());
    EXPECT_EQ(lookup().theTitle, QStringLiteral("Movie 1 <b>bold</b>"));
    EXPECT_EQ(nested, MovieData::blank());
    EXPECT_EQ(nestedLocal, MovieData::blank());
    EXPECT_EQ(choiceWindowsShown, 1);
    // One request and one window in all: the nested lookup stopped before it reached the server.
    EXPECT_EQ(received(QStringLiteral("/prog/retrieve.phtml")).size(), 1);
    EXPECT_FALSE(logText().contains(QStringLiteral("ERROR")));
}
