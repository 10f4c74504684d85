// Another instance of the program storing movies: stores titles one by one through the
// catalogue's own routines and prints "stored TITLE" for each store reported as done and
// "failed TITLE: WHY" for each that failed.
#include "catalog/SqlUtil.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: vn_test_storeloop CATALOGUE COUNT PREFIX\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLatin1(argv[2]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    QTextStream out(stdout);
    for (int i = 0; i < count; ++i) {
        const QString title = prefix + QString::number(i);
        const catalog::Outcome<bool> r =
            catalog::OnCatalog<bool>(file, DbOpenMode::ReadWrite, QStringLiteral("store"), [&](QSqlDatabase &db) {
                catalog::Transaction tx(db);
                catalog::ExecBound(db, QStringLiteral("INSERT INTO Vondrel (Title) VALUES (?)"), {title}, QStringLiteral("storing"));
                tx.commit();
                return true;
            });
        if (r.error.isEmpty())
            out << "stored " << title << Qt::endl;
        else
            out << "failed " << title << ": " << r.error << Qt::endl;
    }
    return 0;
}
