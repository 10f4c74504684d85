// vn_genrefdb FILE N [SEED]: writes a reference database of N made-up movies to FILE.
#include "bench/ReferenceGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

// Turns the command line into one GenerateReferenceDb call and reports the elapsed time on stdout;
// exits with 2 for bad arguments, 1 when generation fails, 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // okSeed starts true because SEED may be left out, in which case 1 is used.
    bool okN = false, okSeed = true;
    const int n = args.size() >= 3 ? args.at(2).toInt(&okN) : 0;
    const quint32 seed = args.size() >= 4 ? args.at(3).toUInt(&okSeed) : 1u;
    // N of 0 passes; "-5" or "12x" gets the usage text.
    if (args.size() < 3 || args.size() > 4 || !okN || n < 0 || !okSeed) {
        err << "usage: vn_genrefdb FILE N [SEED]\n";
        return 2;
    }
    const QString file = QDir().absoluteFilePath(args.at(1));
    QElapsedTimer t;
    t.start();
    QString error;
    if (!GenerateReferenceDb(file, n, seed, &error)) {
        err << "vn_genrefdb: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << "Wrote " << n << " movies to " << file << " in " << t.elapsed() << " ms\n";
    return 0;
}
