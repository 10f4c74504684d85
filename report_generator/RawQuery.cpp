#include "report_generator/RawQuery.h"
#include "core/Database.h"

#include <QLocale>
#include <QSqlDriver>

#include <sqlite3.h>


namespace vnpages {

namespace {

QString shortestNumber(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

RawQuery::RawQuery(QSqlDatabase &db)
{
    m_db = SqliteHandle(db);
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

void RawQuery::bindInteger(int position, qint64 value)
{
    if (m_stmt && sqlite3_bind_int64(m_stmt, position, value) != SQLITE_OK)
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

RawQuery::Type RawQuery::type(int column) const
{
    return static_cast<Type>(sqlite3_column_type(m_stmt, column));
}

QVariant RawQuery::value(int column) const
{
    switch (type(column)) {
    case Null:
        return QVariant(QMetaType::fromType<QString>());
    case Integer:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case Float:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case Blob:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default: {
        const void *t = sqlite3_column_text16(m_stmt, column);
        return QVariant(QString(static_cast<const QChar *>(t), sqlite3_column_bytes16(m_stmt, column) / 2));
    }
    }
}

qint64 RawQuery::integer(int column) const
{
    return type(column) == Integer ? sqlite3_column_int64(m_stmt, column) : value(column).toLongLong();
}

const char *RawQuery::bytes(int column, int *size) const
{
    const char *b = nullptr;
    const Type t = type(column);
    if (t == Text)
        b = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    else if (t == Blob)
        b = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    *size = b ? sqlite3_column_bytes(m_stmt, column) : 0;
    return b ? b : "";
}

void RawQuery::append(std::string &out, int column, bool escape) const
{
    switch (type(column)) {
    case Null:
        return;
    case Integer: {
        const sqlite3_int64 v = sqlite3_column_int64(m_stmt, column);
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        char digits[24];
        char *p = digits + sizeof digits;
        do {
            *--p = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            *--p = '-';
        out.append(p, size_t(digits + sizeof digits - p));
        return;
    }
    case Float:
        appendLatin1(out, shortestNumber(sqlite3_column_double(m_stmt, column)), escape);
        return;
    case Blob: {
        int size = 0;
        const char *b = bytes(column, &size);
        appendLatin1(out, QString::fromUtf8(b, size), escape);
        return;
    }
    default: {
        int size = 0;
        const char *t = bytes(column, &size);
        if (appendUtf8(out, t, size, escape))
            return;
        // Bytes that are not well-formed, as SQLite turns them into UTF-16 for the Qt layer.
        const void *w = sqlite3_column_text16(m_stmt, column);
        appendLatin1(out, QStringView(static_cast<const char16_t *>(w), sqlite3_column_bytes16(m_stmt, column) / 2), escape);
        return;
    }
    }
}

void RawQuery::text16(int column, std::u16string &out) const
{
    out.clear();
    switch (type(column)) {
    case Null:
        return;
    case Text: {
        int size = 0;
        const char *t = bytes(column, &size);
        if (utf8ToUtf16(t, size, out))
            return;
        const void *w = sqlite3_column_text16(m_stmt, column);
        out.assign(static_cast<const char16_t *>(w), size_t(sqlite3_column_bytes16(m_stmt, column) / 2));
        return;
    }
    default: {
        const QVariant v = value(column);
        const QString s = v.typeId() == QMetaType::Double ? shortestNumber(v.toDouble())
                          : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                 : v.toString();
        out.assign(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
        return;
    }
    }
}

} // namespace vnpages
