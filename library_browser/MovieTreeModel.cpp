#include "library_browser/MovieTreeModel.h"

#include <QFont>
#include <QTimer>
#include <algorithm>

using catalog::CrewEntry;
using catalog::MovieRecord;

struct MovieTreeModel::Node {
    Kind kind = Kind::Root;
    Node *parent = nullptr;
    int row = 0;
};

struct MovieTreeModel::DetailNode : Node {
    QString key;
    QString text;
    std::vector<std::unique_ptr<DetailNode>> children;
};

struct MovieTreeModel::MovieNode : Node {
    qint32 id = 0;
    bool loaded = false;
    bool bold = false;
    std::optional<catalog::MovieStatus> status;
    QString title;
    QString key;
    QString marker;
    std::vector<std::unique_ptr<DetailNode>> children;
};

struct MovieTreeModel::RootNode : Node {
    QString key;
    QString text;
    std::vector<MovieNode *> movies;
};

namespace {

const QString kLoadSubs = QStringLiteral("LoadSubs KEY:#");
const QString kLoaded = QStringLiteral("Loaded KEY:#");

qint32 secondsSinceMidnight(const QTime &time)
{
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    int s = ms / 1000;
    const int rest = ms % 1000;
    if (rest > 500 || (rest == 500 && s % 2 == 1))
        ++s;
    return s;
}

// "(" + the seconds since midnight + ")", the end of every node key.
QString keySuffix(const QTime &time)
{
    return QLatin1Char('(') + QString::number(secondsSinceMidnight(time)) + QLatin1Char(')');
}

// The crew positions that get a group, with the group's text and the key prefixes.
struct CrewGroup {
    const char *position;
    const char *text;
    const char *groupPrefix;
    const char *memberPrefix;
};
constexpr CrewGroup kCrewGroups[] = {
    {"Writer", "Writers", "#Writer-", "#Writer#"},
    {"Director", "Directors", "#Director-", "#Director#"},
    {"Producer", "Producers", "#Producer-", "#Producer#"},
    {"Executive Producer", "ExecProducers", "#ExecProducer-", "#ExecProducer#"},
};

} // namespace

MovieTreeModel::MovieTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_clock([] { return QTime::currentTime(); })
{
}

MovieTreeModel::~MovieTreeModel() = default;

void MovieTreeModel::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QTime::currentTime(); });
}

namespace {

// The text without ",", blanks, ";" and ".", followed by the suffix: one pass, one allocation.
QString keyOf(const QString &text, const QString &suffix)
{
    QString key(text.size() + suffix.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u != u',' && u != u' ' && u != u';' && u != u'.')
            *out++ = c;
    }
    for (const QChar c : suffix)
        *out++ = c;
    key.truncate(out - key.constData());
    return key;
}

} // namespace

QString MovieTreeModel::MakeNodeKey(const QString &text, const QTime &time)
{
    return keyOf(text, keySuffix(time));
}

QString MovieTreeModel::MakeNodeKey(const QString &text) const
{
    return MakeNodeKey(text, m_clock());
}

std::optional<qint32> MovieTreeModel::IdFromTag(const QString &tag)
{
    const qsizetype start = tag.indexOf(QLatin1Char('#'));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = tag.indexOf(QLatin1Char('#'), start + 1);
    if (end < 0)
        return std::nullopt;
    bool ok = false;
    const qint32 id = tag.mid(start + 1, end - start - 1).trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(id) : std::nullopt;
}

QString MovieTreeModel::freeKey(QString key, int &collisions) const
{
    ensureKeys();
    while (m_byKey.contains(key))
        key += QString::number(++collisions);
    return key;
}

