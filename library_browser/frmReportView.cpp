#include "library_browser/frmReportView.h"

#include "core/Globals.h"
#include "core/OwnFiles.h"
#include "core/RunLog.h"
#include "library_browser/BrowserAccess.h"
#include "library_browser/Figures.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OffThread.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "report_generator/AllMoviesPage.h"
#include "report_generator/CXMLReport.h"
#include "report_generator/GroupedPage.h"
#include "report_generator/WriteWork.h"
#include "widgets/Controls.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"
#include "platform/Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

const QString kForm = QStringLiteral("frmReportView");

QPointer<frmReportView> g_reportView;
std::function<void(const QString &)> g_opener;
int g_progressAfterMs = 300;

QString reportsFolder()
{
    return ReportsFolderPath();
}

// Every page's heading states the whole report's figures, not the page's own. A page after
// the first of the one web page made of them all leaves the heading out.
QList<QPair<QByteArray, qint64>> headingFigures(const ReportPages &pages, bool continued = false)
{
    return {{QByteArrayLiteral("groups"), pages.groupCount()},
            {QByteArrayLiteral("entries"), pages.movieCount()},
            {QByteArrayLiteral("continued"), continued ? 1 : 0}};
}

// The reports by their codes: each one's file, and what its pages are made of, as its
// heading names them, for one and for more.
struct Unit {
    const char *file, *one, *many;
};
const Unit kReports[] = {
    {"Titles.xml", "title", "titles"},           {"Years.xml", "year", "years"},
    {"Actors.xml", "actor", "actors"},           {"Characters.xml", "character", "characters"},
    {"Directors.xml", "director", "directors"},  {"Producers.xml", "producer", "producers"},
    {"ExecProducers.xml", "executive producer", "executive producers"},
    {"Writers.xml", "writer", "writers"},        {"Studios.xml", "studio", "studios"},
    {"RunningTimes.xml", "running time", "running times"}, {"AllMovies.xml", "movie", "movies"},
};

// "575 actors": the report's own entries counted as its heading counts them.
QString unitCount(const QString &file, const ReportPages &pages)
{
    const QString name = QFileInfo(file).fileName();
    for (const Unit &u : kReports) {
        if (name.compare(QLatin1String(u.file), Qt::CaseInsensitive) != 0)
            continue;
        const qint64 n = qstrcmp(u.file, "AllMovies.xml") == 0 ? pages.movieCount() : pages.groupCount();
        return FigureText(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? u.one : u.many);
    }
    const qint64 n = pages.entryCount();
    return FigureText(n) + (n == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

// The page number box: a number past either end can be typed and goes to that end; what is
// no number leaves the page as it is.
class PageBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Ctrl+Home and Ctrl+End are the window's first and last page here too: the box would
    // take them to move its cursor, which Home and End do already.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            const auto *k = static_cast<QKeyEvent *>(e);
            if ((k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
                (k->key() == Qt::Key_Home || k->key() == Qt::Key_End)) {
                e->ignore();
                return true;
            }
        }
        return QSpinBox::event(e);
    }
    QValidator::State validate(QString &text, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state == QValidator::Invalid && number(text))
            return QValidator::Intermediate;
        return state;
    }
    void fixup(QString &text) const override
    {
        if (const auto n = number(text))
            text = locale().toString(std::clamp<qint64>(*n, minimum(), maximum()));
    }

private:
    std::optional<qint64> number(const QString &text) const
    {
        QString digits = text.trimmed();
        digits.remove(locale().groupSeparator());
        if (digits.isEmpty() || digits.size() > 15)
            return std::nullopt;
        for (QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        return digits.toLongLong();
    }
};

// The part of a rendered page between its body tags, and what comes before and after.
struct HtmlParts {
    QString head, body, tail;
};
HtmlParts splitAtBody(const QString &html)
{
    HtmlParts parts;
    const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype openEnd = open < 0 ? -1 : html.indexOf(QLatin1Char('>'), open);
    const qsizetype close = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (openEnd < 0 || close < openEnd) {
        parts.body = html;
        return parts;
    }
    parts.head = html.left(openEnd + 1);
    parts.body = html.mid(openEnd + 1, close - openEnd - 1);
    parts.tail = html.mid(close);
    return parts;
}

} // namespace

QString ReportFileForCode(qint32 code)
{
    if (code < 0 || code >= qint32(std::size(kReports)))
        code = qint32(std::size(kReports)) - 1;
    return QString::fromLatin1(kReports[code].file);
}

