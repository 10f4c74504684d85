// The record editor on a catalogue of 100,000 movies: loading a movie into the window, and
// storing one with 10 cast and 5 crew entries (new, then edited), as the user waits for them.
#include "bench/BenchSupport.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "catalog/MovieStoreSteps.h"
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "movie_editor/frmAddMovie.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QTemporaryDir *g_root = nullptr;
const int kMovies = BenchMovies(100000);

frmAddMovie *editorOn(benchmark::State &state)
{
    // A copy of its own: the stores change the catalogue, which a kept one would carry into
    // the next benchmark that reads it.
    QString error;
    const QString folder = g_root->filePath(QStringLiteral("home"));
    if (!CopyBenchCatalogue(g_root->path(), kMovies, folder, &error)) {
        state.SkipWithError(qPrintable(error));
        return nullptr;
    }
    G().AppFolder = folder;
    G().CatalogConnectString = folder + QStringLiteral("/Vondrel.mdb");
    G().PermissionLevel = kLevelAdmin;
    static frmAddMovie *form = nullptr;
    if (!form) {
        form = new frmAddMovie;
        form->Form_Load();
        form->show();
    }
    return form;
}

// One of the editor's controls, by its objectName.
template <typename W>
W *control(const frmAddMovie *f, const char *name)
{
    return f->findChild<W *>(QLatin1String(name));
}

void fillPeople(frmAddMovie *f)
{
    for (int i = 0; i < 10; ++i) {
        control<QLineEdit>(f, "txtActorName")->setText(QStringLiteral("Zoë Oconnor %1").arg(i));
        control<QLineEdit>(f, "txtCharacterPlayed")->setText(QStringLiteral("Herself"));
        f->cmdAdd_Click();
    }
    auto *jobs = control<QComboBox>(f, "cboJobFunction");
    jobs->setCurrentIndex(jobs->findText(QStringLiteral("Writer")));
    for (int i = 0; i < 5; ++i) {
        control<QLineEdit>(f, "txtName")->setText(QStringLiteral("Jean Luc Dvořák %1").arg(i));
        f->cmdAddDirProdWrit_Click();
    }
}

void BM_EditorLoadMovie(benchmark::State &state)
{
    frmAddMovie *f = editorOn(state);
    if (!f)
        return;
    qint32 id = 1;
    for (auto _ : state) {
        f->LoadEntriesFromDB(QString(), id);
        if (!f->isEditMode()) {
            state.SkipWithError("the movie could not be loaded");
            break;
        }
        id = (id + 996) % kMovies + 1;  // spread over the file
    }
}

// A new movie: the store, the cleared form with its lists refilled and the status counts.
void BM_EditorStoreNewMovie(benchmark::State &state)
{
    frmAddMovie *f = editorOn(state);
    if (!f)
        return;
    f->Form_Load();
    QLineEdit *title = control<QLineEdit>(f, "txtTitle");
    for (auto _ : state) {
        state.PauseTiming();
        title->setText(QStringLiteral("L'Été d'un \"Bench\" & Co"));
        fillPeople(f);
        state.ResumeTiming();
        f->StoreUpdateMovie();
        if (!title->text().isEmpty()) {
            state.SkipWithError("the movie was not stored");
            break;
        }
    }
}

// An edited movie with 10 cast and 5 crew entries: the store and the window's close.
void BM_EditorStoreEditedMovie(benchmark::State &state)
{
    frmAddMovie *f = editorOn(state);
    if (!f)
        return;
    qint32 id = 7;
    QPlainTextEdit *plot = control<QPlainTextEdit>(f, "txtPlot");
    for (auto _ : state) {
        state.PauseTiming();
        f->LoadEntriesFromDB(QString(), id);
        plot->setPlainText(QStringLiteral("Changed %1").arg(id));
        state.ResumeTiming();
        f->StoreUpdateMovie();
        if (f->isVisible()) {
            state.SkipWithError("the movie was not stored");
            break;
        }
        state.PauseTiming();
        f->show();
        id = (id + 996) % kMovies + 1;
        state.ResumeTiming();
    }
}

// The parts of a store apart: the one transaction the editor runs (movie, 10 cast, 5 crew,
// the status read and the cover step), the refill of the lists after a new movie, and the
// status-bar counts.
void BM_EditorStoreTransaction(benchmark::State &state)
{
    if (!editorOn(state))
        return;
    auto loaded = catalog::LoadMovie(G().CatalogConnectString, 11);
    if (!loaded.ok() || !loaded.value) {
        state.SkipWithError("the template movie could not be loaded");
        return;
    }
    catalog::MovieRecord m = *loaded.value;
    m.Cast.resize(10, catalog::CastEntry{QStringLiteral("Zoë O'Connor"), QStringLiteral("Herself")});
    m.Crew.resize(5, catalog::CrewEntry{QStringLiteral("Jean Luc Dvořák"), QStringLiteral("Writer")});
    catalog::StoreSteps steps;
    steps.beforeWrite = [](const catalog::StoredColumns &stored, catalog::MovieRecord &r) { r.Status = stored.Status; };
    steps.covers = [](qint32, const catalog::StoredColumns &stored, std::optional<QString> &front,
                      std::optional<QString> &back) {
        front = stored.FrontCoverID;
        back = stored.BackCoverID;
    };
    for (auto _ : state) {
        const auto out = catalog::StoreMovieWithSteps(G().CatalogConnectString, m, steps);
        if (!out.ok()) {
            state.SkipWithError(qPrintable(out.error));
            break;
        }
    }
}

void BM_EditorRefreshLists(benchmark::State &state)
{
    frmAddMovie *f = editorOn(state);
    if (!f)
        return;
    for (auto _ : state)
        f->RefreshCombos();
}

void BM_StatusCounts(benchmark::State &state)
{
    if (!editorOn(state))
        return;
    for (auto _ : state)
        MovieCounts(G().CatalogConnectString);
}

} // namespace

BENCHMARK(BM_EditorStoreTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorRefreshLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatusCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorLoadMovie)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorStoreNewMovie)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorStoreEditedMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    g_root = &root;
    // No benchmark may wait on a message box: each is reported and answered No.
    platform::MessageBox::setAnswerer([](const platform::MsgRequest &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MsgAnswer::No;
    });
    qputenv("VONDREL_HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    return RunBenchmarks(argc, argv, root.filePath(QStringLiteral("home/Log.dat")));
}