void MovieTreeModel::setList(const catalog::MovieList &list, const std::function<void()> &progress)
{
    // The new tree is built beside the one shown, which stays whole while `progress` lets
    // events run, and replaces it in one step.
    const quint64 generation = ++m_listGeneration;
    std::vector<std::unique_ptr<RootNode>> roots;
    std::vector<MovieNode> movies;
    QHash<QString, Node *> byKey;

    const auto rootFor = [&roots, &byKey](const QString &format) {
        QString key = QStringLiteral("OTHRoot"), text = QStringLiteral("Other(s)");
        if (format == QLatin1String("DVD"))
            key = QStringLiteral("DVDRoot"), text = QStringLiteral("DVD(s)");
        else if (format == QLatin1String("VHS"))
            key = QStringLiteral("VHSRoot"), text = QStringLiteral("VHS(s)");
        for (const auto &r : roots)
            if (r->key == key)
                return r.get();
        auto root = std::make_unique<RootNode>();
        root->kind = Kind::Root;
        root->row = static_cast<int>(roots.size());
        root->key = key;
        root->text = text;
        byKey.insert(key, root.get());
        roots.push_back(std::move(root));
        return roots.back().get();
    };
    for (const QString &format : list.Formats)
        rootFor(format);

    // The few marker texts are shared by all movies rather than copied into each.
    QStringList markers;
    const auto sharedMarker = [&markers](const QString &marker) {
        for (const QString &m : std::as_const(markers))
            if (m == marker)
                return m;
        markers << marker;
        return marker;
    };

    // One reading of the clock for the load: the local time costs a look at the time zone.
    const QString suffix = keySuffix(m_clock());
    const qsizetype n = list.Movies.size();
    movies.reserve(static_cast<size_t>(n));  // no reallocation: roots point into the vector
    byKey.reserve(n + 3);
    qsizetype sinceProgress = 0;
    for (const catalog::MovieListEntry &e : list.Movies) {
        // A format stored after the formats were read still gets its root.
        RootNode *root = rootFor(e.Format);
        MovieNode &m = movies.emplace_back();
        m.kind = Kind::Movie;
        m.parent = root;
        m.row = static_cast<int>(root->movies.size());
        m.id = e.ID;
        m.title = e.Title;
        m.status = e.Status;
        m.marker = sharedMarker(catalog::StatusMarker(e.Status));
        m.bold = catalog::StatusShownBold(e.Status);
        root->movies.push_back(&m);
        if (progress && ++sinceProgress == kProgressMovies) {
            sinceProgress = 0;
            progress();
        }
    }
    // Another list (or clear) came while events ran: this one is out of date.
    if (generation != m_listGeneration)
        return;

    beginResetModel();
    m_roots = std::move(roots);
    m_movies = std::move(movies);  // the nodes keep their addresses
    m_byKey = std::move(byKey);
    m_byId.clear();
    m_byIdMade = false;
    // The movies' keys are made in list order, exactly as if made here, but after the tree
    // shows (a few thousand at a time between events) or at once when one is needed first.
    m_keySuffix = suffix;
    m_keysMade = 0;
    m_keyCollisions = 0;
    if (m_movies.size() <= kKeysAtOnce)
        makeKeys(m_movies.size());
    else
        QTimer::singleShot(0, this, [this, generation] { makeKeysLater(generation); });
    endResetModel();
}

void MovieTreeModel::makeKeys(size_t upTo)
{
    upTo = std::min(upTo, m_movies.size());
    for (; m_keysMade < upTo; ++m_keysMade) {
        MovieNode &m = m_movies[m_keysMade];
        // A taken key gets the load's collision count appended until it is free (one look
        // in the index per try).
        QString key = keyOf(m.title, m_keySuffix);
        for (;;) {
            Node *&slot = m_byKey[key];
            if (!slot) {
                slot = &m;
                break;
            }
            key += QString::number(++m_keyCollisions);
        }
        m.key = std::move(key);
    }
}

void MovieTreeModel::ensureKeys() const
{
    if (m_keysMade < m_movies.size())
        const_cast<MovieTreeModel *>(this)->makeKeys(m_movies.size());
}

void MovieTreeModel::makeKeysLater(quint64 generation)
{
    if (generation != m_listGeneration)
        return;  // another list since
    makeKeys(m_keysMade + kKeysAtOnce);
    if (m_keysMade < m_movies.size())
        QTimer::singleShot(0, this, [this, generation] { makeKeysLater(generation); });
}

