#pragma once
// The library browser: the collection as a tree grouped by format (left) and the details
// pane that shows the chosen movie as a formatted page (right). A click on a movie node
// loads its cast, crew and column nodes and fills the pane; a right click offers the main
// window's movie popup. One instance for the whole run: its members keep their values while
// the window is closed.
#include "core/Globals.h"
#include "library_browser/BrowserAccess.h"
#include "library_browser/MovieTreeModel.h"
#include "platform/EventPump.h"
#include "widgets/WindowRoutines.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QTreeView;
namespace platform {
class WebView;
}

class frmViewListing : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString theConnection READ theConnection WRITE setTheConnection)
public:
    explicit frmViewListing(QWidget *parent = nullptr);
    ~frmViewListing() override;

    // The catalogue file the tree shows; setting it rebuilds the tree from that file.
    QString theConnection() const { return m_connection; }
    void setTheConnection(const QString &connection);
    // The movies to list (a search's result, or every movie); setting it rebuilds the tree.
    // `stop`: see SetViewListingConditions.
    const catalog::MovieQuery &theConditions() const { return m_conditions; }
    void setTheConditions(const catalog::MovieQuery &conditions, const SearchStop &stop = {});
    // Rebuilds the whole tree.
    void Reload();
    // Refreshes the movie's node after its record changed: its status (the tag's marker and
    // bold flag), text when the movie's title is not empty, detail nodes and the details pane.
    // A key of a node below a movie node names that movie node. Any failure rebuilds the
    // whole tree.
    void ResetMovieInfo(const MovieRef &movie);
    // Takes a deleted movie's node out without rebuilding the tree (the key may be a detail
    // node's); an unknown key rebuilds the tree.
    void RemoveMovie(const QString &Key);
    // The movie's status changed elsewhere: its node's marker and bold follow, and so do its
    // details below it once they are loaded (the tree of the catalogue only).
    void MarkMovieStatus(qint32 id, std::optional<catalog::MovieStatus> status);
    // True while the tree lists what a search picked rather than every movie.
    bool showsSearchResult() const;
    // The movie node last chosen by a right click, and the ID last read from a tag.
    QString Title() const { return m_title; }
    qint32 ID() const { return m_id; }

    // Load: captions, minimum size, help, the tree from the catalogue, the empty pane, shown.
    void Form_Load();
    // The same, the tree built once from the given query (the search opening the window).
    void Form_Load(const catalog::MovieQuery &conditions, const SearchStop &stop = {});

    // The tree's events, on the selected node.
    void tv_Click();
    void tv_MouseUp(Qt::MouseButton button, const QPoint &globalPos);

    QTreeView *tree() const { return tv; }
    platform::WebView *pane() const { return html; }
    MovieTreeModel *model() const { return m_model; }
    QString lastShownTitle() const { return m_lastShownTitle; }
    // How the popup is shown (tests record it instead).
    std::function<void(QMenu *, const QPoint &)> popupMenu;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void LoadMovieList();
    // The caption, naming a search result and how many movies it holds.
    void showListTitle(bool read);  // read: the list was read as asked
    // Empties the details pane.
    void blankPane();
    // Adds the movie's detail nodes; the record read, for the pane to reuse.
    std::optional<catalog::MovieRecord> LoadMovieDetails(const QModelIndex &movie);
    // Shows the movie in the details pane; unless forced, not again when it shows it already.
    // The error is the catalogue's; a page that cannot be written is said in the pane.
    catalog::Outcome<void> ShowMovieReport(const QModelIndex &movie, bool force = false,
                                           const std::optional<catalog::MovieRecord> &known = std::nullopt);

    QTreeView *tv = nullptr;
    platform::WebView *html = nullptr;
    MovieTreeModel *m_model = nullptr;

    QString m_connection;
    catalog::MovieQuery m_conditions;
    SearchStop m_stop;  // of the conditions, until their read begins
    QString m_title;
    qint32 m_id = 0;
    QString m_lastShownTitle;
    qint32 m_lastShownId = 0;
    QString m_lastShownConnection;  // the file the shown movie came from

    bool m_loading = false;         // a rebuild runs
    bool m_rebuildPending = false;  // another was asked for meanwhile
    platform::EventPump m_pump;
};

// The one browser window, created on first use; not loaded by this call.
frmViewListing *ViewListingForm();
