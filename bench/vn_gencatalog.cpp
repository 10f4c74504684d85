// vn_gencatalog FOLDER N [SEED]: writes a catalogue of N movies as FOLDER/Vondrel.mdb.
#include "bench/CatalogGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    bool okN = false, okSeed = true;
    const int n = args.size() >= 3 ? args.at(2).toInt(&okN) : 0;
    const quint32 seed = args.size() >= 4 ? args.at(3).toUInt(&okSeed) : 1u;
    if (args.size() < 3 || args.size() > 4 || !okN || n < 0 || !okSeed) {
        err << "usage: vn_gencatalog FOLDER N [SEED]\n";
        return 2;
    }
    const QString folder = QDir(args.at(1)).absolutePath();
    // The builder's log lines go beside the catalogue they are about.
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    QElapsedTimer t;
    t.start();
    QString error;
    if (!GenerateCatalog(folder, n, seed, &error)) {
        err << "vn_gencatalog: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << "Wrote " << n << " movies to " << folder << "/Vondrel.mdb in " << t.elapsed() << " ms\n";
    return 0;
}
