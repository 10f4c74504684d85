#pragma once
// The search window: one page per criteria category and a summary page, chosen from the
// category list on the left. Every change rebuilds the statement and the summary at once;
// the match estimate in the title follows when the user pauses. Search hands the statement
// to the library browser, and the window stays open for the next search.
#include "catalog/SearchStatement.h"
#include "library_browser/BrowserAccess.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTimer;

#include <memory>

class frmSearch : public QWidget {
    Q_OBJECT
public:
    // The pages in the order of the category list (captions 97 to 107).
    enum Page {
        PageActorActress = 0,
        PageCharacters,
        PageDirectors,
        PageExecProducers,
        PageGenres,
        PageProducers,
        PageRunningTime,
        PageStudios,
        PageTitles,
        PageWriters,
        PageSearchParameters,
        PageCount
    };
    // How long the estimate waits after a change before it counts.
    static constexpr int kEstimateDelayMs = 300;

    explicit frmSearch(QWidget *parent = nullptr);
    ~frmSearch() override;

    Page currentPage() const;
    // The criteria and statement behind the window.
    const catalog::SearchStatement &criteria() const { return m_criteria; }
    // A change is waiting for the estimate, or its count has not come back yet.
    bool estimatePending() const;
    // Counts a waiting change now and waits for the count to show (the window counts in the
    // background and shows the figure when it is ready).
    void runPendingEstimate();
    // A search handed to the browser is being read (Stop shows and ends it).
    bool searchRunning() const;
    // Called on the counting thread as each count begins, with the count's stop flag (tests
    // hold a count there to see what stops it).
    static void setEstimateProbe(std::function<void(const std::atomic<bool> &stop)> probe);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The controls of a page where names are typed (actors ... writers, titles).
    struct NamePage {
        catalog::SearchKey key{};
        QGroupBox *fra = nullptr;
        QRadioButton *optAll = nullptr;
        QRadioButton *optSpecified = nullptr;
        QLabel *lbl = nullptr;
        QLineEdit *txt = nullptr;
        QPushButton *cmdAdd = nullptr;
        QListWidget *lst = nullptr;
        QPushButton *cmdRemove = nullptr;
    };
    static constexpr int kNamePages = 7;

    void buildNamePage(NamePage &p, catalog::SearchKey key, const QString &allCaption, const QString &specifiedCaption,
                       const QString &labelName, const QString &labelCaption, const QString &listName);
    QGroupBox *buildChoicePage(const QString &key, const QString &allCaption, const QString &specifiedCaption,
                               QRadioButton *&optAll, QRadioButton *&optSpecified);
    NamePage &namePage(catalog::SearchKey key);

    void Form_Load();
    void LoadSearchLists();
    void LoadCaptions();
    void FillListFromTable(const QString &table, QListWidget *list);
    void EnableSpecified(NamePage &p, bool enable, bool rebuildSQL);
    bool AddListItem(QLineEdit *txt, QListWidget *lst);
    void RemoveListItem(QListWidget *lst, QPushButton *cmdRemove);
    void ShowMatchEstimate();
    void ShowMatchEstimateNow();
    void ShowSearchParameters();

    void lstCategory_Click();
    void optAll_Click(NamePage &p);
    void optSpecified_Click(NamePage &p);
    void cmdAdd_Click(NamePage &p);
    void cmdRemove_Click(NamePage &p);
    void lst_Click(NamePage &p);
    void txt_Change(NamePage &p);
    void optAllChoice_Click(catalog::SearchKey key);
    void optSpecifiedChoice_Click(catalog::SearchKey key);
    void lstChoice_Click(catalog::SearchKey key);
    void optAllRunningTimes_Click();
    void optSpecifiedRunningTimes_Click();
    void cboRunningTimes_Change();
    void cmdSearch_Click();
    void cmdStop_Click();

    QStringList entriesOf(const QListWidget *lst, bool selectedOnly) const;
    void setDefaultButton(QPushButton *button);

    QLabel *lblCategory = nullptr;
    QListWidget *lstCategory = nullptr;
    QStackedWidget *pages = nullptr;
    QPushButton *cmdSearch = nullptr;
    QPushButton *cmdStop = nullptr;
    QPushButton *cmdCancel = nullptr;

    std::array<NamePage, kNamePages> m_names;
    QGroupBox *fraGenres = nullptr;
    QRadioButton *optAllGenres = nullptr;
    QRadioButton *optSpecifiedGenres = nullptr;
    QListWidget *lstGenres = nullptr;
    QGroupBox *fraStudios = nullptr;
    QRadioButton *optAllStudios = nullptr;
    QRadioButton *optSpecifiedStudios = nullptr;
    QListWidget *lstStudios = nullptr;
    QGroupBox *fraRunningTime = nullptr;
    QRadioButton *optAllRunningTimes = nullptr;
    QRadioButton *optSpecifiedRunningTimes = nullptr;
    QComboBox *cboStartRunningTimes = nullptr;
    QLabel *lblTo = nullptr;
    QComboBox *cboEndRunningTimes = nullptr;
    QGroupBox *fraSearchParameters = nullptr;
    QLabel *lblParameters = nullptr;

    struct EstimateRun;
    // Starts the count of the current criteria (none other is running).
    void startEstimate();
    // The count `run` has ended: its figure shows if no change came after it, or the count
    // that waited for it starts.
    void estimateEnded(const std::shared_ptr<EstimateRun> &run);
    // Stops the count under way, if one is; the figure in the title stays.
    void stopEstimate();

    catalog::SearchStatement m_criteria;
    QTimer *m_estimateTimer = nullptr;
    std::shared_ptr<EstimateRun> m_estimate;  // the latest count started
    bool m_estimateWaits = false;             // a count waits for the stopped one to end
    quint64 m_estimateGeneration = 0;
    QPointer<QPushButton> m_default;  // the button Enter presses; none at times
    SearchStop m_stop;                 // of the search being read, if one is
    bool m_loading = false;
};
