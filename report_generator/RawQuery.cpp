#include "report_generator/RawQuery.h"

#include <QLocale>
#include <QSqlDriver>

#include <sqlite3.h>

#include <cstdio>

namespace vnpages {

namespace {

bool allAscii(const unsigned char *text, int size)
{
    for (int i = 0; i < size; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

QString shortestNumber(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

RawQuery::RawQuery(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_db)
        m_error = QStringLiteral("The catalogue connection is not an SQLite connection.");
}

RawQuery::~RawQuery()
{
    sqlite3_finalize(m_stmt);
}

bool RawQuery::prepare(const char *sql)
{
    if (!m_db)
        return false;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

void RawQuery::bindText(int position, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (m_stmt && sqlite3_bind_text(m_stmt, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool RawQuery::next()
{
    if (!m_stmt || failed())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

int RawQuery::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString RawQuery::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool RawQuery::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant RawQuery::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default: {
        const void *t = sqlite3_column_text16(m_stmt, column);
        return QVariant(QString(static_cast<const QChar *>(t), sqlite3_column_bytes16(m_stmt, column) / 2));
    }
    }
}

const char *RawQuery::asciiText(int column, int *size) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return nullptr;
    const unsigned char *t = sqlite3_column_text(m_stmt, column);
    *size = sqlite3_column_bytes(m_stmt, column);
    return t && allAscii(t, *size) ? reinterpret_cast<const char *>(t) : nullptr;
}

void RawQuery::append(QByteArray &out, int column, bool escape) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER: {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(sqlite3_column_int64(m_stmt, column)));
        out.append(digits, n);
        return;
    }
    case SQLITE_FLOAT: {
        const QString n = shortestNumber(sqlite3_column_double(m_stmt, column));
        appendLatin1(out, n, escape);
        return;
    }
    case SQLITE_BLOB: {
        const QString s = QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                            sqlite3_column_bytes(m_stmt, column));
        appendLatin1(out, s, escape);
        return;
    }
    default: {
        int size = 0;
        if (const char *ascii = asciiText(column, &size)) {
            appendAscii(out, ascii, size, escape);
            return;
        }
        // Other text as SQLite turns it into UTF-16 for the Qt layer, invalid bytes included.
        const void *t = sqlite3_column_text16(m_stmt, column);
        const QStringView s(static_cast<const char16_t *>(t), sqlite3_column_bytes16(m_stmt, column) / 2);
        appendLatin1(out, s, escape);
        return;
    }
    }
}

void RawQuery::text16(int column, std::u16string &out) const
{
    out.clear();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
    case SQLITE_BLOB: {
        const QVariant v = value(column);
        const QString s = v.typeId() == QMetaType::Double ? shortestNumber(v.toDouble())
                          : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                 : v.toString();
        out.assign(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
        return;
    }
    default: {
        int size = 0;
        if (const char *ascii = asciiText(column, &size)) {
            out.assign(ascii, ascii + size);
            return;
        }
        const void *t = sqlite3_column_text16(m_stmt, column);
        out.assign(static_cast<const char16_t *>(t), size_t(sqlite3_column_bytes16(m_stmt, column) / 2));
        return;
    }
    }
}

} // namespace vnpages
