// The main window's movie actions on generated catalogues: the upload of 10,000 pending
// movies (with 5 to 15 cast and 3 to 7 crew rows each) to vn_lookupserver, and deleting one
// movie from a catalogue of 100,000 (the archive in one transaction, the status-bar counts
// and the browser's hand-off).
//
// The catalogues are made by vn_gencatalog, or taken from $VN_BENCH_CATALOGUE when that
// names a folder holding a Vondrel.mdb of the right size; either way the runs use a copy.
// Settings and the application folder are scratch folders, never the user's own.
#include "bench/BenchSupport.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "main_window/MDIMain.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QTemporaryDir *g_root = nullptr;
// Not owned here: main holds the window and clears it after the benchmarks have run.
MDIMain *g_main = nullptr;
// The texts of the message boxes in the order shown, added by the answerer in main. Each iteration
// clears the list first, so what it reads afterwards is from its own run.
QStringList g_messages;

// Only names the folder; main creates it before anything is copied there.
QString home()
{
    return g_root->filePath(QStringLiteral("home"));
}

// A fresh copy of a generated catalogue of `movies` as the program's catalogue.
bool useCatalogue(int movies, QString *error)
{
    // On failure the result is empty and `error` carries the reason to the caller's SkipWithError.
    const QString source = BenchCatalogue(g_root->path(), movies, error);
    if (source.isEmpty())
        return false;
    const QString target = home() + QStringLiteral("/Vondrel.mdb");
    // QFile::copy does not overwrite, so the last benchmark's file has to go first. A leftover
    // write-ahead log beside the new file could be taken by SQLite as belonging to it.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (!QFile::copy(source + QStringLiteral("/Vondrel.mdb"), target)) {
        *error = QStringLiteral("cannot copy the catalogue from ") + source;
        return false;
    }
    G().CatalogConnectString = target;
    return true;
}

// Gives the first column of the first row, or for a statement without rows, such as the UPDATE
// below, the number of rows changed; -1 means the statement failed. The connection lasts for this
// one call, so none stays open during the timed work.
int scalar(const QString &sql)
{
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, QStringLiteral("bench"));
    QSqlQuery q(c.db());
    if (!q.exec(sql))
        return -1;
    return q.next() ? q.value(0).toInt() : q.numRowsAffected();
}

void BM_UploadPendingMovies(benchmark::State &state)
{
    const int movies = static_cast<int>(state.range(0));
    QString error;
    if (!useCatalogue(movies, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_lookupserver"),
                 {QStringLiteral("--lifetime"), QStringLiteral("1200")});
    QByteArray out;
    // Waits for a whole line, at most 10 seconds for each piece of output, since the address may
    // come in parts.
    while (!out.contains('\n') && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const qsizetype at = out.indexOf("http://");
    if (at < 0) {
        state.SkipWithError("vn_lookupserver did not start");
        return;
    }
    // Must be written before UploadMovies runs, which is given no address.
    platform::SettingsStore::writeText(QString(), QStringLiteral("LookupServer"), QString::fromUtf8(out.mid(at).trimmed()));

    double peak = 0;
    int left = 0;
    bool done = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Marks the whole catalogue as pending again, so the second iteration has as much to send
        // as the first.
        scalar(QStringLiteral("UPDATE Vondrel SET Uploaded = 0"));
        g_messages.clear();
        resetPeakMemory();
        state.ResumeTiming();
        g_main->UploadMovies();
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB());
        // A sum over the iterations: 3 movies left in the first and 2 in the second are reported
        // as 5.
        left += scalar(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Uploaded = 0"));
        // The closing message must be the only one. An extra message fails the run just as a
        // missing one does, and a later good iteration does not make up for it.
        done = done && g_messages == QStringList{QStringLiteral("Done With the upload!")};
        state.ResumeTiming();
    }
    server.kill();
    server.waitForFinished(5000);
    if (!done)
        state.SkipWithError("the upload did not end with its closing message; see the run log");
    state.counters["left_pending"] = left;
    state.counters["peak_MB"] = peak;
    // Counts the movies of all iterations against the time with the pauses left out: 2 × 10,000 in
    // 8 seconds give 2,500.
    state.counters["movies_per_s"] =
        benchmark::Counter(static_cast<double>(movies) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The catalogue is copied once per call and not between iterations, so each delete works on what
// the earlier ones left.
void BM_DeleteOneMovie(benchmark::State &state)
{
    QString error;
    if (!useCatalogue(static_cast<int>(state.range(0)), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const int movies = static_cast<int>(state.range(0));
    qint32 id = 1;
    bool deleted = true;
    for (auto _ : state) {
        state.PauseTiming();
        g_messages.clear();
        // The popup acts on the movie set here, so this comes before the click; it is outside the
        // clock.
        g_main->moviePopup().setMovie(MovieRef{id, QStringLiteral("K%1").arg(id), QStringLiteral("any"), std::nullopt});
        state.ResumeTiming();
        g_main->moviePopup().menuMovieEditDelete_Click();
        state.PauseTiming();
        // Looks at the second message. value() gives an empty string when fewer came, so a delete
        // that stopped after its first message counts as failed.
        deleted = deleted && g_messages.value(1) == QLatin1String("Movie Deleted");
        // Steps by 997 and stays within 1 to `movies`: 1, 998, 1995 and so on. With 100,000 movies
        // the twentieth id is 18,944, so the run does not wrap around.
        id = (id + 996) % movies + 1;  // spread over the file, each movie once
        state.ResumeTiming();
    }
    if (!deleted)
        state.SkipWithError("a delete failed; see the run log");
    // Counts the whole archive table, so rows already in the copied catalogue would be included.
    state.counters["archived"] = scalar(QStringLiteral("SELECT count(*) FROM DeletedMovies"));
}

} // namespace

BENCHMARK(BM_UploadPendingMovies)->Arg(BenchMovies(10000))->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteOneMovie)->Arg(BenchMovies(100000))->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    QDir(root.path()).mkpath(QStringLiteral("home"));
    qputenv("VONDREL_HOME", QFile::encodeName(home()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + QStringLiteral("/config"));

    // The login and the program's state are set directly, as no login window is used, and before
    // the main window is built and loaded.
    G().AppFolder = home();
    G().LoggedIn = true;
    G().PermissionLevel = kLevelAdmin;
    G().ProgramStatus = peReady;
    // Nobody is there to press a button, so each box is answered at once: Yes to a Yes/No
    // question, which lets the delete go ahead, and Ok to the others.
    platform::MessageBox::setAnswerer([](const platform::MsgRequest &r) {
        g_messages << r.text;
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    });
    auto window = std::make_unique<MDIMain>();
    g_main = window.get();
    // Code that asks for the main window through its link gets this one, from before Form_Load
    // until the provider is cleared below.
    SetMainWindowProvider([] () -> MainWindowLink * { return g_main; });
    window->Form_Load();

    const int rc = RunBenchmarks(argc, argv, home() + QStringLiteral("/Log.dat"));
    // The link is cleared before the window is destroyed, so that nobody is handed a dead pointer.
    // The answerer goes last, so a message shown while the window closes still gets its answer.
    SetMainWindowProvider({});
    ForgetMainWindow();
    window.reset();
    platform::MessageBox::setAnswerer({});
    return rc;
}
