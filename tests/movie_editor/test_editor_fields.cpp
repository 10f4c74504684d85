// The field table against the catalogue: every field with a column stores what its control
// holds into that column, and shows that column's stored value. The columns are named here,
// not taken from the table, so a row pointed at the wrong column fails.
#include "catalog/MovieStore.h"
#include "movie_editor/PeopleList.h"
#include "movie_editor/RecordForm.h"
#include "tests/movie_editor/EditorFixture.h"

#include <QSet>

namespace {

// One field: its control, its column, the value as the control shows it and as the column
// holds it. Every value differs from every other field's and from a new form's.
struct FieldCase {
    const char *control;
    const char *column;
    QString shown;
    QString stored;
};

const QList<FieldCase> &fieldCases()
{
    static const QList<FieldCase> cases{
        {"txtTitle", "Title", QStringLiteral("Field Table \"Ünïcödé\" O'Neil"),
         QStringLiteral("Field Table \"Ünïcödé\" O'Neil")},
        {"txtUPC", "UPC", QStringLiteral("012345678905"), QStringLiteral("012345678905")},
        {"txtYearReleased", "YearReleased", QStringLiteral("1987"), QStringLiteral("1987")},
        {"cboStudio", "Studio", QStringLiteral("Lions' Gate Films"), QStringLiteral("Lions' Gate Films")},
        {"cboGenre", "Genre", QStringLiteral("Gay & Lesbian"), QStringLiteral("Gay & Lesbian")},
        {"cboPresentation", "Presentation", QStringLiteral("Pan & Scan (16:9)"), QStringLiteral("Pan & Scan (16:9)")},
        {"cboMovieType", "MovieType", QStringLiteral("TV Show"), QStringLiteral("TV Show")},
        {"cboFormat", "Format", QStringLiteral("VHS"), QStringLiteral("VHS")},
        {"cboOwner", "Owner", QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
        {"cboRating", "Rating", QStringLiteral("PG-13"), QStringLiteral("PG-13")},
        {"cboLayers", "Layer", QStringLiteral("Dual"), QStringLiteral("Dual")},
        {"cboSides", "Side", QStringLiteral("Double"), QStringLiteral("Double")},
        // A region shows as the first entry of its number.
        {"cboEncoding", "Region", QStringLiteral("2-Albania"), QStringLiteral("2")},
        {"cboSounds", "SoundCert", QStringLiteral("DTS-ES"), QStringLiteral("DTS-ES")},
        {"txtRunningTime", "RunningTime", QStringLiteral("2:05"), QStringLiteral("2:05")},
        {"cboLanguage", "Language", QStringLiteral("Japanese"), QStringLiteral("Japanese")},
        {"cboEdition", "Edition", QStringLiteral("Collectors"), QStringLiteral("Collectors")},
        {"chkColor", "Color", QStringLiteral("1"), QStringLiteral("-1")},
        {"chkSubTitles", "SubTitles", QStringLiteral("0"), QStringLiteral("0")},
        {"chkCloseCaptioning", "CloseCaptioning", QStringLiteral("1"), QStringLiteral("-1")},
        {"cboStatus", "Status", QStringLiteral("Ordered"), QStringLiteral("-1")},
        {"txtPlot", "Plot", QStringLiteral("Plot line one.\nPlot line two."), QStringLiteral("Plot line one.\nPlot line two.")},
        {"txtPurchaseDate", "PurchaseDate", QStringLiteral("2004-02-29"), QStringLiteral("2004-02-29 00:00:00")},
        {"txtPurchasePrice", "PurchasePrice", QStringLiteral("12.50"), QStringLiteral("12.5")},
        {"txtPurchaseCondition", "PurchaseCondition", QStringLiteral("Like new"), QStringLiteral("Like new")},
        {"txtReplacementCost", "ReplacementCost", QStringLiteral("7.25"), QStringLiteral("7.25")},
        {"txtYourRating", "YourRating", QStringLiteral("****"), QStringLiteral("****")},
        {"txtWebsite", "Website", QStringLiteral("https://example.org/a?b=c"), QStringLiteral("https://example.org/a?b=c")},
        // The covers: a picture typed in is stored under the catalogue's own name for it (see
        // coverCase); a stored name is shown as it is.
        {"txtFrontCover", "FrontCoverID", QStringLiteral("/covers/front.png"), QStringLiteral("/covers/front.png")},
        {"txtBackCover", "BackCoverID", QStringLiteral("/covers/back.png"), QStringLiteral("/covers/back.png")},
        {"txtAdditionalInfo", "AdditionalInfo", QStringLiteral("Über 'extra'"), QStringLiteral("Über 'extra'")},
    };
    return cases;
}

// Yes/no columns have two values only: a second round turns each check box to the other
// value of one other box, so that no two boxes hold the same pair of values.
const QList<FieldCase> &secondRoundChecks()
{
    static const QList<FieldCase> cases{
        {"chkColor", "Color", QStringLiteral("0"), QStringLiteral("0")},
        {"chkSubTitles", "SubTitles", QStringLiteral("1"), QStringLiteral("-1")},
        {"chkCloseCaptioning", "CloseCaptioning", QStringLiteral("1"), QStringLiteral("-1")},
    };
    return cases;
}

using platform::MsgAnswer;

editor::PeopleList::Setup peopleSetup(const char *page, bool otherIsChoice)
{
    return {.page = page, .list = "lv", .nameLabel = "lblName", .nameBox = "txtName", .otherLabel = "lblOther", .otherBox = "txtOther", .del = "cmdDelete", .edit = "cmdEdit", .add = "cmdAdd", .nameHeader = QString(), .otherHeader = QString(), .accessibleName = QString(), .otherIsChoice = otherIsChoice};
}

bool isCover(const FieldCase &c)
{
    return QByteArray(c.column).endsWith("CoverID");
}

}  // namespace

class EditorFieldsTest : public EditorTest {
protected:
    // What the control of a field shows, as the table writes it.
    QString shown(const char *control)
    {
        QWidget *w = f->findChild<QWidget *>(QLatin1String(control));
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line->text();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return plain->toPlainText();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        if (auto *check = qobject_cast<QCheckBox *>(w))
            return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        ADD_FAILURE() << "no control " << control;
        return QString();
    }