void MovieTreeModel::clear()
{
    setList(catalog::MovieList{});
}

qint32 MovieTreeModel::movieCount() const
{
    qsizetype n = 0;
    for (const auto &r : m_roots)
        n += static_cast<qsizetype>(r->movies.size());
    return static_cast<qint32>(n);
}

MovieTreeModel::Node *MovieTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

MovieTreeModel::MovieNode *MovieTreeModel::movieNode(const QModelIndex &index) const
{
    Node *n = nodeOf(index);
    return n && n->kind == Kind::Movie ? static_cast<MovieNode *>(n) : nullptr;
}

QModelIndex MovieTreeModel::indexOf(const Node *node) const
{
    return node ? createIndex(node->row, 0, const_cast<Node *>(node)) : QModelIndex();
}

QModelIndex MovieTreeModel::indexOfKey(const QString &key) const
{
    ensureKeys();
    return indexOf(m_byKey.value(key, nullptr));
}

void MovieTreeModel::makeIdIndex() const
{
    if (m_byIdMade)
        return;
    m_byId.clear();
    m_byId.reserve(static_cast<qsizetype>(m_movies.size()));
    for (size_t i = 0; i < m_movies.size(); ++i) {
        const MovieNode &m = m_movies[i];
        // The first movie of an ID (a statement may list one twice); not one taken out.
        if (m.parent && !m_byId.contains(m.id))
            m_byId.insert(m.id, static_cast<qint32>(i));
    }
    m_byIdMade = true;
}

QModelIndex MovieTreeModel::indexOfMovie(qint32 id) const
{
    makeIdIndex();
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? QModelIndex() : indexOf(&m_movies[static_cast<size_t>(*it)]);
}

QModelIndex MovieTreeModel::movieOf(const QModelIndex &index) const
{
    for (Node *n = nodeOf(index); n; n = n->parent)
        if (n->kind == Kind::Movie)
            return indexOf(n);
    return QModelIndex();
}

MovieTreeModel::Kind MovieTreeModel::kind(const QModelIndex &index) const
{
    Node *n = nodeOf(index);
    return n ? n->kind : Kind::Root;
}

QString MovieTreeModel::key(const QModelIndex &index) const
{
    ensureKeys();
    const Node *n = nodeOf(index);
    if (!n)
        return QString();
    switch (n->kind) {
    case Kind::Root: return static_cast<const RootNode *>(n)->key;
    case Kind::Movie: return static_cast<const MovieNode *>(n)->key;
    default: return static_cast<const DetailNode *>(n)->key;
    }
}

QString MovieTreeModel::text(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return QString();
    switch (n->kind) {
    case Kind::Root: return static_cast<const RootNode *>(n)->text;
    case Kind::Movie: return static_cast<const MovieNode *>(n)->title;
    default: return static_cast<const DetailNode *>(n)->text;
    }
}

QString MovieTreeModel::tag(const QModelIndex &index) const
{
    const MovieNode *m = movieNode(index);
    if (!m)
        return QString();
    return (m->loaded ? kLoaded : kLoadSubs) + QString::number(m->id) + QLatin1Char('#') + m->marker;
}

bool MovieTreeModel::bold(const QModelIndex &index) const
{
    const MovieNode *m = movieNode(index);
    return m && m->bold;
}

bool MovieTreeModel::isLoaded(const QModelIndex &movie) const
{
    const MovieNode *m = movieNode(movie);
    return m && m->loaded;
}

qint32 MovieTreeModel::movieId(const QModelIndex &movie) const
{
    const MovieNode *m = movieNode(movie);
    return m ? m->id : 0;
}

void MovieTreeModel::setLoaded(const QModelIndex &movie, bool loaded)
{
    if (MovieNode *m = movieNode(movie)) {
        m->loaded = loaded;
        emit dataChanged(movie, movie, {TagRole});
    }
}

void MovieTreeModel::setMarker(const QModelIndex &movie, const QString &marker)
{
    if (MovieNode *m = movieNode(movie)) {
        m->marker = marker;
        emit dataChanged(movie, movie, {TagRole});
    }
}

