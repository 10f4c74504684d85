// A store of the record editor that the system kills between its steps (SIGKILL, as a crash
// or a shut-down of the machine would): copies the picture in as the editor does, then dies
// once the copy is staged, once it is placed under the cover's name inside the store's
// transaction (before the commit), or once the store is committed, before the copy goes to
// the picture folder.
#include "catalog/MovieStoreSteps.h"
#include "core/Globals.h"
#include "movie_editor/CoverFiles.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <stdexcept>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray step = argc == 5 ? QByteArray(argv[3]) : QByteArray();
    if (step != "staged" && step != "placed" && step != "committed") {
        std::fprintf(stderr, "usage: vn_test_killedstore APPFOLDER PICTURE staged|placed|committed MOVIE_ID\n");
        return 2;
    }
    G().AppFolder = QString::fromLocal8Bit(argv[1]);
    G().CatalogConnectString = QDir(G().AppFolder).filePath(QStringLiteral("Vondrel.mdb"));

    auto staged = editor::StageCover(QString::fromLocal8Bit(argv[2]), QString(), false);
    if (!staged.ok()) {
        std::fprintf(stderr, "staging failed: %s\n", qPrintable(staged.error));
        return 3;
    }
    if (step == "staged")
        std::raise(SIGKILL);

    catalog::MovieRecord movie;
    movie.ID = QString::fromLatin1(argv[4]).toInt();
    movie.Title = QStringLiteral("Stored while killed");
    catalog::StoreSteps steps;
    steps.covers = [&](qint32 id, const catalog::StoredColumns &stored, std::optional<QString> &front,
                       std::optional<QString> &) {
        const auto cover = editor::PlaceCover(staged.value, true, id, stored.FrontCoverID);
        if (!cover.ok())
            throw std::runtime_error(cover.error.toStdString());
        front = cover.value;
        if (step == "placed")
            std::raise(SIGKILL);
    };
    const auto stored = catalog::StoreMovieWithSteps(G().CatalogConnectString, movie, steps);
    if (stored.ok())
        std::raise(SIGKILL);  // before SettleCovers
    std::fprintf(stderr, "the store was not killed: %s\n", qPrintable(stored.error));
    return 4;
}
