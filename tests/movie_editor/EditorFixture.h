/*
 * Drives the movie record form the way a user would and keeps what it sends outwards, so tests can
 * check both. SetUp() prepares the global captions, permission level and scripted answers, open()
 * builds and loads a form, and the fill helpers set control texts and call the form's own
 * handlers. Hooks given to the form append to lists in the fixture or hand back answers a test has
 * set. What reached the catalogue is read back as lines of text, and TearDown() removes the form
 * before the things it was opened over.
 */
#pragma once
// A real record editor over a catalogue made by the builder, with English captions,
// scripted message boxes and its outside calls recorded.
#include "catalog/MovieStore.h"
#include "core/Captions.h"
#include "core/Globals.h"
#include "movie_editor/frmAddMovie.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "tests/catalog/CatalogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

// The editor's controls, found by their objectNames.
template <typename W>
W *Ctl(const QWidget *form, const char *name)
{
    // The search goes down through all nested children and needs both the name and the type to
    // match, so a combo box asked for as a line edit counts as missing. That is recorded as a
    // failure without ending the test, and the caller receives null.
    W *w = form->findChild<W *>(QLatin1String(name));
    if (!w)
        ADD_FAILURE() << "no control " << name;
    return w;
}
inline QLineEdit *Line(const QWidget *form, const char *name) { return Ctl<QLineEdit>(form, name); }
inline QPlainTextEdit *Plain(const QWidget *form, const char *name) { return Ctl<QPlainTextEdit>(form, name); }
inline QComboBox *Combo(const QWidget *form, const char *name) { return Ctl<QComboBox>(form, name); }
inline QPushButton *Button(const QWidget *form, const char *name) { return Ctl<QPushButton>(form, name); }
inline QCheckBox *Check(const QWidget *form, const char *name) { return Ctl<QCheckBox>(form, name); }
inline QLabel *Label(const QWidget *form, const char *name) { return Ctl<QLabel>(form, name); }
inline QTreeWidget *Tree(const QWidget *form, const char *name) { return Ctl<QTreeWidget>(form, name); }
inline QTabWidget *Tabs(const QWidget *form) { return Ctl<QTabWidget>(form, "ts"); }

// A test must call open() before the helpers that type into the form, since they work on f. The
// storing and reading helpers need only the catalogue.
class EditorTest : public CatalogTest {
protected:
    // One call of the form's resetMovieInfo hook. The bold flag and the marker are worked out from
    // the movie's status at the moment of the call, so a later change of status does not alter the
    // entry.
    struct HandBack {
        QString key;
        bool bold;
        QString title;
        QString marker;
    };

    void SetUp() override
    {
        // The base class sets up first and, in TearDown(), is torn down last, so its catalogue is
        // there for the whole life of the form.
        CatalogTest::SetUp();
        LoadLanguageFile(QStringLiteral("menus"), G().MenuCaptions);
        LoadLanguageFile(QStringLiteral("forms"), G().FormCaptions);
        LoadLanguageFile(QStringLiteral("buttons"), G().ButtonCaptions);
        // These are process-wide settings, so they are set anew for each test and not left to
        // whatever the previous test ended with.
        G().PermissionLevel = kLevelUpdateDefaults;
        G().ProgramStatus = peReady;
        answers = std::make_unique<platform::ScriptedAnswerer>();
        files = std::make_unique<platform::ScriptedFileChooser>();
    }

    void TearDown() override
    {
        // The form goes before the scripted answerer and chooser, so both still exist while its
        // destructor runs. Deleting null is fine for a test that never opened a form.
        delete f;
        f = nullptr;
        answers.reset();
        files.reset();
        CatalogTest::TearDown();
    }