    // Puts the value into the field's control as the user would.
    void type(const FieldCase &c)
    {
        QWidget *w = f->findChild<QWidget *>(QLatin1String(c.control));
        ASSERT_NE(w, nullptr) << c.control;
        if (QByteArray(c.control) == "txtRunningTime") {
            // Shown only: typed as hours and minutes.
            Line(f, "txtHours")->setText(c.shown.section(QLatin1Char(':'), 0, 0));
            Line(f, "txtMinutes")->setText(c.shown.section(QLatin1Char(':'), 1));
            f->txtMinutes_Validate();
        } else if (isCover(c)) {
            Line(f, c.control)->setText(writeImage(QLatin1String(c.column) + QStringLiteral(".png"), c.column));
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText(c.shown);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->setPlainText(c.shown);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            choose(combo, c.shown);
        } else {
            Check(f, c.control)->setChecked(c.shown == QLatin1String("1"));
        }
    }

    // The column as stored; a cover is stored under the name the catalogue gives it.
    QString expectedStored(const FieldCase &c, qint32 id)
    {
        if (!isCover(c))
            return c.stored;
        const char side = QByteArray(c.column).startsWith("Front") ? 'f' : 'b';
        return path(QStringLiteral("pictures/tid%1_%2.png").arg(id).arg(QLatin1Char(side)));
    }

    // Stores a new movie typed into the form and checks each column against the cases.
    void storeAndCompare(const QList<FieldCase> &cases, const QList<FieldCase> &typed)
    {
        f->ClearForm();
        for (const FieldCase &c : typed)
            type(c);
        f->StoreUpdateMovie();
        const qint32 id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
        ASSERT_GT(id, 0) << answers->texts().join('\n').toStdString();
        for (const FieldCase &c : cases) {
            SCOPED_TRACE(c.control);
            const QVariant v = value(QStringLiteral("SELECT [%1] FROM Vondrel WHERE ID = ?").arg(QLatin1String(c.column)), {id});
            EXPECT_EQ(v.toString(), expectedStored(c, id));
        }
    }

