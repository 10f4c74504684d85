// The eleven reports of a fixture catalogue, byte for byte as the generator wrote them
// before its readers and writers were made faster (golden/reports/, kept from that code and
// put in the order of titles and names since).
#include "tests/report_generator/ReportFixture.h"

#include "bench/CatalogGenerator.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <QFile>

namespace {

using vntest::ReportEnv;

class ReportGolden : public ReportEnv {
protected:
    // Generated movies with cast and crew, and rows the generator never makes: Null and
    // empty keys, keys that differ only in case, a crew row without a position, values that
    // need escaping and characters outside Latin-1.
    void makeFixture()
    {
        QString error;
        ASSERT_TRUE(GenerateCatalog(home(), 40, 11, &error)) << error.toStdString();
        addLookup(QStringLiteral("StudioList"), QStringLiteral("acme"));
        addLookup(QStringLiteral("PeoplePositionList"), QStringLiteral("3D Artist"));
        const qint64 a = addMovie({{"Title", "Alpha & Omega"}, {"YearReleased", 1999}, {"Studio", "acme"},
                                   {"RunningTime", "1:45"}, {"Status", 1}, {"PurchaseDate", "2003-02-01 00:00:00"},
                                   {"Modified", "1899-12-30 14:05:00"},
                                   {"Plot", QString::fromUtf8("bell\x07 \xF0\x9F\x8E\xAC \xC3\xA9t\xC3\xA9 \xE2\x82\xAC")}});
        const qint64 b = addMovie({{"Title", "alpha & omega"}, {"YearReleased", QVariant()}, {"Studio", QVariant()},
                                   {"RunningTime", QVariant()}, {"Status", 0}});
        const qint64 c = addMovie({{"Title", QVariant()}, {"YearReleased", 1999}, {"RunningTime", ""}, {"Status", -2}});
        addCast(a, "Alpha & Omega", "Smith", "The \"Boss\"");
        addCast(a, "Alpha & Omega", "smith", QVariant());
        addCast(b, "alpha & omega", QVariant(), "Nobody");
        addCast(b, "alpha & omega", "", "<Empty>");
        addCast(c, QVariant(), "SMITH", "Ghost");
        addCrew(a, "Alpha & Omega", "Dee", "Director");
        addCrew(a, "Alpha & Omega", "dee", "Director");
        addCrew(a, "Alpha & Omega", "Nia", "3D Artist");
        addCrew(b, "alpha & omega", "Nemo", QVariant());
        addCrew(c, QVariant(), QVariant(), "Writer");
    }
};

TEST_F(ReportGolden, ElevenReportsAreWrittenByteForByteAsBefore)
{
    makeFixture();
    {
        CXMLReport r(AppFolderPath());
        r.WriteXML(false);
    }
    for (const QString &name : CXMLReport::ReportFileNames()) {
        QFile golden(QStringLiteral(VN_SOURCE_DIR "/tests/report_generator/golden/reports/") + name);
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray expected = golden.readAll();
        const QByteArray written = report(name);
        EXPECT_EQ(written.size(), expected.size()) << name.toStdString();
        EXPECT_TRUE(written == expected) << name.toStdString();
    }
}

} // namespace