frmReportView *ReportViewForm()
{
    return g_reportView;
}

void frmReportView::setOpener(std::function<void(const QString &)> opener)
{
    g_opener = std::move(opener);
}

void frmReportView::setProgressAfter(int ms)
{
    g_progressAfterMs = ms;
}

frmReportView::frmReportView(QWidget *parent) : QWidget(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Report"));
    SetOpensLarge(this);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    m_web = new platform::WebView(this);
    m_web->setObjectName(QStringLiteral("web"));
    m_web->setAccessibleName(QStringLiteral("Report"));

    m_pageBar = new QWidget(this);
    m_pageBar->setObjectName(QStringLiteral("pageBar"));
    const auto button = [this](const QString &text, const char *name) {
        auto *b = MakeButton(m_pageBar, QLatin1String(name), text);
        return b;
    };
    cmdFirst = button(QStringLiteral("|< &First"), "cmdFirst");
    cmdPrevious = button(QStringLiteral("< &Previous"), "cmdPrevious");
    cmdNext = button(QStringLiteral("&Next >"), "cmdNext");
    cmdLast = button(QStringLiteral("&Last >|"), "cmdLast");
    lblPageNumber = MakeLabel(m_pageBar, "lblPageNumber", QStringLiteral("Pa&ge"));
    txtPage = new PageBox(m_pageBar);
    txtPage->setObjectName(QStringLiteral("txtPage"));
    // A typed number is taken on Enter or on leaving the box, not digit by digit.
    txtPage->setKeyboardTracking(false);
    txtPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    txtPage->setLocale(FigureLocale());
    txtPage->setGroupSeparatorShown(true);
    txtPage->setAlignment(Qt::AlignRight);
    lblPageNumber->setBuddy(txtPage);
    lblPage = MakeLabel(m_pageBar, "lblPage");
    cmdOpenInBrowser = MakeButton(this, "cmdOpenInBrowser", QStringLiteral("Open in &Browser"));
    // How far a long wait is, in words beside the bar, which alone would be too small for them.
    lblProgress = MakeLabel(this, "lblProgress");
    lblProgress->setVisible(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(px(1500));
    m_progress->setVisible(false);
    cmdCancelPage = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancelPage->setObjectName(QStringLiteral("cmdCancelPage"));
    cmdCancelPage->setAccessibleName(QStringLiteral("Cancel writing the web page"));
    cmdCancelPage->setVisible(false);
    connect(cmdCancelPage, &QPushButton::clicked, this, [this] {
        if (m_pageWork)
            m_pageWork->cancel = true;
        if (m_writeWork)
            m_writeWork->cancel = true;
    });
    {
        auto *l = new QHBoxLayout(m_pageBar);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(px(75));
        l->addWidget(cmdFirst);
        l->addWidget(cmdPrevious);
        l->addSpacing(px(75));
        l->addWidget(lblPageNumber);
        l->addWidget(txtPage);
        l->addWidget(lblPage);
        l->addSpacing(px(75));
        l->addWidget(cmdNext);
        l->addWidget(cmdLast);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(75), px(75), px(75), px(75));
    outer->setSpacing(px(75));
    outer->addWidget(m_web, 1);
    // A row of its own while it shows: beside the page bar it would squeeze its words.
    auto *progressRow = new QHBoxLayout;
    progressRow->addStretch(1);
    progressRow->addWidget(lblProgress);
    progressRow->addWidget(m_progress);
    progressRow->addWidget(cmdCancelPage);
    outer->addLayout(progressRow);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_pageBar);
    bar->addStretch(1);
    bar->addWidget(cmdOpenInBrowser);
    outer->addLayout(bar);

    connect(cmdFirst, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(txtPage, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    // From anywhere in the window, the report's text included.
    const auto key = [this](QKeyCombination k, QPushButton *b) {
        auto *s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, b, [this, b] {
            if (m_paged && b->isEnabled())
                b->click();
        });
    };
    key(Qt::CTRL | Qt::Key_Home, cmdFirst);
    key(Qt::CTRL | Qt::Key_PageUp, cmdPrevious);
    key(Qt::CTRL | Qt::Key_PageDown, cmdNext);
    key(Qt::CTRL | Qt::Key_End, cmdLast);
    connect(cmdOpenInBrowser, &QPushButton::clicked, this, [this] { openInBrowser(); });

    m_web->navigate(QStringLiteral("about:blank"));
    updatePageBar();
}

frmReportView::~frmReportView() = default;

void frmReportView::Form_Load()
{
    SetMinimumWindowSize(this, 7250, 3600);
    m_web->navigate(QStringLiteral("about:blank"));
    m_file.clear();
    m_paged = false;
    updatePageBar();
    MarkFormLoaded(this, true);
}

int frmReportView::pageCount() const
{
    return m_paged ? m_pages.pageCount() : 0;
}

void frmReportView::setViewReport(qint32 code)
{
    m_viewReport = code;
    const platform::OneAtATime::Turn turn = m_busy.begin();
    if (!turn)
        return;     // a regeneration is running: its end shows the report asked for last
    Working(true);  // the busy pointer, until the report is laid out
    try {
        // The busy pointer shows at once, and events run meanwhile: a report chosen while
        // this one is made is shown next.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_pump.restart();
        qint32 shown = -1;
        do {
            shown = m_viewReport;
            if (bringUpToDate(shown))
                showReportFile(reportsFolder() + QLatin1Char('/') + ReportFileForCode(shown));
        } while (shown != m_viewReport);
        layOut();
    } catch (const std::exception &e) {
        RecordLog(kForm, QStringLiteral("ViewReport"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
    Working(false);
}

bool frmReportView::bringUpToDate(qint32 code)
{
    // Only the report asked for, when the catalogue changed since it was written: the
    // others wait until they are asked for.
    const qsizetype unit = std::clamp<qsizetype>(code, 0, qsizetype(std::size(kReports)) - 1);
    const QString what = QStringLiteral("Writing the report of ") + QLatin1String(kReports[unit].many);
    QElapsedTimer waited;
    waited.start();
    m_pump.restart();
    bool cancelled = false;
    bool current = false;
    {
        CXMLReport report(AppFolderPath());
        report.setProgram_Status(G().ProgramStatus);
        current = report.WriteReportIfDue(ReportFileForCode(code), [&](vnpages::WriteWork &work) {
            m_writeWork = &work;
            // Another report chosen meanwhile: this one is not wanted now, and stays due.
            if (m_viewReport != code)
                work.cancel = true;
            // A wait of more than a moment shows how far it is and can be cancelled.
            if (!m_progress->isVisible() && waited.elapsed() >= g_progressAfterMs) {
                cmdCancelPage->setAccessibleName(QStringLiteral("Cancel writing the report"));
                cmdCancelPage->setVisible(true);
                startProgress(what, 1000);
            }
            if (m_progress->isVisible())
                setProgress(std::max(0, work.perMille()));
            cancelled = work.cancelled();
        });
    }
    m_writeWork = nullptr;
    cmdCancelPage->setVisible(false);
    stopProgress();
    if (current || !cancelled)
        return true;  // a report that could not be written is shown as it was (the log says why)
    if (m_viewReport == code) {
        // Cancelled: the earlier document is not shown as if it were up to date.
        m_file.clear();
        m_paged = false;
        m_web->showHtml(QString(), QString());
        m_web->setPlainText(QStringLiteral("The report was not brought up to date."));
        updatePageBar();
    }
    return false;
}

void frmReportView::showReportFile(const QString &path)
{
    m_paged = false;
    m_page = 0;
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        m_file.clear();
        m_web->navigate(QStringLiteral("about:blank"));
        updatePageBar();
        return;
    }
    m_file = path;
    if (fi.size() <= kWholeReportBytes) {
        m_web->navigate(path);
        updatePageBar();
        return;
    }
    QString error;
    QElapsedTimer reading;
    reading.start();
    const auto progress = [this, &reading](qint64 read, qint64 size) {
        // A read of more than a moment shows how far it is.
        if (!m_progress->isVisible() && reading.elapsed() >= g_progressAfterMs)
            startProgress(QStringLiteral("Reading the report"), 1000);
        if (m_progress->isVisible() && size > 0)
            setProgress(static_cast<int>(read * 1000 / size));
        m_pump();
    };
    // The first page is shown as soon as it is read, while the rest is scanned behind it.
    // Its heading states the whole report's figures: with those its writer counted, it is
    // shown once, as it stays; without them it comes again, with its heading, once the scan
    // is done.
    qint64 groups = -1, movies = -1;
    const bool counted = CXMLReport::ReportFigures(path, &groups, &movies);
    bool shownWhole = false;
    const auto firstPage = [&](const QByteArray &doc) {
        QString html, why;
        const QList<QPair<QByteArray, qint64>> figures =
            counted ? QList<QPair<QByteArray, qint64>>{{QByteArrayLiteral("groups"), groups},
                                                       {QByteArrayLiteral("entries"), movies},
                                                       {QByteArrayLiteral("continued"), 0}}
                    : QList<QPair<QByteArray, qint64>>{{QByteArrayLiteral("continued"), 1}};
        if (!platform::renderXmlData(path, &doc, &html, &why, figures))
            return;
        m_web->showHtml(html, path);
        shownWhole = counted;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // painted now
    };
    m_scanning = true;
    const bool opened = m_pages.isCurrent(path) || m_pages.open(path, &error, progress, firstPage);
    m_scanning = false;
    stopProgress();
    if (!opened) {
        RecordLog(kForm, QStringLiteral("ViewReport"), error, LogLevel::Error);
        m_web->navigate(path);  // says why it cannot be shown
        updatePageBar();
        return;
    }
    m_paged = true;
    if (shownWhole && m_pages.groupCount() == groups && m_pages.movieCount() == movies) {
        m_page = 0;  // shown already, as showPage would show it
        updatePageBar();
        return;
    }
    showPage(0);
}

void frmReportView::showPage(int page)
{
    if (!m_paged || page < 0 || page >= m_pages.pageCount())
        return;
    m_page = page;
    QString error, html;
    const QByteArray doc = m_pages.pageDocument(page, &error);
    const bool rendered = !doc.isEmpty() && platform::renderXmlData(m_file, &doc, &html, &error, headingFigures(m_pages));
    if (m_busy.running()) {
        // Made while the window answers (a report being opened): input may run between
        // making the page and laying it out, but no other page may start meanwhile.
        m_pageBar->setEnabled(false);
        m_pump();
        m_pageBar->setEnabled(true);
    }
    if (!rendered) {
        RecordLog(kForm, QStringLiteral("ShowPage"), error, LogLevel::Error);
        m_web->showHtml(QString(), m_file);
        m_web->setPlainText(error);
    } else {
        m_web->showHtml(html, m_file);
    }
    updatePageBar();
}

void frmReportView::startProgress(const QString &what, int range)
{
    m_progressText = what;
    m_progress->setAccessibleName(what);
    lblProgress->setText(what + QStringLiteral(": 0%"));
    m_progress->reset();  // so that its first value shows as a change
    m_progress->setRange(0, range);
    // Room for the longest text it will show, at once.
    lblProgress->setMinimumWidth(lblProgress->fontMetrics().horizontalAdvance(what + QStringLiteral(": 100%")));
    lblProgress->setVisible(true);
    m_progress->setVisible(true);
    layout()->activate();
    setProgress(0);
}

void frmReportView::setProgress(int value)
{
    // The words first: they are what the bar's change shows.
    const int range = m_progress->maximum() - m_progress->minimum();
    const int percent = range > 0 ? int(qint64(value - m_progress->minimum()) * 100 / range) : 0;
    lblProgress->setText(m_progressText + QStringLiteral(": ") + QString::number(percent) + QLatin1Char('%'));
    m_progress->setValue(value);
}

void frmReportView::stopProgress()
{
    lblProgress->setVisible(false);
    m_progress->setVisible(false);
}

void frmReportView::layOut()
{
    // A page is laid out when it is first painted; for a long page that takes long enough
    // to be felt, so it is done here while the pointer shows the wait.
    if (m_web->isVisible())
        m_web->document()->documentLayout()->documentSize();
}

void frmReportView::updatePageBar()
{
    m_pageBar->setVisible(m_paged);
    cmdOpenInBrowser->setEnabled(!m_file.isEmpty());
    if (!m_paged)
        return;
    const int pages = m_pages.pageCount();
    {
        const QSignalBlocker quiet(txtPage);
        txtPage->setRange(1, pages);
        txtPage->setValue(m_page + 1);
    }
    // Wide enough for the highest page number.
    txtPage->setMinimumWidth(txtPage->fontMetrics().horizontalAdvance(FigureText(pages)) +
                             platform::twipsToPixels(300, this));
    lblPage->setText(QStringLiteral("of %1 (%2)").arg(FigureText(pages), unitCount(m_file, m_pages)));
    cmdFirst->setEnabled(m_page > 0);
    cmdPrevious->setEnabled(m_page > 0);
    cmdNext->setEnabled(m_page + 1 < pages);
    cmdLast->setEnabled(m_page + 1 < pages);
}

QString frmReportView::openInBrowser()
{
    if (m_file.isEmpty() || m_busy.running())
        return {};
    const QString target = QFileInfo(m_file).absolutePath() + QLatin1Char('/') + QFileInfo(m_file).completeBaseName() +
                           QStringLiteral(".html");
    std::optional<platform::OneAtATime::Turn> turn(m_busy.begin());
    // Off while it writes: a second press would only wait for this one.
    const bool hadFocus = cmdOpenInBrowser->hasFocus();
    cmdOpenInBrowser->setEnabled(false);
    Working(true);
    QString error;
    bool cancelled = false;
    std::optional<bool> whole = writeWholeCollectionPage(target, &error, &cancelled);
    m_lastPageWay = whole ? PageWay::OnePass : PageWay::PageByPage;
    const bool ok = whole ? *whole : writePageByPage(target, &error);
    stopProgress();
    Working(false);
    turn.reset();
    cmdOpenInBrowser->setEnabled(!m_file.isEmpty());
    if (hadFocus && cmdOpenInBrowser->isEnabled())
        cmdOpenInBrowser->setFocus(Qt::OtherFocusReason);
    // A report chosen from the menu meanwhile is shown next.
    if (QFileInfo(m_file).fileName() != ReportFileForCode(m_viewReport))
        QTimer::singleShot(0, this, [this] { setViewReport(m_viewReport); });
    if (cancelled)
        return {};
    if (!ok) {
        RecordLog(kForm, QStringLiteral("OpenInBrowser"), error, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("The report could not be written as a web page.\n\n") + error,
                                   QStringLiteral("Vondrel - Report"), platform::MsgIcon::Exclamation,
                                   platform::MsgButtons::Ok, this);
        return {};
    }
    if (g_opener)
        g_opener(target);
    else
        platform::OpenUrl(QUrl::fromLocalFile(target));
    return target;
}

std::optional<bool> frmReportView::writeWholeCollectionPage(const QString &target, QString *error, bool *cancelled)
{
    // A long report through the program's own style sheet: the page around the entries comes
    // from the sheet, the entries from one pass over the report on a thread of its own while
    // the window answers. A sheet of the user's own, or a report not as the program writes
    // it, goes page by page.
    const QFileInfo report(m_file);
    const QString sheetOf = report.absolutePath() + QLatin1Char('/');
    const bool allMovies = report.fileName().compare(QLatin1String("AllMovies.xml"), Qt::CaseInsensitive) == 0;
    if (allMovies && !vnpages::IsOwnAllMoviesSheet(sheetOf + QStringLiteral("allmovies.xsl")))
        return std::nullopt;
    vnpages::GroupedPageParts parts;
    if (!allMovies) {
        // A report shown whole is made through its sheet at once.
        if (!m_paged)
            return std::nullopt;
        const auto body = [this](const QByteArray &doc, std::string *made) {
            QString html, why;
            if (!platform::renderXmlData(m_file, &doc, &html, &why,
                                         {{QByteArrayLiteral("groups"), 1},
                                          {QByteArrayLiteral("entries"), 1},
                                          {QByteArrayLiteral("continued"), 1}}))
                return false;
            *made = splitAtBody(html).body.toStdString();
            return true;
        };
        if (!vnpages::LearnGroupedPage(m_file, body, &parts))
            return std::nullopt;
    }
    const qint64 entries = m_paged ? m_pages.movieCount() : vnpages::CountReportMovies(m_file);
    QByteArray frame = vnpages::AllMoviesFrameDocument(m_file);
    if (entries < 0 || frame.isEmpty())
        return std::nullopt;  // page by page says what is wrong with it
    QString html;
    const QList<QPair<QByteArray, qint64>> figures =
        allMovies ? QList<QPair<QByteArray, qint64>>{{QByteArrayLiteral("entries"), entries}, {QByteArrayLiteral("continued"), 0}}
                  : headingFigures(m_pages);
    if (!platform::renderXmlData(m_file, &frame, &html, error, figures))
        return false;
    const HtmlParts around = splitAtBody(html);
    const QByteArray head = (around.head + around.body).toUtf8();
    const QByteArray tail = around.tail.toUtf8();

    vnpages::PageWork work;
    m_pageWork = &work;
    QString writeError;
    bool unusual = false;
    const QString file = m_file;
    QElapsedTimer started;
    started.start();
    const auto shown = [&] { return work.size > 0 ? int(work.read.load() * 1000 / work.size) : 0; };
    platform::OffThreadWait how;
    how.input = platform::OffThreadWait::Input::Runs;  // Cancel, another report: guarded by m_busy
    how.tick = [&] {
        // A wait of more than a moment shows how far it is and can be cancelled.
        if (!m_progress->isVisible() && started.elapsed() >= g_progressAfterMs) {
            cmdCancelPage->setAccessibleName(QStringLiteral("Cancel writing the web page"));
            cmdCancelPage->setVisible(true);  // before the progress, which says it can be cancelled
            startProgress(QStringLiteral("Writing the web page"), 1000);
        }
        if (m_progress->isVisible())
            setProgress(shown());
    };
    const bool ok = platform::RunOffThread(
        [&] {
            return allMovies ? vnpages::WriteAllMoviesPage(file, target, head, tail, work, &writeError)
                             : vnpages::WriteGroupedPage(file, target, head, tail, parts, work, &writeError, &unusual);
        },
        how);
    m_pageWork = nullptr;
    cmdCancelPage->setVisible(false);
    if (unusual) {
        stopProgress();  // page by page counts its own
        return std::nullopt;
    }
    if (ok && m_progress->isVisible())
        setProgress(1000);
    *cancelled = !ok && work.cancel.load();
    *error = writeError;
    return ok;
}

bool frmReportView::writePageByPage(const QString &target, QString *errorOut)
{
    QString &error = *errorOut;
    QSaveFile out(target);
    bool ok = OpenOwnSaveFile(out, &error);
    // Page by page, so that a report of any length is made within the memory of one page.
    const int pages = m_paged ? m_pages.pageCount() : 1;
    QElapsedTimer started;
    started.start();
    m_pump.restart();
    QString tail;
    for (int page = 0; ok && page < pages; ++page) {
        QString html;
        if (m_paged) {
            const QByteArray doc = m_pages.pageDocument(page, &error);
            ok = !doc.isEmpty() &&
                 platform::renderXmlData(m_file, &doc, &html, &error, headingFigures(m_pages, page > 0));
        } else {
            ok = platform::renderXmlFile(m_file, &html, &error);
            if (!ok && QFileInfo(m_file).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
                // A plain HTML page (no entries) goes as it is.
                QFile f(m_file);
                if (f.open(QIODevice::ReadOnly) && !f.peek(5).startsWith("<?xml")) {
                    html = QString::fromUtf8(f.readAll());
                    ok = true;
                }
            }
        }
        if (!ok)
            break;
        const HtmlParts parts = splitAtBody(html);
        if (page == 0)
            ok = out.write(parts.head.toUtf8()) >= 0;
        ok = ok && out.write(parts.body.toUtf8()) >= 0;
        tail = parts.tail;
        // A wait of more than a moment shows how far it is; the window answers meanwhile
        // (a second Open in Browser or report choice waits for this one: m_busy).
        if (!m_progress->isVisible() && started.elapsed() >= g_progressAfterMs)
            startProgress(QStringLiteral("Writing the web page"), pages);
        if (m_progress->isVisible())
            setProgress(page + 1);
        m_pump();
    }
    if (ok) {
        // Putting the file in place waits for the disk, for a long report long enough to
        // be felt: on a thread of its own while the window answers.
        const QByteArray end = tail.toUtf8();
        ok = platform::RunOffThread([&out, &end] { return out.write(end) >= 0 && out.commit(); },
                                    {.input = platform::OffThreadWait::Input::Runs});
    }
    if (!ok && error.isEmpty())
        error = out.errorString();
    return ok;
}

void frmReportView::closeEvent(QCloseEvent *e)
{
    // A report being written for the window is not wanted once it is closed; it stays due.
    if (m_writeWork)
        m_writeWork->cancel = true;
    MarkFormLoaded(this, false);
    e->accept();
}

// --- the window's members for its callers ------------------------------------------------

void ShowReportView(int code)
{
    // The pointer shows the wait from the start: making the window takes a moment the first
    // time in a run.
    Working(true);
    if (!g_reportView)
        g_reportView = new frmReportView;
    if (!IsFormLoaded(g_reportView.data()))
        g_reportView->Form_Load();
    // Shown with a plain show: where the main window's area puts it, not cascaded. Shown
    // before the report is read, so that a long read shows its progress.
    RaiseChildForm(g_reportView);
    g_reportView->setViewReport(code);
}