    // Writes the cases' values into the stored movie's columns, loads it and checks each control.
    void loadAndCompare(qint32 id, const QList<FieldCase> &cases)
    {
        for (const FieldCase &c : cases)
            run(QStringLiteral("UPDATE Vondrel SET [%1] = ? WHERE ID = ?").arg(QLatin1String(c.column)), {c.stored, id});
        f->LoadEntriesFromDB(QString(), id);
        ASSERT_TRUE(f->isEditMode());
        for (const FieldCase &c : cases) {
            SCOPED_TRACE(c.control);
            EXPECT_EQ(shown(c.control), c.shown);
        }
    }
};

// The cases name every field of the table that has a column, and no other.
TEST_F(EditorFieldsTest, TheCasesCoverEveryFieldWithAColumn)
{
    QSet<QString> table, cases, values;
    for (const editor::FieldRow &r : editor::FieldTable())
        if (r.columnName)
            table << QLatin1String(r.name) + QLatin1Char('|') + QLatin1String(r.columnName);
    qsizetype notChecks = 0;
    for (const FieldCase &c : fieldCases()) {
        cases << QLatin1String(c.control) + QLatin1Char('|') + QLatin1String(c.column);
        if (!QByteArray(c.control).startsWith("chk")) {
            values << c.shown;
            ++notChecks;
        }
    }
    EXPECT_EQ(cases, table);
    EXPECT_EQ(values.size(), notChecks) << "two fields share a value";
}

TEST_F(EditorFieldsTest, EveryFieldStoresItsControlIntoItsColumn)
{
    open();
    answers->setDefault(MsgAnswer::No);  // names are kept as typed
    storeAndCompare(fieldCases(), fieldCases());
    QList<FieldCase> title{fieldCases().first()};
    storeAndCompare(secondRoundChecks(), title + secondRoundChecks());
    EXPECT_TRUE(answers->texts().filter(QStringLiteral("Error")).isEmpty()) << answers->texts().join('\n').toStdString();
}

TEST_F(EditorFieldsTest, EveryFieldShowsItsStoredColumn)
{
    const qint32 id = storedMovie(catalog::MovieStatus::InLibrary);
    open();
    loadAndCompare(id, fieldCases());
    f->closeForm();
    open();
    loadAndCompare(id, secondRoundChecks());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
}

// The record form alone, on controls without the window or a catalogue: what it shows it
// reads back, cast and crew in order.
TEST(RecordForm, ShowsAMovieInTheControlsAndReadsItBack)
{
    QWidget moviePage, purchasePage;
    const editor::FieldControls fields = editor::BuildFieldPages(&moviePage, &purchasePage);
    editor::PeopleList cast(peopleSetup("cast", false));
    editor::PeopleList crew(peopleSetup("crew", true));
    const auto list = [&](editor::Field field, const QStringList &entries) { fields.combo(field)->addItems(entries); };
    list(editor::Field::Studio, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    list(editor::Field::Language, {QStringLiteral("English"), QStringLiteral("Japanese")});
    list(editor::Field::Encoding, {QStringLiteral("1-Canada"), QStringLiteral("2-Germany")});
    list(editor::Field::Status, {QStringLiteral("Desired"), QStringLiteral("Ordered"), QStringLiteral("Borrowed"),
                                 QStringLiteral("In Library")});

    catalog::MovieRecord m;
    m.Title = QStringLiteral("  Alone  ");   // shown without its outer blanks
    m.Plot = QStringLiteral("  A plot.  ");  // shown as stored, read without them
    m.Studio = QStringLiteral("Beta");
    m.Language = QStringLiteral("Japanese");
    m.Region = 2;
    m.YearReleased = 2001;
    m.RunningTime = QStringLiteral("1:40");
    m.SubTitles = true;
    m.PurchasePrice = 3.5;
    m.PurchaseDate = QDateTime(QDate(2020, 1, 31), QTime(0, 0));
    m.Status = catalog::MovieStatus::Ordered;
    m.Cast = {{QStringLiteral("Ann"), QStringLiteral("Herself")}, {QStringLiteral("Bob"), QString()}};
    m.Crew = {{QStringLiteral("Cy"), QStringLiteral("Director")}};
    QStringList errors;
    const editor::RecordForm form(fields, cast, crew);
    form.show(m, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(fields.line(editor::Field::Hours)->text() + QLatin1Char('|') + fields.line(editor::Field::Minutes)->text(),
              QStringLiteral("1|40"));
    EXPECT_EQ(fields.combo(editor::Field::Status)->currentText(), QStringLiteral("Ordered"));

    const catalog::MovieRecord back = form.read();
    EXPECT_EQ(back.Title, QStringLiteral("Alone"));
    EXPECT_EQ(back.Plot, QStringLiteral("A plot."));
    EXPECT_EQ(back.Studio, m.Studio);
    EXPECT_EQ(back.Language, m.Language);
    EXPECT_EQ(back.Region, m.Region);
    EXPECT_EQ(back.YearReleased, m.YearReleased);
    EXPECT_EQ(back.RunningTime, m.RunningTime);
    EXPECT_EQ(back.SubTitles, true);
    EXPECT_EQ(back.PurchasePrice, m.PurchasePrice);
    EXPECT_EQ(back.PurchaseDate, m.PurchaseDate);
    EXPECT_FALSE(back.Status.has_value());  // the store decides it
    ASSERT_EQ(back.Cast.size(), 2);
    EXPECT_EQ(back.Cast.at(1).Actor, QStringLiteral("Bob"));
    ASSERT_EQ(back.Crew.size(), 1);
    EXPECT_EQ(back.Crew.at(0).Position, QStringLiteral("Director"));

    // A language its list lacks is said, and the box keeps what it showed.
    m.Language = QStringLiteral("Klingon");
    form.show(m, errors);
    EXPECT_EQ(errors, QStringList{QStringLiteral("The language \"Klingon\" is not in its list.")});
    EXPECT_EQ(fields.combo(editor::Field::Language)->currentText(), QStringLiteral("Japanese"));
}