std::optional<catalog::MovieStatus> MovieTreeModel::status(const QModelIndex &movie) const
{
    const MovieNode *m = movieNode(movie);
    return m ? m->status : std::nullopt;
}

void MovieTreeModel::setStatus(const QModelIndex &movie, std::optional<catalog::MovieStatus> status)
{
    if (MovieNode *m = movieNode(movie)) {
        m->status = status;
        m->marker = catalog::StatusMarker(status);
        m->bold = catalog::StatusShownBold(status);
        emit dataChanged(movie, movie, {TagRole, StatusRole, Qt::FontRole});
    }
}

void MovieTreeModel::setBold(const QModelIndex &movie, bool bold)
{
    MovieNode *m = movieNode(movie);
    if (m && m->bold != bold) {
        m->bold = bold;
        emit dataChanged(movie, movie, {Qt::FontRole});
    }
}

void MovieTreeModel::setText(const QModelIndex &movie, const QString &text)
{
    if (MovieNode *m = movieNode(movie)) {
        ensureKeys();  // keys are of the titles as loaded
        m->title = text;
        emit dataChanged(movie, movie, {Qt::DisplayRole});
    }
}

void MovieTreeModel::forgetKeys(const DetailNode &node)
{
    m_byKey.remove(node.key);
    for (const auto &c : node.children)
        forgetKeys(*c);
}

void MovieTreeModel::removeDetails(const QModelIndex &movie)
{
    MovieNode *m = movieNode(movie);
    if (!m || m->children.empty())
        return;
    ensureKeys();
    beginRemoveRows(movie, 0, static_cast<int>(m->children.size()) - 1);
    for (const auto &c : m->children)
        forgetKeys(*c);
    m->children.clear();
    endRemoveRows();
}

void MovieTreeModel::removeMovie(const QModelIndex &movie)
{
    MovieNode *m = movieNode(movie);
    if (!m)
        return;
    ensureKeys();
    auto *root = static_cast<RootNode *>(m->parent);
    const int row = m->row;
    beginRemoveRows(indexOf(root), row, row);
    for (const auto &c : m->children)
        forgetKeys(*c);
    m->children.clear();
    m_byKey.remove(m->key);
    // The node stays in m_movies (others point into it) but no longer belongs to the tree.
    m_byIdMade = false;
    root->movies.erase(root->movies.begin() + row);
    for (size_t i = static_cast<size_t>(row); i < root->movies.size(); ++i)
        root->movies[i]->row = static_cast<int>(i);
    m->parent = nullptr;
    endRemoveRows();
}

