#pragma once
// A case's application folder with a small catalogue holding the tables the reports read.
#include "tests/support/TestEnv.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vntest {

class ReportEnv : public Env {
protected:
    // Creates "Vondrel.mdb" through the catalogue builder (a copy of the one made for the whole
    // test program).
    void createCatalogue();
    // A lookup list entry that movie or crew rows need ("StudioList", "PeoplePositionList" ...).
    void addLookup(const QString &table, const QString &value);
    // Runs one statement with positional values; fails the case on an error.
    void exec(const QString &sql, const QVariantList &values = {});
    // A movie row from column -> value (ID and Modified taken care of); returns its ID.
    qint64 addMovie(const QVariantMap &columns);
    void addCast(qint64 id, const QVariant &title, const QVariant &actor, const QVariant &character);
    void addCrew(qint64 id, const QVariant &title, const QVariant &name, const QVariant &position);

    QString reports(const QString &file) const { return path(QStringLiteral("Reports/") + file); }
    QByteArray report(const QString &file) const { return readFile(QStringLiteral("Reports/") + file); }
    QString logText() const { return QString::fromUtf8(readFile(QStringLiteral("Log.dat"))); }
};

// Renders an XML file through its style sheet; the error message when that fails.
QString renderError(const QString &xmlPath);

} // namespace vntest
