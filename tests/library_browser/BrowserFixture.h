#pragma once
// The library browser inside a real main window over a small catalogue, with a fixed clock
// for node keys and the popup recorded instead of shown.
#include "catalog/MovieStore.h"
#include "library_browser/frmViewListing.h"
#include "platform/WebView.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QFile>
#include <QTreeView>

namespace vntest {

class BrowserTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("INSERT INTO FormatList (Format, UseDefault) VALUES ('Laser', 0), ('Blu-ray', 0)"));
        exec(QStringLiteral("INSERT OR IGNORE INTO StudioList (StudioName, UseDefault) VALUES ('Alpha', 0), ('Beta', 0), "
                            "('Lions'' Gate Films', 0)"));
        exec(QStringLiteral("INSERT OR IGNORE INTO PeoplePositionList (Position, UseDefault) VALUES ('Teleplay by', 0)"));
        openMain();
        logIn(kLevelAddMovies);
    }
    void TearDown() override
    {
        // A window that never became a child of this main window would outlive it.
        delete KnownForm(QStringLiteral("frmViewListing"));
        MainWindowTest::TearDown();
    }

    static QVariant null() { return QVariant(QMetaType(QMetaType::QString)); }

    void addMovie(qint32 id, const QVariant &title, const QVariant &format = QStringLiteral("DVD"),
                  const QVariant &status = 1)
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("fixture"));
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("INSERT INTO Vondrel (ID, Title, Format, Status) VALUES (?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(title);
        q.addBindValue(format);
        q.addBindValue(status);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    qint32 store(const catalog::MovieRecord &m)
    {
        const catalog::Outcome<qint32> r = catalog::StoreMovie(G().CatalogConnectString, m);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.value;
    }

    // The browser, its key clock fixed at 13:05:20.6 (second 47121 of the day), loaded.
    frmViewListing *openBrowser()
    {
        frmViewListing *f = ViewListingForm();
        f->model()->setClock([] { return QTime(13, 5, 20, 600); });
        f->popupMenu = [this](QMenu *, const QPoint &) { ++popups; };
        ShowViewListing();
        return f;
    }

    MovieTreeModel *model() const { return ViewListingForm()->model(); }

    // The texts of the children of a node (the top level for an invalid index).
    QStringList texts(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList out;
        for (int r = 0; r < model()->rowCount(parent); ++r)
            out << model()->text(model()->index(r, 0, parent));
        return out;
    }
    QModelIndex movie(qint32 id) const { return model()->indexOfMovie(id); }

    // Selects the node and runs the tree's click on it.
    void click(const QModelIndex &node)
    {
        ViewListingForm()->tree()->setCurrentIndex(node);
        ViewListingForm()->tv_Click();
    }
    void rightClick(const QModelIndex &node)
    {
        ViewListingForm()->tree()->setCurrentIndex(node);
        ViewListingForm()->tv_MouseUp(Qt::RightButton, QPoint(10, 10));
    }

    QString report() const { return QString::fromLatin1(readFile(QStringLiteral("Reports/report.xml"))); }
    QString pane() const { return ViewListingForm()->pane()->toPlainText(); }

    int popups = 0;
};

} // namespace vntest
