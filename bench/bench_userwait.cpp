// What the user waits for, timed as the user sees it: each measure runs in a fresh process
// (nothing cached by an earlier run of the program), from the user's action to the last
// paint of what it shows, and is repeated in new processes for a median.
//
//   tree      Movies > View Existing: the browser opened, its tree built and painted
//   search    one actor chosen in the search window, then Search: the browser painted
//   castcrew  the same with an actor, a director and a genre chosen
//   estimate  the search window's live count after a change (the pause after typing come):
//             until the figure shows in the title; "gap" is how long typing was blocked
//   allitems  Reports > All Items, the reports up to date: the viewer painted
//   firstpage the same until the report's first page is painted
//   regen     the same with the reports due (the catalogue changed since they were made)
//   browser   the All Items viewer's "Open in Browser": the whole page written
//   jump      All Items shown, then a jump to its last page: that page painted
//   store     Store Entry of an edited movie opened from the browser: from the click to the
//             last paint (the editor closed, the browser and the status bar up to date)
//
// Besides the time, each run gives the process's peak memory, the longest stretch in which
// no input could have been handled ("gap": a 10 ms timer that could not run), whether the
// busy cursor showed, and the CPU time of every thread (which a busy machine leaves as it
// is while the wall-clock time grows), all taken where the wait ends: what VN_BENCH_PARTS=1
// measures afterwards is in none of them. Usage:
//   bench_userwait [--sizes 1000,10000,100000,300000] [--runs 5] [--what tree,search,...]
// The catalogues are made by vn_gencatalog and kept below $VN_BENCH_CATALOGUE when set; a run
// measures on copies of its own.
#include "bench/BenchSupport.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieList.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "library_browser/BrowserAccess.h"
#include "library_browser/MovieTreeModel.h"
#include "library_browser/ReportPages.h"
#include "library_browser/frmReportView.h"
#include "library_browser/frmSearch.h"
#include "library_browser/frmViewListing.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "movie_editor/AddMovieAccess.h"
#include "movie_editor/frmAddMovie.h"
#include "platform/MessageBox.h"
#include "platform/WebView.h"
#include "report_generator/CXMLReport.h"
#include "catalog_builder/CFormat.h"
#include "widgets/OpenWindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The actor of the search: one of the generator's names, with an apostrophe and a diaeresis.
const QString kActor = QStringLiteral("Zo\u00eb O'Connor");

struct Sample {
    double ms = 0;
    double peakMB = 0;
    double gapMs = 0;
    double cpuMs = 0;    // CPU time of the process, every thread, while the user waited
    int busy = 0;        // the busy cursor showed
    int count = 0;       // rows, paints or matches, as the measure says
};

// --- the child: one measure in a fresh process -------------------------------------------

// Notes the longest time the event loop could not run and whether the busy cursor showed.
class Watch : public QObject {
public:
    Watch()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_gap = 0;
        m_timer.start();
    }
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_gap = std::max(m_gap, now - m_last);
        m_last = now;
        if (QApplication::overrideCursor())
            m_busy = true;
    }
    // The longest gap up to now; the watch stops here, so that what runs afterwards (the
    // parts measured apart) is not counted as the user's wait.
    double gap()
    {
        tick();
        m_timer.stop();
        return static_cast<double>(m_gap);
    }
    bool m_busy = false;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_gap = 0;
};

// Also notes the busy cursor while the event loop is blocked: each change of the cursor
// comes through here.
class CursorSpy : public QObject {
public:
    bool busy = false;
    int paints = 0;
    QObject *painted = nullptr;
    // Called at a paint of a widget (whichever it is), when set.
    std::function<void(QObject *)> onPaint;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (QApplication::overrideCursor())
            busy = true;
        if (e->type() == QEvent::Paint && o == painted)
            ++paints;
        if (e->type() == QEvent::Paint && onPaint)
            onPaint(o);
        return false;
    }
};

// Every pending event handled and the window painted, as the screen would show it.
void settle(QWidget *w)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (w)
        w->repaint();
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(2);
    }
    return c;
}