void MovieTreeModel::addDetails(const QModelIndex &movie, const MovieRecord &record)
{
    MovieNode *m = movieNode(movie);
    if (!m)
        return;
    ensureKeys();
    const QTime now = m_clock();
    const QString title = m->title;
    std::vector<std::unique_ptr<DetailNode>> added;
    int collisions = 0;
    // A node under `parent` (nullptr: the movie node); its key is made free in the whole tree.
    const auto add = [&](DetailNode *parent, Kind kind, const QString &key, const QString &text) {
        auto node = std::make_unique<DetailNode>();
        node->kind = kind;
        node->key = freeKey(key, collisions);
        node->text = text;
        DetailNode *raw = node.get();
        m_byKey.insert(raw->key, raw);
        auto &siblings = parent ? parent->children : added;
        raw->parent = parent ? static_cast<Node *>(parent) : m;
        raw->row = static_cast<int>((parent ? 0 : m->children.size()) + siblings.size());
        siblings.push_back(std::move(node));
        return raw;
    };

    if (!record.Cast.isEmpty()) {
        DetailNode *cast = add(nullptr, Kind::Group, MakeNodeKey(QStringLiteral("#ACTOR-") + title + QLatin1Char('#'), now),
                               QStringLiteral("Actors & Characters"));
        for (const catalog::CastEntry &e : record.Cast) {
            if (e.Actor.isNull())
                continue;
            const QString text = e.Actor + QStringLiteral(" (") + e.Character + QLatin1Char(')');
            add(cast, Kind::Person, MakeNodeKey(QStringLiteral("#ACTOR#") + text, now), text);
        }
    }

    DetailNode *groups[std::size(kCrewGroups)] = {};
    for (const CrewEntry &e : catalog::CrewByName(record.Crew)) {
        if (e.Name.isEmpty())
            continue;
        for (size_t g = 0; g < std::size(kCrewGroups); ++g) {
            const CrewGroup &cg = kCrewGroups[g];
            if (e.Position != QLatin1String(cg.position))
                continue;
            if (!groups[g])
                groups[g] = add(nullptr, Kind::Group,
                                MakeNodeKey(QLatin1String(cg.groupPrefix) + title + QLatin1Char('#'), now),
                                QLatin1String(cg.text));
            add(groups[g], Kind::Person, MakeNodeKey(QLatin1String(cg.memberPrefix) + e.Name, now), e.Name);
            break;
        }
    }

    const QString seconds = keySuffix(now);
    for (const auto &[name, value] : catalog::ColumnTexts(record))
        add(nullptr, Kind::Column, m->key + name + seconds, name + QStringLiteral(": ") + value);

    if (added.empty())
        return;
    const int first = static_cast<int>(m->children.size());
    beginInsertRows(movie, first, first + static_cast<int>(added.size()) - 1);
    for (auto &node : added)
        m->children.push_back(std::move(node));
    endInsertRows();
}

void MovieTreeModel::updateColumnDetails(const QModelIndex &movie, const MovieRecord &record)
{
    MovieNode *m = movieNode(movie);
    if (!m)
        return;
    for (const auto &[name, value] : catalog::ColumnTexts(record)) {
        const QString prefix = name + QStringLiteral(": ");
        for (const auto &c : m->children)
            if (c->kind == Kind::Column && c->text.startsWith(prefix) && c->text != prefix + value) {
                c->text = prefix + value;
                const QModelIndex i = indexOf(c.get());
                emit dataChanged(i, i, {Qt::DisplayRole});
            }
    }
}

// --- QAbstractItemModel ------------------------------------------------------------------

QModelIndex MovieTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    const Node *p = nodeOf(parent);
    const auto at = [row](const auto &children) -> Node * {
        return row < static_cast<int>(children.size()) ? &*children[static_cast<size_t>(row)] : nullptr;
    };
    Node *child = nullptr;
    if (!parent.isValid())
        child = at(m_roots);
    else if (!p)
        return QModelIndex();
    else if (p->kind == Kind::Root)
        child = at(static_cast<const RootNode *>(p)->movies);
    else if (p->kind == Kind::Movie)
        child = at(static_cast<const MovieNode *>(p)->children);
    else
        child = at(static_cast<const DetailNode *>(p)->children);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex MovieTreeModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int MovieTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_roots.size());
    if (parent.column() != 0)
        return 0;
    const Node *p = nodeOf(parent);
    if (!p)
        return 0;
    switch (p->kind) {
    case Kind::Root: return static_cast<int>(static_cast<const RootNode *>(p)->movies.size());
    case Kind::Movie: return static_cast<int>(static_cast<const MovieNode *>(p)->children.size());
    default: return static_cast<int>(static_cast<const DetailNode *>(p)->children.size());
    }
}

int MovieTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant MovieTreeModel::data(const QModelIndex &index, int role) const
{
    if (!nodeOf(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(index);
    case Qt::FontRole:
        if (bold(index)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case KeyRole: return key(index);
    case TagRole: return tag(index);
    case KindRole: return static_cast<int>(kind(index));
    case StatusRole: {
        const std::optional<catalog::MovieStatus> s = status(index);
        return s ? QVariant(static_cast<qint32>(*s)) : QVariant();
    }
    default: return QVariant();
    }
}

Qt::ItemFlags MovieTreeModel::flags(const QModelIndex &index) const
{
    if (!nodeOf(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
