/*
 * Gives each list editor test a way to drive the form as a user would and to compare what it shows
 * with what the database holds. A test opens the form, works a category page through helpers that
 * find widgets by object name, then compares shown() with stored(), which produce rows in the same
 * text form. A Cat value ties these steps together, as it selects both the widget name suffix and
 * the row in the category list. SetUp swaps the global refreshCombos callback for one that records
 * into the fixture, and TearDown puts the normal one back.
 */
#pragma once
// The lookup list editor inside a real main window over a fresh catalogue, with scripted
// message boxes, a counted hand-back to the record editor and readers that use their own
// connection.
#include "catalog/LookupLists.h"
#include "list_editor/ListEditorAccess.h"
#include "list_editor/frmEditListings.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

// Stays in the global namespace, where googletest's argument-dependent lookup finds it for
// QStringList; failed comparisons then print as {a, b}.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace listtest {

// The order is load-bearing: each value indexes the suffix table in category() and the row of
// lstCategory in show(), so all three must change together.
enum Cat { Editions, Encoding, Format, Genres, Languages, Layers, MovieTypes, Owners, Presentations, Ratings, Sounds, Studios };

// A category page's controls, found by their names.
struct CategoryControls {
    QFrame *fra;
    QLabel *lbl;
    QLineEdit *txt;
    QCheckBox *chkDefault = nullptr;  // looked up apart
    QPushButton *cmdAdd, *cmdEdit, *cmdRemove;
    QTreeWidget *lv;
};

