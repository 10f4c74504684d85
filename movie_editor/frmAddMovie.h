#pragma once
// The movie record editor: the one window that enters and changes movies, with four pages
// (the movie, its cast, its crew, purchase data and covers), the lookup lists, the field
// rules, the rating guess, covers and the movie data lookups. One instance for the whole
// run; its public members keep their values across closing and reopening.
// The fields and their pages come from the field table (EditorFields), cast and crew are
// each a PeopleList. The window's own code: frmAddMovie.cpp (building, captions, field
// rules, keyboard, close), EditorLists.cpp (the lookup lists) and EditorRecord.cpp (load,
// covers, lookups); RecordForm shows a movie in the controls and reads it back, RecordStore
// stores it.
#include "catalog/MovieRecord.h"
#include "core/Globals.h"
#include "core/WebLinks.h"
#include "library_browser/BrowserAccess.h"
#include "movie_editor/AddMovieAccess.h"
#include "movie_editor/EditorControls.h"
#include "movie_editor/EditorFields.h"
#include "movie_lookup/MovieData.h"
#include "widgets/WindowRoutines.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace editor {
class PeopleList;
class RecordStore;
}

class frmAddMovie : public QWidget {
    Q_OBJECT
    friend class editor::RecordStore;  // the store reads and sets the loaded movie's state
public:
    explicit frmAddMovie(QWidget *parent = nullptr);
    ~frmAddMovie() override;

    // --- what other windows use --------------------------------------------------------
    QString Key;                       // the movie's node in the library tree
    bool ReloadTreeViewOnExit = false;  // closing hands the node back to the browser
    // Loads the movie of that ID for editing (the title names it in messages only).
    void LoadEntriesFromDB(const QString &Title, qint32 ID);
    // Loads that movie of the library tree for editing; closing hands its node back.
    void OpenOnMovie(const MovieRef &movie);
    // Refills the lookup lists. With keepChoices each list keeps its current entry while the
    // list still holds it (the list editor's hand-back); otherwise each shows its default.
    void RefreshCombos(bool keepChoices = false);

    // The window's load: runs on every opening.
    void Form_Load();
    // Sizes the window to show its pages inside the main window's client area, never larger.
    void fitIntoClientArea();

    // --- seams to the outside; tests replace them ----------------------------------------
    std::function<MovieData(const QString &title, const QString &upc)> searchLocal;
    std::function<MovieData(const QString &title, const QString &upc)> retrieveData;
    std::function<bool()> uploadMovies;  // false: the online lookup goes no further
    std::function<void(MovieSiteQuery &)> openMovieSite;
    std::function<void(const QString &)> openWebPage;
    std::function<void(const LoanDeskPreset &)> loanDesk;
    std::function<void(const MovieRef &movie)> resetMovieInfo;
    std::function<void(const QString &category)> editList;  // shows the list editor on that category

    // --- the editor's routines (driven by its events; public for tests) -------------------
    void StoreUpdateMovie();
    void cmdStore_Press();  // the Store button: the check of the box still being typed in, then the store
    void InitForm();
    void ClearForm();
    void SetFieldLengths();
    void FillComboBox(QComboBox *combo, const QString &table, const QString &keep = QString());
    void SelectComboItem(QComboBox *combo, const QString &text);
    // Chooses the value in the list, adding it to the list when it lacks it; returns why it
    // was not taken (empty when it was).
    QString AddIfNotExist(QComboBox *combo, const QString &value, const QString &table);
    void AI_Rating();
    void SetFormResults();
    void ResetJobs();
    void RefreshJobs();

    void cmdAdd_Click();
    void cmdAddDirProdWrit_Click();
    void cmdEdit_Click();
    void cmdEditDirProdWrit_Click();
    void cmdDelete_Click();
    void cmdDeleteDirProdWrit_Click();
    void lv_Click();
    void lvDirProdWrit_Click();
    void txtTitle_Validate();
    bool txtYearReleased_Validate();  // false: the focus stays in the box
    void txtHours_LostFocus();
    void txtMinutes_Validate();
    void cmdSearchLocal_Press();
    void cmdSearchOnline_Press();
    void cmdIMDb_Press();
    void cmdGotoWebsite_Click();
    void BrowseForImage(QLineEdit *box);
    static QString GetPicturesFolder();
    void closeForm();
    // The movie's status as the catalogue has it now, when anything changed there since the
    // editor last looked (a loan or a return at the loan desk, another program): a status box
    // the user left as it was shows it at once. Runs on a short timer while a movie is open.
    void FollowStoredStatus();

    bool isEditMode() const { return m_editMode; }
    bool castUpdating() const;
    bool crewUpdating() const;

    MovieData LookupResult;
    QString LoadedTitle;
    bool WasBorrowed = false;
    QString DefaultRating;
    QString LastPictureFolder;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildControls();
    void connectControls();
    void LoadCaptions();
    void applyRights();
    void makeAccessKeysUnique();
    void blankControls();
    void setEditMode(bool on);
    void fillEncoding(const QString &keep);
    void txtTitle_Change();
    void txtUPC_Change();
    void updateLookupButtons();
    void reportLoadError(const QString &text);
    QString boxName(const QWidget *box, const QString &fallback) const;  // as its label names it
    void runLookup(bool online);
    bool statusBoxLeftAsShown() const;
    void showStoredStatus(const std::optional<catalog::MovieStatus> &status);

    bool m_editMode = false;
    qint32 m_movieID = 0;
    QString m_storedTitle;
    QString m_loadedFrontCover, m_loadedBackCover;  // the cover columns as loaded
    std::optional<catalog::MovieStatus> m_storedStatus;
    // The catalogue's status the status box last showed, and where the box showed it; the
    // change counter's mark when the editor last looked.
    std::optional<catalog::MovieStatus> m_boxStatus;
    int m_boxPosition = -1;
    QString m_seenChanges;
    QTimer *m_statusWatch = nullptr;
    // The controls, page by page; tests find them by their objectNames.
    QTabWidget *ts = nullptr;
    editor::FieldControls m_fields;
    editor::PeopleList *m_cast = nullptr;
    editor::PeopleList *m_crew = nullptr;
    QComboBox *cboJobFunction = nullptr;  // the crew's job functions
    editor::CommandRow m_commands{};
    bool m_validating = false;
    bool m_closing = false;  // no field check runs while the window closes
    QString m_importedTitle;  // the title a lookup put in: no proposal is made for it
    QPointer<QComboBox> m_listReturn;  // the field whose list is being edited: the focus goes back there
    QPointer<QWidget> m_listWindow;    // the list editor's window, watched for its closing
    QList<QList<QWidget *>> m_pageOrders;  // each page's controls in keyboard order
    QWidget *firstOnPage() const;
    void pageShown();               // the page on show changed: the focus goes to its first field
    bool leaveField(QObject *box);  // a box's check on leaving it; false: the focus stays
    bool m_lookupRunning = false;
};

// The one editor, created on first use (not loaded).
frmAddMovie *AddMovieForm();
