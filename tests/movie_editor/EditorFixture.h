#pragma once
// A real record editor over a catalogue made by the builder, with English captions,
// scripted message boxes and its outside calls recorded.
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

class EditorTest : public CatalogTest {
protected:
    struct HandBack {
        QString key;
        bool bold;
        QString title;
        QString marker;
    };

    void SetUp() override
    {
        CatalogTest::SetUp();
        LoadLanguageFile(QStringLiteral("menus"), G().MenuCaptions);
        LoadLanguageFile(QStringLiteral("forms"), G().FormCaptions);
        LoadLanguageFile(QStringLiteral("buttons"), G().ButtonCaptions);
        G().PermissionLevel = kLevelUpdateDefaults;
        G().ProgramStatus = peReady;
        answers = std::make_unique<platform::ScriptedAnswerer>();
        files = std::make_unique<platform::ScriptedFileChooser>();
    }

    void TearDown() override
    {
        delete f;
        f = nullptr;
        answers.reset();
        files.reset();
        CatalogTest::TearDown();
    }

    // A loaded editor, shown as a plain window.
    frmAddMovie *open()
    {
        delete f;
        f = new frmAddMovie;
        f->loanDesk = [this](const LoanDeskPreset &p) { presets << p; };
        f->resetMovieInfo = [this](const MovieRef &m) {
            handBacks << HandBack{m.key, catalog::StatusShownBold(m.status), m.title, catalog::StatusMarker(m.status)};
        };
        f->editList = [this](const QString &category) { listEdits << category; };
        f->uploadMovies = [this] {
            calls << QStringLiteral("upload");
            return uploadGoesOn;
        };
        f->searchLocal = [this](const QString &title, const QString &upc) {
            calls << QStringLiteral("local ") + title + QLatin1Char('|') + upc;
            return lookupAnswer;
        };
        f->retrieveData = [this](const QString &title, const QString &upc) {
            calls << QStringLiteral("online ") + title + QLatin1Char('|') + upc;
            return lookupAnswer;
        };
        f->openMovieSite = [this](MovieSiteQuery &q) { calls << QStringLiteral("site %1 %2").arg(q.Kind).arg(q.Text); };
        f->openWebPage = [this](const QString &a) { calls << QStringLiteral("web ") + a; };
        f->Form_Load();
        f->show();
        return f;
    }

    static void choose(QComboBox *c, const QString &text)
    {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << c->objectName().toStdString() << ": " << text.toStdString();
        c->setCurrentIndex(i);
    }

    static void select(QTreeWidget *list, int row)
    {
        list->setCurrentItem(list->topLevelItem(row));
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
        choose(Combo(f, "cboJobFunction"), position);
        f->cmdAddDirProdWrit_Click();
    }

    static QStringList entries(const QTreeWidget *list)
    {
        QStringList out;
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
        if (!status)
            run(QStringLiteral("UPDATE Vondrel SET Status = NULL WHERE ID = ?"), {out.value});
        return out.value;
    }

    QString writeImage(const QString &name, const QByteArray &bytes)
    {
        writeFile(QStringLiteral("src/") + name, bytes);
        return path(QStringLiteral("src/") + name);
    }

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