int runChild(const QString &what, int movies, QTemporaryDir &root)
{
    QString error;
    const QString folder = BenchCatalogue(root.path(), movies, &error);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    G().AppFolder = folder;
    G().CatalogConnectString = folder + QStringLiteral("/Vondrel.mdb");
    G().PermissionLevel = kLevelAdmin;
    G().LoggedIn = true;
    auto *main = new MDIMain;
    SetMainWindowProvider([main]() -> MainWindowLink * { return main; });
    main->Form_Load();
    main->resize(1280, 720);
    main->show();
    settle(main);

    Sample s;
    Watch watch;
    CursorSpy spy;
    qApp->installEventFilter(&spy);
    QElapsedTimer t;
    double cpu = 0;  // the process's CPU time where the wait starts
    bool stopped = false;
    // Everything but the count taken where the wait ends.
    const auto stop = [&] {
        s.ms = t.nsecsElapsed() / 1e6;
        s.cpuMs = processCpuMs() - cpu;
        s.gapMs = watch.gap();
        s.busy = (watch.m_busy || spy.busy) ? 1 : 0;
        s.peakMB = peakMemoryMB();
        stopped = true;
    };
    if (what == QLatin1String("tree")) {
        resetPeakMemory();
        watch.start();
        t.start();
        cpu = processCpuMs();
        ShowViewListing();
        settle(ViewListingForm());
        stop();
        s.count = ViewListingForm()->model()->movieCount();
        if (qEnvironmentVariableIsSet("VN_BENCH_PARTS")) {
            // Where the time goes (the best of five, each from a new connection).
            double read = 1e9, model = 1e9;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer p;
                p.start();
                const auto list = catalog::ReadMovieList(G().CatalogConnectString);
                read = std::min(read, p.nsecsElapsed() / 1e6);
                p.restart();
                MovieTreeModel m;
                m.setList(list.value);
                model = std::min(model, p.nsecsElapsed() / 1e6);
            }
            std::fprintf(stderr, "parts: read %.1f ms, model %.1f ms\n", read, model);
        }
    } else if (what == QLatin1String("search") || what == QLatin1String("castcrew") ||
               what == QLatin1String("estimate")) {
        ShowSearch();
        auto *win = qobject_cast<frmSearch *>(LoadedForm(QStringLiteral("frmSearch")));
        if (!win)
            return 2;
        win->runPendingEstimate();
        settle(win);
        child<QRadioButton>(win, "optSpecifiedActorActress")->click();
        child<QLineEdit>(win, "txtActorActress")->setText(kActor);
        if (what == QLatin1String("castcrew")) {
            child<QLineEdit>(win, "txtActorActress")->setText(QStringLiteral("O'Connor"));
            child<QRadioButton>(win, "optSpecifiedDirectors")->click();
            child<QLineEdit>(win, "txtDirectors")->setText(QStringLiteral("Anna"));
            child<QPushButton>(win, "cmdAddDirectors")->click();
            child<QRadioButton>(win, "optSpecifiedGenres")->click();
            const auto drama = child<QListWidget>(win, "lstGenres")->findItems(QStringLiteral("Drama"), Qt::MatchExactly);
            if (drama.isEmpty()) {
                std::fprintf(stderr, "no genre Drama\n");
                return 2;
            }
            drama.first()->setSelected(true);
        }
        if (what == QLatin1String("estimate")) {
            // The pause after typing has come: the window's own timer fires at once.
            auto *timer = win->findChild<QTimer *>(QStringLiteral("tmrEstimate"));
            resetPeakMemory();
            watch.start();
            t.start();
            cpu = processCpuMs();
            child<QPushButton>(win, "cmdAddActorActress")->click();
            if (timer)
                timer->start(0);
            while (win->estimatePending() && t.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            win->repaint();
            stop();
            const QString title = win->windowTitle();
            const int open = title.lastIndexOf(QLatin1Char('('));
            s.count = title.mid(open + 1, title.indexOf(QLatin1Char(')'), open) - open - 1).toInt();
        } else {
            child<QPushButton>(win, "cmdAddActorActress")->click();
            win->runPendingEstimate();
            settle(win);
            frmViewListing *browser = ViewListingForm();
            if (IsFormLoaded(browser))
                CloseChildForm(browser);
            settle(main);
            resetPeakMemory();
            watch.start();
            t.start();
            cpu = processCpuMs();
            child<QPushButton>(win, "cmdSearch")->click();
            settle(browser);
            stop();
            s.count = browser->model()->movieCount();
        }
    } else if (what == QLatin1String("firstpage")) {
        CXMLReport(AppFolderPath()).WriteXML(false);  // up to date
        // The first paint of the viewer's page with text on it ends the wait.
        spy.onPaint = [&](QObject *o) {
            frmReportView *view = ReportViewForm();
            if (!stopped && view && o == view->web()->viewport() && !view->web()->document()->isEmpty())
                stop();
        };
        resetPeakMemory();
        watch.start();
        t.start();
        cpu = processCpuMs();
        ShowReportView(10);
        settle(ReportViewForm());
        spy.onPaint = {};
        if (!stopped)
            stop();
        s.count = ReportViewForm()->pageCount();
    } else if (what == QLatin1String("allitems") || what == QLatin1String("regen") || what == QLatin1String("browser")) {
        CXMLReport(AppFolderPath()).WriteXML(false);  // up to date
        if (what == QLatin1String("regen"))
            QFile::remove(folder + QStringLiteral("/Reports/report.dat"));  // the reports are due
        if (what == QLatin1String("browser")) {
            ShowReportView(10);
            settle(main);
        }
        frmReportView::setOpener([](const QString &) {});
        resetPeakMemory();
        watch.start();
        t.start();
        cpu = processCpuMs();
        if (what != QLatin1String("browser")) {
            ShowReportView(10);
            settle(ReportViewForm());
        } else {
            ReportViewForm()->openInBrowser();
            settle(ReportViewForm());
        }
        stop();
        s.count = ReportViewForm()->pageCount();
        if (qEnvironmentVariableIsSet("VN_BENCH_PARTS")) {
            const QString file = folder + QStringLiteral("/Reports/AllMovies.xml");
            QElapsedTimer p;
            p.start();
            ReportPages pages;
            QString why, html;
            pages.open(file, &why);
            const double open = p.nsecsElapsed() / 1e6;
            p.restart();
            const QByteArray doc = pages.pageDocument(0, &why);
            platform::renderXmlData(file, &doc, &html, &why);
            const double render = p.nsecsElapsed() / 1e6;
            p.restart();
            platform::WebView view;
            view.resize(1000, 700);
            view.showHtml(html, file);
            view.grab();
            std::fprintf(stderr, "parts: open %.1f ms, render %.1f ms, show %.1f ms\n", open, render, p.nsecsElapsed() / 1e6);
        }
    } else if (what == QLatin1String("jump")) {
        CXMLReport(AppFolderPath()).WriteXML(false);  // up to date
        ShowReportView(10);
        settle(ReportViewForm());
        frmReportView *view = ReportViewForm();
        // Until every page is known: a jump asks for the last one.
        QElapsedTimer scan;
        scan.start();
        while (view->pageCount() > 0 && !view->allPagesKnown() && scan.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        auto *last = child<QPushButton>(view, "cmdLast");
        resetPeakMemory();
        watch.start();
        t.start();
        cpu = processCpuMs();
        last->click();
        settle(view);
        stop();
        s.count = view->currentPage() + 1;
    } else if (what == QLatin1String("store")) {
        ShowViewListing();
        frmViewListing *browser = ViewListingForm();
        settle(browser);
        // The browser's work behind its first paint (the movies' keys) done, as a user who
        // opens an entry finds it.
        for (int i = 0; i < 400; ++i)
            QCoreApplication::processEvents();
        // A movie from the middle of the tree, opened as the popup's Edit opens it.
        MovieTreeModel *model = browser->model();
        const qint32 id = std::max(1, movies / 2);
        const QModelIndex node = model->indexOfMovie(id);
        if (!node.isValid()) {
            std::fprintf(stderr, "no movie %d in the tree\n", id);
            return 2;
        }
        // Clicked first: the popup acts on a movie whose details the browser shows.
        browser->tree()->scrollTo(node);
        browser->tree()->setCurrentIndex(node);
        browser->tv_Click();
        settle(main);
        AddMovieOpenOnMovie(MovieRef{id, model->key(node), model->text(node), std::nullopt});
        frmAddMovie *editor = AddMovieForm();
        settle(main);
        if (qEnvironmentVariableIsSet("VN_BENCH_CLOSED_BROWSER")) {
            CloseChildForm(browser);
            settle(main);
        }
        child<QPlainTextEdit>(editor, "txtPlot")->setPlainText(QStringLiteral("Changed at %1").arg(QDateTime::currentMSecsSinceEpoch()));
        auto *store = child<QAbstractButton>(editor, "cmdStore");
        settle(main);
        resetPeakMemory();
        watch.start();
        t.start();
        cpu = processCpuMs();
        store->click();
        const double clicked = t.nsecsElapsed() / 1e6, clickCpu = processCpuMs() - cpu;
        settle(main);
        stop();
        if (qEnvironmentVariableIsSet("VN_BENCH_PARTS"))
            std::fprintf(stderr, "parts: click %.1f ms (CPU %.1f ms), then events and paint\n", clicked, clickCpu);
        s.count = editor->isVisible() ? 0 : model->movieCount();
        if (qEnvironmentVariableIsSet("VN_BENCH_PARTS")) {
            QElapsedTimer p;
            p.start();
            MovieCounts(G().CatalogConnectString);
            std::fprintf(stderr, "parts: counts %.1f ms\n", p.nsecsElapsed() / 1e6);
        }
    } else {
        std::fprintf(stderr, "unknown measure %s\n", qPrintable(what));
        return 2;
    }
    if (!stopped)
        stop();
    std::printf("RESULT %.2f %.1f %.1f %.2f %d %d\n", s.ms, s.peakMB, s.gapMs, s.cpuMs, s.busy, s.count);
    std::fflush(stdout);
    // What is left is not the user's wait, but for the child's own temporary folder, which
    // leaving at once would keep.
    root.remove();
    std::_Exit(0);
}

// --- the parent: new processes, medians --------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int runParent(const QStringList &whats, const QList<int> &sizes, int runs)
{
    std::printf("%-9s %8s %10s %10s %10s %9s %9s %6s %8s\n", "measure", "movies", "median_ms", "min_ms", "max_ms",
                "peak_MB", "gap_ms", "busy", "count");
    for (const QString &what : whats) {
        std::map<int, double> medians;
        for (int movies : sizes) {
            std::vector<double> ms, peak, gap, cpu;
            int busy = 0, count = 0;
            for (int r = 0; r < runs; ++r) {
                QProcess p;
                p.setProcessChannelMode(QProcess::SeparateChannels);
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), what, QString::number(movies)});
                p.waitForFinished(-1);
                const QByteArray out = p.readAllStandardOutput();
                const qsizetype at = out.indexOf("RESULT ");
                if (at < 0) {
                    std::fprintf(stderr, "%s at %d: no result\n%s\n", qPrintable(what), movies,
                                 p.readAllStandardError().constData());
                    break;
                }
                const QList<QByteArray> f = out.mid(at + 7).trimmed().split(' ');
                ms.push_back(f.value(0).toDouble());
                peak.push_back(f.value(1).toDouble());
                gap.push_back(f.value(2).toDouble());
                cpu.push_back(f.value(3).toDouble());
                busy += f.value(4).toInt();
                count = f.value(5).toInt();
            }
            if (ms.empty())
                continue;
            medians[movies] = median(ms);
            std::printf("%-9s %8d %10.1f %10.1f %10.1f %9.1f %9.1f %3d/%-2d %8d\n", qPrintable(what), movies, median(ms),
                        *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                        median(peak), median(gap), busy, static_cast<int>(ms.size()), count);
            std::printf("%-9s %8d %10.1f   (CPU ms, every thread)\n", "", movies, median(cpu));
            std::fflush(stdout);
        }
        // Growth from one size to the next: 10x the movies at linear cost gives 10x the time.
        QStringList growth;
        int previous = 0;
        for (const auto &[movies, m] : medians) {
            if (previous && medians[previous] > 0)
                growth << QStringLiteral("%1->%2: x%3").arg(previous).arg(movies).arg(m / medians[previous], 0, 'f', 1);
            previous = movies;
        }
        if (!growth.isEmpty())
            std::printf("%-9s growth %s\n", qPrintable(what), qPrintable(growth.join(QStringLiteral(", "))));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vondrel"));
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    QDir(root.path()).mkpath(QStringLiteral("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.filePath(QStringLiteral("config")));
    platform::MessageBox::setAnswerer([](const platform::MsgRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MsgAnswer::Ok;
    });

    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return runChild(args.at(2), args.at(3).toInt(), root);

    QStringList whats = {QStringLiteral("tree"), QStringLiteral("search"), QStringLiteral("castcrew"),
                         QStringLiteral("estimate"),
                         QStringLiteral("allitems"), QStringLiteral("regen"), QStringLiteral("browser"),
                         QStringLiteral("firstpage"), QStringLiteral("jump"), QStringLiteral("store")};
    QList<int> sizes;
    for (const int64_t movies : BenchSizes({1000, 10000, 100000, 300000}))
        sizes << static_cast<int>(movies);
    int runs = 5;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--what"))
            whats = args.at(i + 1).split(QLatin1Char(','));
        else if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &n : args.at(i + 1).split(QLatin1Char(',')))
                sizes << n.toInt();
        } else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    }
    // Every catalogue made (or taken where it is kept) before the first run, copied to a folder
    // of this run, since the measures store movies and write reports beside it, and checked
    // and repaired there as the program's start-up does it. The children use the copies.
    const QString work = root.filePath(QStringLiteral("work"));
    for (int movies : sizes) {
        QString error;
        const QString folder = work + QStringLiteral("/catalogue-%1").arg(movies);
        if (!CopyBenchCatalogue(root.path(), movies, folder, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        G().AppFolder = folder;
        G().CatalogConnectString = folder + QStringLiteral("/Vondrel.mdb");
        CFormat(folder).CreateDBStruct();
    }
    qputenv("VN_BENCH_CATALOGUE", QFile::encodeName(work));
    return runParent(whats, sizes, runs);
}
