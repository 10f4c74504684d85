#pragma once
// Inside catalog/ only: how a whole change or read runs on its own connection, and the
// values every writer binds.
#include "catalog/Outcome.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace catalog {

inline QVariant nullValue()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// A text for binding: the driver binds a null QString as Null, which an empty text is not.
inline QVariant textValue(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// Opens the catalogue and runs `work` on it inside one transaction when `write` is set;
// failures become the error text and, for a write, leave nothing changed.
template <typename T, typename Work>
Outcome<T> onCatalog(const QString &catalog, const char *owner, bool write, Work &&work)
{
    return OnCatalog<T>(catalog, write ? DbOpenMode::ReadWrite : DbOpenMode::ReadOnly, QLatin1String(owner),
                        [&](QSqlDatabase &db) {
                            if (!write)
                                return work(db);
                            Transaction t(db);
                            T value = work(db);
                            t.commit();
                            return value;
                        });
}

template <typename Work>
Outcome<void> changeCatalog(const QString &catalog, const char *owner, Work &&work)
{
    return Outcome<void>{onCatalog<bool>(catalog, owner, true, [&](QSqlDatabase &db) {
                             work(db);
                             return true;
                         }).error};
}

} // namespace catalog