    // A loaded editor, shown as a plain window.
    frmAddMovie *open()
    {
        // A second open() replaces the form, so control pointers taken from the earlier one must
        // not be used again. The recorded lists are not emptied and keep growing over both forms.
        delete f;
        f = new frmAddMovie;
        // The hooks are set before Form_Load(), so calls made during loading are recorded too.
        // They capture the fixture, which outlives the form because TearDown() deletes it.
        f->loanDesk = [this](const LoanDeskPreset &p) { presets << p; };
        f->resetMovieInfo = [this](const MovieRef &m) {
            handBacks << HandBack{m.key, catalog::StatusShownBold(m.status), m.title, catalog::StatusMarker(m.status)};
        };
        f->editList = [this](const QString &category) { listEdits << category; };
        f->uploadMovies = [this] {
            calls << QStringLiteral("upload");
            // Read at the time of the call, so a test may change the answer after open().
            return uploadGoesOn;
        };
        // The local and the online lookup return the same lookupAnswer; only the first word of the
        // recorded line tells them apart. Title "Alien" with no UPC is recorded as "local Alien|".
        f->searchLocal = [this](const QString &title, const QString &upc) {
            calls << QStringLiteral("local ") + title + QLatin1Char('|') + upc;
            return lookupAnswer;
        };
        f->retrieveData = [this](const QString &title, const QString &upc) {
            calls << QStringLiteral("online ") + title + QLatin1Char('|') + upc;
            return lookupAnswer;
        };
        // The kind is recorded as its number. The text is put in last, so a percent sign with a
        // digit inside it is not taken for a placeholder.
        f->openMovieSite = [this](MovieSiteQuery &q) { calls << QStringLiteral("site %1 %2").arg(qint32(q.Kind)).arg(q.Text); };
        f->openWebPage = [this](const QString &a) { calls << QStringLiteral("web ") + a; };
        f->Form_Load();
        f->show();
        return f;
    }

    static void choose(QComboBox *c, const QString &text)
    {
        // The match is exact and respects case, and a missing text gives -1. The assertion leaves
        // only this helper, so the calling test goes on with the old selection.
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << c->objectName().toStdString() << ": " << text.toStdString();
        c->setCurrentIndex(i);
    }

    static void select(QTreeWidget *list, int row)
    {
        list->setCurrentItem(list->topLevelItem(row));
        // Whether making an item current also selects it depends on the list's selection mode, so
        // it is selected explicitly. The row must exist, as topLevelItem() gives null beyond the
        // end.
        list->topLevelItem(row)->setSelected(true);
    }

    void addCast(const QString &actor, const QString &character)
    {
        Line(f, "txtActorName")->setText(actor);
        Line(f, "txtCharacterPlayed")->setText(character);
        f->cmdAdd_Click();
    }

    void addCrew(const QString &name, const QString &position)
    {
        Line(f, "txtName")->setText(name);
        // The position has to be an entry of the job list, otherwise choose() reports a failure
        // and the add handler runs with the entry chosen before.
        choose(Combo(f, "cboJobFunction"), position);
        f->cmdAddDirProdWrit_Click();
    }

    // Fills every field of a new movie, 10 cast and 5 crew entries and a front cover.
    void fillEverything(const QString &title, const QString &cover)
    {
        Line(f, "txtTitle")->setText(title);
        Line(f, "txtYearReleased")->setText(QStringLiteral("1999"));
        choose(Combo(f, "cboMovieType"), QStringLiteral("TV Show"));
        choose(Combo(f, "cboStudio"), QStringLiteral("Lions' Gate Films"));
        choose(Combo(f, "cboGenre"), QStringLiteral("Gay & Lesbian"));
        choose(Combo(f, "cboPresentation"), QStringLiteral("Pan & Scan (16:9)"));
        choose(Combo(f, "cboFormat"), QStringLiteral("VHS"));
        choose(Combo(f, "cboOwner"), QStringLiteral("O'Brien"));
        choose(Combo(f, "cboRating"), QStringLiteral("PG-13"));
        choose(Combo(f, "cboLanguage"), QStringLiteral("Japanese"));
        choose(Combo(f, "cboEdition"), QStringLiteral("Collectors"));
        choose(Combo(f, "cboLayers"), QStringLiteral("Dual"));
        choose(Combo(f, "cboSides"), QStringLiteral("Double"));
        // Only the region's number is stored, and loading shows the first entry with that number.
        // This choice therefore comes back as 2-Albania.
        choose(Combo(f, "cboEncoding"), QStringLiteral("2-Germany"));
        choose(Combo(f, "cboSounds"), QStringLiteral("DTS-ES"));
        choose(Combo(f, "cboStatus"), QStringLiteral("Ordered"));
        Line(f, "txtHours")->setText(QStringLiteral("2"));
        Line(f, "txtMinutes")->setText(QStringLiteral("5"));
        // Setting text from code does not take the user out of the box, so the handler is called
        // by hand after both parts are set.
        f->txtMinutes_Validate();
        Check(f, "chkColor")->setChecked(false);
        Check(f, "chkCloseCaptioning")->setChecked(false);
        Check(f, "chkSubTitles")->setChecked(true);
        Line(f, "txtUPC")->setText(QStringLiteral("012345678905"));
        // The line break, quotes and accented letters have to survive the way into the database
        // and back.
        Plain(f, "txtPlot")->setPlainText(QStringLiteral("Line one.\nLine two with 'quotes' and ünïcödé."));
        Line(f, "txtPurchaseDate")->setText(QStringLiteral("2004-02-29"));
        Line(f, "txtPurchasePrice")->setText(QStringLiteral("12.5"));
        Line(f, "txtPurchaseCondition")->setText(QStringLiteral("Like new"));
        // Zero is a real amount here, different from an empty box, which means no value.
        Line(f, "txtReplacementCost")->setText(QStringLiteral("0"));
        Line(f, "txtYourRating")->setText(QStringLiteral("*****"));
        Line(f, "txtWebsite")->setText(QStringLiteral("https://example.org/a?b=c&d='e'"));
        Line(f, "txtFrontCover")->setText(cover);
        Plain(f, "txtAdditionalInfo")->setPlainText(QStringLiteral("Über 'extra'"));
        for (int i = 0; i < 10; ++i) {
            Line(f, "txtActorName")->setText(QStringLiteral("Actor %1 O'Neil Ødegård").arg(i));
            // Entries 0, 3, 6 and 9 have no character name, the other six do, so both kinds pass
            // through the cast list.
            Line(f, "txtCharacterPlayed")->setText(i % 3 ? QStringLiteral("Rôle %1").arg(i) : QString());
            f->cmdAdd_Click();
        }
        // Five different positions, one for each crew entry, so an entry that gets another's
        // position shows up.
        const char *positions[] = {"Director", "Producer", "Writer", "Executive Producer", "Story by"};
        for (int i = 0; i < 5; ++i) {
            Line(f, "txtName")->setText(QStringLiteral("Crew %1 D'Angelo 王").arg(i));
            choose(Combo(f, "cboJobFunction"), QLatin1String(positions[i]));
            f->cmdAddDirProdWrit_Click();
        }
    }

