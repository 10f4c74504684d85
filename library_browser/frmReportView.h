#pragma once
// The report viewer: one of the eleven reports of the Reports menu, brought up to date
// first. A long report is shown a page at a time; the whole of it can be opened in the
// user's browser as one HTML file.
#include "library_browser/ReportPages.h"
#include "platform/EventPump.h"
#include "platform/OffThread.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
namespace platform {
class WebView;
}
namespace vnpages {
struct PageWork;
struct WriteWork;
}

// The report file of a code (0 Titles ... 10 AllMovies; any other code AllMovies).
QString ReportFileForCode(qint32 code);

class frmReportView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 ViewReport READ ViewReport WRITE setViewReport)
public:
    // Reports up to this size are shown whole.
    static constexpr qint64 kWholeReportBytes = 2 * 1024 * 1024;

    explicit frmReportView(QWidget *parent = nullptr);
    ~frmReportView() override;

    qint32 ViewReport() const { return m_viewReport; }
    // Regenerates the reports when the catalogue changed and shows the one of that code.
    void setViewReport(qint32 code);

    void Form_Load();
    platform::WebView *web() const { return m_web; }
    // 0 while the report is shown whole or nothing is shown.
    int pageCount() const;
    int currentPage() const { return m_page; }
    // False while the rest of a long report is still being scanned behind its first page.
    bool allPagesKnown() const { return !m_scanning; }
    // Page 0 .. pageCount()-1; any other page number changes nothing.
    void showPage(int page);
    // Writes the report shown as one HTML file beside it and opens that in the user's
    // browser; the file's path, empty when it could not be written (the user was told).
    QString openInBrowser();
    // How the last openInBrowser made the page: in one pass over the report, or through the
    // style sheet a page at a time (a sheet of the user's own, a report not as the program
    // writes it, one shown whole).
    enum class PageWay {
        None,
        OnePass,
        PageByPage
    };
    PageWay lastPageWay() const { return m_lastPageWay; }

    // Where openInBrowser hands the file (the desktop's browser unless a test sets one).
    static void setOpener(std::function<void(const QString &path)> opener);
    // How long a wait runs before it shows how far it is (tests shorten it).
    static void setProgressAfter(int ms);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // The report of that code written when it is due, while the window answers and shows
    // how far it is; false when that was cancelled (nothing of it is shown then).
    bool bringUpToDate(qint32 code);
    void showReportFile(const QString &path);
    void updatePageBar();
    // The progress shown for `what`, from 0 of `range`.
    void startProgress(const QString &what, int range);
    void setProgress(int value);
    void stopProgress();
    void layOut();
    // A long report's page written in one pass; none when the report or its style sheet is
    // not the program's own for it (then it goes page by page).
    std::optional<bool> writeWholeCollectionPage(const QString &target, QString *error, bool *cancelled);
    bool writePageByPage(const QString &target, QString *error);

    platform::WebView *m_web = nullptr;
    QWidget *m_pageBar = nullptr;
    QPushButton *cmdFirst = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QLabel *lblPageNumber = nullptr;
    QSpinBox *txtPage = nullptr;  // the page shown, counted from 1; typing one goes there
    QLabel *lblPage = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdLast = nullptr;
    QPushButton *cmdOpenInBrowser = nullptr;
    QProgressBar *m_progress = nullptr;  // shown while a long report is read or written as a web page
    QLabel *lblProgress = nullptr;
    QPushButton *cmdCancelPage = nullptr;     // stops writing the web page
    vnpages::PageWork *m_pageWork = nullptr;  // the page being written, while it is
    vnpages::WriteWork *m_writeWork = nullptr;  // the report being written, while it is
    QString m_progressText;

    qint32 m_viewReport = 0;
    QString m_file;  // the report shown; empty for none
    bool m_paged = false;
    int m_page = 0;
    ReportPages m_pages;
    platform::OneAtATime m_busy;
    PageWay m_lastPageWay = PageWay::None;
    bool m_scanning = false;  // the report's pages are being found
    platform::EventPump m_pump{platform::EventPump::First::RunsAtOnce};
};

// The one report viewer (nullptr before its first use).
frmReportView *ReportViewForm();
