// Not part of ctest: writes pictures of a details page and of reports as the XML view
// shows them, into $VN_SHOT_DIR (default /tmp).
#include "tests/report_generator/ReportFixture.h"

#include "platform/WebView.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

class ReportShots : public vntest::ReportEnv {};

// Fills a small catalogue, writes the report files from it and from a details document, then loads
// each file into one web view and saves what it shows.
TEST_F(ReportShots, DetailsPageAndReports)
{
    const QString out = qEnvironmentVariable("VN_SHOT_DIR", QStringLiteral("/tmp"));
    createCatalogue();
    addLookup(QStringLiteral("StudioList"), QStringLiteral("Acme"));
    addLookup(QStringLiteral("StudioList"), QStringLiteral("Borealis"));
    // The ampersand and the quotes are characters that XML has to escape, so the pictures show
    // whether they come through intact.
    const QString t1 = QStringLiteral("Tom & Jerry: The \"Lost\" Reel");
    // The three movies give groups of different sizes: 2004 has two and 1999 one, Acme has two and
    // Borealis one. The returned ids tie the cast and crew rows below to their movies.
    const qint64 m1 = addMovie({{"Title", t1}, {"YearReleased", 1999}, {"Studio", "Acme"}, {"RunningTime", "1:45"},
                                {"Genre", "Comedy"}, {"Status", -2}});
    const qint64 m2 = addMovie({{"Title", "Night Harbour"}, {"YearReleased", 2004}, {"Studio", "Borealis"},
                                {"RunningTime", "2:05"}, {"Genre", "Drama"}, {"Status", 1}});
    const qint64 m3 = addMovie({{"Title", "\u00c9t\u00e9 \u00e0 \u0141\u00f3d\u017a"}, {"YearReleased", 2004},
                                {"Studio", "Acme"}, {"RunningTime", "1:32"}, {"Status", 1}});
    // Ann O'Neil plays in two of the movies, so the Actors report has one person with more than
    // one title.
    addCast(m1, t1, "Ann O'Neil", "Mrs. \"Boss\" O'Hara");
    addCast(m1, t1, "Bob Marsh", "Rock & Roll");
    addCast(m2, "Night Harbour", "Ann O'Neil", "Harbour Master");
    addCast(m3, "\u00c9t\u00e9 \u00e0 \u0141\u00f3d\u017a", "Zofia Kr\u00f3l", "Herself");
    addCrew(m1, t1, "Dee Vance", "Director");
    addCrew(m2, "Night Harbour", "Dee Vance", "Director");
    addCrew(m1, t1, "Wanda Reyes", "Writer");
    addCrew(m3, "x", "Piotr Nowak", "Director");

    QImage cover(120, 170, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the whole cover is filled before the text is drawn.
    cover.fill(QColor(40, 70, 120));
    {
        // The block destroys the painter, which ends the painting, before the image is saved.
        QPainter p(&cover);
        p.setPen(Qt::white);
        p.drawText(cover.rect(), Qt::AlignCenter, QStringLiteral("COVER"));
    }
    // QImage::save creates no folders, so the pictures folder has to be in place before the cover
    // is written.
    writeFile(QStringLiteral("pictures/.keep"), "");
    cover.save(path(QStringLiteral("pictures/tid1_f.png")));

    // As the details pane fills it.
    CXMLReport r(AppFolderPath());
    r.document().setTitle(t1);
    r.document().setYearReleased(QStringLiteral("1999"));
    r.document().setRunningTime(QStringLiteral("1:45"));
    r.document().setStudio(QStringLiteral("Acme"));
    r.document().setGenre(QStringLiteral("Comedy"));
    r.document().setPresentation(QStringLiteral("Pan & Scan"));
    r.document().setMovieType(QStringLiteral("Movie"));
    r.document().setMovieFormat(QStringLiteral("DVD"));
    r.document().setEdition(QStringLiteral("Standard"));
    r.document().setLanguage(QStringLiteral("English"));
    r.document().setEncoding(QStringLiteral("1"));
    r.document().setLayers(QStringLiteral("Single"));
    r.document().setSides(QStringLiteral("Single"));
    r.document().setRating(QStringLiteral("PG"));
    r.document().setFrontCoverPic(path(QStringLiteral("pictures/tid1_f.png")));
    // The number pairs an actor with a character: both calls with 1 belong to Ann O'Neil, both
    // with 2 to Bob Marsh.
    r.document().StoreActor(QStringLiteral("Ann O'Neil"), 1);
    r.document().StoreCharacter(QStringLiteral("Mrs. \"Boss\" O'Hara"), 1);
    r.document().StoreActor(QStringLiteral("Bob Marsh"), 2);
    r.document().StoreCharacter(QStringLiteral("Rock & Roll"), 2);
    r.document().StoreDirector(QStringLiteral("Dee Vance"), 1);
    r.document().StoreWriter(QStringLiteral("Wanda Reyes"), 1);
    r.document().StoreMisc(QStringLiteral("Gus Grip"), 1);
    // The address is passed with its ampersand already written as an entity, unlike the plain "&"
    // in the title and in "Pan & Scan".
    r.document().StoreLinks(QStringLiteral("http://shop.example/search?k=Tom &amp; Jerry"), QStringLiteral("Buy It Now"), 0);
    // Both kinds of output are written before the loop below, which reads the finished files.
    r.WriteXML(true);
    r.WriteXML(false);

    platform::WebView v;
    v.resize(640, 840);
    const std::pair<const char *, const char *> shots[] = {
        {"report.xml", "vn_details.png"}, {"Actors.xml", "vn_report_actors.png"}, {"AllMovies.xml", "vn_report_all.png"},
        {"Years.xml", "vn_report_years.png"}};
    // One view serves all four pages, so each picture has the same 640 by 840 size.
    for (const auto &[file, png] : shots) {
        v.navigate(reports(QLatin1String(file)));
        // Checked before the picture is taken, so a page that failed to load is not saved as a
        // good one. The first failure ends the test and leaves the later pictures unwritten.
        ASSERT_TRUE(v.errorText().isEmpty()) << v.errorText().toStdString();
        v.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(v.grab().save(out + QLatin1Char('/') + QLatin1String(png)));
    }
}

} // namespace