    static QStringList entries(const QTreeWidget *list)
    {
        QStringList out;
        // Entries keep the order of the list. An empty second column still leaves the bar at the
        // end, as in "Bob|".
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
        return out;
    }

    // Every stored row of the movie tables but the change time and the crew's own number.
    QStringList snapshot()
    {
        QStringList out = table(QStringLiteral(
            "SELECT ID, Owner, Title, YearReleased, Genre, Presentation, MovieType, Studio, Format, RunningTime, Plot, "
            "Rating, Language, Color, Edition, Region, Side, Layer, Status, SoundCert, CloseCaptioning, SubTitles, "
            "PurchaseDate, PurchasePrice, ReplacementCost, PurchaseCondition, YourRating, Website, AdditionalInfo, UPC, "
            "FrontCoverID, BackCoverID, Uploaded FROM Vondrel ORDER BY ID"));
        // The fixed orders make two snapshots comparable line by line. The crew is sorted by LID
        // without showing it, so rows written again under new numbers still compare equal if their
        // order is the same.
        out << table(QStringLiteral("SELECT ActorName, CharacterName, Title, ID FROM ActorCharacterList ORDER BY rowid"));
        out << table(QStringLiteral("SELECT Name, Position, Title, TID FROM PeopleList ORDER BY LID"));
        return out;
    }

    // A movie stored straight into the catalogue; returns its ID.
    qint32 storedMovie(std::optional<catalog::MovieStatus> status, const QString &title = QStringLiteral("Stored Movie"))
    {
        catalog::MovieRecord m = fullMovie();
        m.Title = title;
        m.Status = status;
        const auto out = catalog::StoreMovie(mdb(), m);
        EXPECT_TRUE(out.ok()) << out.error.toStdString();
        // A missing status is forced to Null by a direct update, so the row holds Null whatever
        // the store chose for it.
        if (!status)
            run(QStringLiteral("UPDATE Vondrel SET Status = NULL WHERE ID = ?"), {out.value});
        return out.value;
    }

    QString writeImage(const QString &name, const QByteArray &bytes)
    {
        // The bytes need not be a real picture. The file lies in src, apart from the pictures
        // folder where the catalogue keeps covers, and the path returned is what a user would
        // type.
        writeFile(QStringLiteral("src/") + name, bytes);
        return path(QStringLiteral("src/") + name);
    }

    // Owned by the fixture through open() and TearDown(), and null until the first open().
    frmAddMovie *f = nullptr;
    std::unique_ptr<platform::ScriptedAnswerer> answers;
    std::unique_ptr<platform::ScriptedFileChooser> files;
    QVector<LoanDeskPreset> presets;
    QVector<HandBack> handBacks;
    QStringList listEdits;
    QStringList calls;
    MovieData lookupAnswer = MovieData::blank();
    bool uploadGoesOn = true;  // what the upload before an online lookup gives
};