class ListEditorTest : public vntest::MainWindowTest {
protected:
    template <typename T>
    static T *control(frmEditListings *f, const QString &name)
    {
        T *w = f->findChild<T *>(name);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A missing
        // widget is reported by name and null goes back to the caller.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static CategoryControls category(frmEditListings *f, Cat c)
    {
        static const char *const suffixes[] = {"Editions", "Encoding", "Format", "Genres", "Languages", "Layers",
                                               "MovieTypes", "Owners", "Presentations", "Ratings", "Sounds", "Studios"};
        const QString s = QLatin1String(suffixes[c]);
        CategoryControls k;
        k.fra = control<QFrame>(f, QStringLiteral("fra") + s);
        k.lbl = control<QLabel>(f, QStringLiteral("lbl") + s);
        k.txt = control<QLineEdit>(f, QStringLiteral("txt") + s);
        // The Movie Types box has its own spelling ("chkDefaultMovietypes").
        for (QCheckBox *b : f->findChildren<QCheckBox *>())
            if (b->objectName().compare(QStringLiteral("chkDefault") + s, Qt::CaseInsensitive) == 0)
                k.chkDefault = b;
        // The loop ignores case, so "chkDefaultMovieTypes" matches "chkDefaultMovietypes"; the
        // pointer is still null here if no box matched.
        EXPECT_NE(k.chkDefault, nullptr) << s.toStdString();
        k.cmdAdd = control<QPushButton>(f, QStringLiteral("cmdAdd") + s);
        k.lv = control<QTreeWidget>(f, QStringLiteral("lv") + s);
        k.cmdEdit = control<QPushButton>(f, QStringLiteral("cmdEdit") + s);
        k.cmdRemove = control<QPushButton>(f, QStringLiteral("cmdRemove") + s);
        return k;
    }
    static QListWidget *categoryList(frmEditListings *f) { return control<QListWidget>(f, QStringLiteral("lstCategory")); }
    static QComboBox *regionBox(frmEditListings *f) { return control<QComboBox>(f, QStringLiteral("cboRegion")); }
    static QLineEdit *descriptionBox(frmEditListings *f) { return control<QLineEdit>(f, QStringLiteral("txtGenresDescriptions")); }
    static QPushButton *okButton(frmEditListings *f) { return control<QPushButton>(f, QStringLiteral("cmdOK")); }
    static QPushButton *applyButton(frmEditListings *f) { return control<QPushButton>(f, QStringLiteral("cmdApply")); }
    static QPushButton *cancelButton(frmEditListings *f) { return control<QPushButton>(f, QStringLiteral("cmdCancel")); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        handBacks = 0;
        // Reading StudioList inside the callback captures what was already in the database when
        // the editor handed back, so a test can check that saving came first.
        frmEditListings::refreshCombos() = [this] {
            ++handBacks;
            studiosAtHandBack = stored("StudioList");
        };
    }
    void TearDown() override
    {
        // The test's callback captures this, so it must be replaced before the fixture object goes
        // away.
        frmEditListings::refreshCombos() = [] { AddMovieRefreshCombos(); };
        delete recordEditor;
        MainWindowTest::TearDown();
    }

    void addOwner(const QString &name = QStringLiteral("Me"))
    {
        exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('%1', -1)").arg(name));
    }

    // The main window with a logged-in user of that level, then Tools > Defaults.
    frmEditListings *open(qint32 level = kLevelAdmin)
    {
        // Only the first call builds the window and logs in; on later calls in the same test the
        // level argument has no effect.
        if (!win) {
            loadEnglishCaptions();
            openMain();
            logIn(level);
        }
        act("menuToolsDefaults")->trigger();
        return ListEditorForm();
    }
    frmEditListings *reopen()
    {
        // Skips the menu and the login, so a main window should already exist from open().
        ShowListEditor();
        return ListEditorForm();
    }

    // A window standing in for the open record editor.
    void openRecordEditor()
    {
        // Created without a parent, so the fixture owns it and TearDown deletes it. Call this once
        // per test, since the pointer holds a single window.
        recordEditor = new QWidget;
        recordEditor->setObjectName(QStringLiteral("frmAddMovie"));
        MarkFormLoaded(recordEditor, true);
    }

    // Joins the columns of each top-level row with a bar, so cells "PG" and "True" become
    // "PG|True". An empty tree gives an empty list.
    static QStringList rowsOf(QTreeWidget *lv)
    {
        QStringList out;
        for (int i = 0; i < lv->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < lv->columnCount(); ++c)
                cells << lv->topLevelItem(i)->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList shown(frmEditListings *f, Cat c) { return rowsOf(category(f, c).lv); }

    // The list as a second connection reads it, in the window's "entry|detail|flag" form.
    QStringList stored(const char *table)
    {
        const catalog::Outcome<QVector<catalog::LookupEntry>> r = catalog::ReadLookupList(G().CatalogConnectString, QString::fromLatin1(table));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        // These two tables carry a detail column: a default genre "Drama" with detail "Serious"
        // reads "Drama|Serious|True", while a plain owner "Me" reads "Me|False".
        const bool three = QByteArray(table) == "GenreList" || QByteArray(table) == "EncodingCountryList";
        QStringList out;
        for (const catalog::LookupEntry &e : r.value)
            out << e.Value + (three ? QLatin1Char('|') + e.Detail : QString()) + QLatin1Char('|') +
                       (e.IsDefault ? QStringLiteral("True") : QStringLiteral("False"));
        return out;
    }

    // Types the entry (and detail), sets the Default box and clicks Add.
    void add(frmEditListings *f, Cat c, const QString &text, bool isDefault = false, const QString &detail = QString())
    {
        show(f, c);
        const CategoryControls k = category(f, c);
        k.txt->setText(text);
        k.chkDefault->setChecked(isDefault);
        // The description is set even when detail is empty, which clears text left from an earlier
        // entry. For Encoding an empty detail leaves the region as it stands, and for other
        // categories detail is ignored.
        if (c == Genres)
            descriptionBox(f)->setText(detail);
        if (c == Encoding && !detail.isEmpty())
            regionBox(f)->setCurrentIndex(regionBox(f)->findText(detail));
        k.cmdAdd->click();
    }
    // Only the category on show can be used.
    static void show(frmEditListings *f, Cat c) { f->setDefaultItem(categoryList(f)->item(c)->text()); }
    static void select(frmEditListings *f, Cat c, const QString &entry)
    {
        show(f, c);
        QTreeWidget *lv = category(f, c).lv;
        // Matches the whole text of the first column; if several rows match, the first is
        // selected.
        const auto found = lv->findItems(entry, Qt::MatchExactly, 0);
        ASSERT_FALSE(found.isEmpty()) << entry.toStdString();
        lv->setCurrentItem(found.first());
    }
    static void edit(frmEditListings *f, Cat c, const QString &entry)
    {
        select(f, c, entry);
        category(f, c).cmdEdit->click();
    }

    QStringList questions() const { return answers->texts(); }

    int handBacks = 0;
    // Overwritten at each hand-back, so it holds the state at the latest one.
    QStringList studiosAtHandBack;
    // Null unless openRecordEditor() ran, in which case deleting it in TearDown does nothing.
    QWidget *recordEditor = nullptr;
};

} // namespace listtest
