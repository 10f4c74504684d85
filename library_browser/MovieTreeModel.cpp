/*
 * Shows a movie list as a tree: format roots, their movies, and under a movie its cast, crew and
 * column details. Roots and details are heap nodes, while a movie is only its place in the list,
 * with its state in m_movies; a Ref stands for either kind and travels in the model indexes.
 * setList builds a new tree and swaps it in; addDetails, removeDetails and removeMovie then change
 * it in place. m_byKey leads from a key to its Ref. Long lists get their keys in batches, so code
 * that relies on them calls ensureKeys first.
 */
#include "library_browser/MovieTreeModel.h"

#include <QFont>
#include <QTimer>
#include <algorithm>

using catalog::CrewEntry;
using catalog::MovieRecord;

// A root or detail node (a movie has no node of its own).
struct MovieTreeModel::Node {
    // A node's Ref is its address turned into a number and read back as a Node, so Node has to
    // stay at the start of both derived types. `kind` then tells which one it is: Root means
    // RootNode, anything else DetailNode.
    Kind kind = Kind::Root;
    Ref parent = 0;  // 0: the top
    int row = 0;
};

struct MovieTreeModel::DetailNode : Node {
    QString key;
    QString text;
    Details children;
};

struct MovieTreeModel::RootNode : Node {
    QString key;
    QString text;
    std::vector<qint32> movies;  // places in the list
};

namespace {

const QString kLoadSubs = QStringLiteral("LoadSubs KEY:#");
const QString kLoaded = QStringLiteral("Loaded KEY:#");

qint32 secondsSinceMidnight(const QTime &time)
{
    // Rounds to whole seconds, a half going to the even one: 1.5 s and 2.5 s both give 2. The last
    // half second of the day gives 86400, and an invalid time counts as midnight.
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
    // Compared whole and with its case, so "Executive Producer" does not fall into the Producer
    // group.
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

// Defined here because the owning pointers need the complete node types, which are defined above.
MovieTreeModel::~MovieTreeModel() = default;

void MovieTreeModel::setClock(Clock clock)
{
    // An empty function would throw when called, so the real time replaces it and m_clock can be
    // called without a check.
    m_clock = clock ? std::move(clock) : Clock([] { return QTime::currentTime(); });
}

namespace {

// The text without ",", blanks, ";" and ".", followed by the suffix: one pass, one allocation.
QString keyOf(QStringView text, const QString &suffix)
{
    // Sized as if every character were kept, then cut to what was written. "The End" with the
    // suffix "(3600)" gives "TheEnd(3600)".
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
    // Reads the ID between the first two '#': "LoadSubs KEY:#42#" followed by a marker gives 42. A
    // missing '#' or text that is no number gives no ID.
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
    // The number is added to the key already extended, and the count runs on across calls that
    // share it: with the count at 0, a taken "K" is tried as "K1", then "K12".
    while (m_byKey.contains(key))
        key += QString::number(++collisions);
    return key;
}

int MovieTreeModel::markerIndex(const QString &marker)
{
    // Movies store an index into m_markers, so entries are only added here; moving or removing one
    // would change other movies' tags.
    const qsizetype i = m_markers.indexOf(marker);
    if (i >= 0)
        return static_cast<int>(i);
    m_markers << marker;
    return static_cast<int>(m_markers.size() - 1);
}

void MovieTreeModel::setList(const catalog::MovieList &list, const std::function<void()> &progress)
{
    // The new tree is built beside the one shown, which stays whole while `progress` lets
    // events run, and replaces it in one step.
    const quint64 generation = ++m_listGeneration;
    const catalog::MovieEntries entries = list.Movies;  // shared, not copied
    std::vector<std::unique_ptr<RootNode>> roots;
    QHash<QString, Ref> byKey;

    // Finds or makes the root for a format. Everything but DVD and VHS, in exactly that spelling,
    // shares one "Other(s)" root. The nodes are on the heap, so the Refs put in byKey stay good
    // while the vector grows and is later moved into m_roots.
    const auto rootFor = [&roots, &byKey](const QString &format) {
        QString key = QStringLiteral("OTHRoot"), text = QStringLiteral("Other(s)");
        if (format == QLatin1String("DVD"))
            key = QStringLiteral("DVDRoot"), text = QStringLiteral("DVD(s)");
        else if (format == QLatin1String("VHS"))
            key = QStringLiteral("VHSRoot"), text = QStringLiteral("VHS(s)");
        for (const auto &r : roots)
            if (r->key == key)
                return r->row;
        auto root = std::make_unique<RootNode>();
        root->kind = Kind::Root;
        root->row = static_cast<int>(roots.size());
        root->key = key;
        root->text = text;
        byKey.insert(key, reinterpret_cast<Ref>(root.get()));
        roots.push_back(std::move(root));
        return roots.back()->row;
    };
    // Roots for the formats the list names come first and in its order, even when no movie has
    // them.
    for (const QString &format : list.Formats)
        rootFor(format);

    // Each status's marker and bold flag, worked out once per load.
    struct StatusLook {
        std::optional<catalog::MovieStatus> status;
        int marker;
        bool bold;
    };
    std::vector<StatusLook> looks;
    QStringList markers;
    // The reference returned is good only until the next call, which may grow the vector.
    const auto lookOf = [&looks, &markers](std::optional<catalog::MovieStatus> status) -> const StatusLook & {
        for (const StatusLook &l : looks)
            if (l.status == status)
                return l;
        const QString marker = catalog::StatusMarker(status);
        qsizetype m = markers.indexOf(marker);
        if (m < 0) {
            markers << marker;
            m = markers.size() - 1;
        }
        return looks.emplace_back(StatusLook{status, static_cast<int>(m), catalog::StatusShownBold(status)});
    };

    const qsizetype n = entries.size();
    std::vector<MovieState> movies(static_cast<size_t>(n));
    // A format's root, made when its first movie comes: a format stored after the formats
    // were read still gets one.
    std::vector<int> rootOfFormat(static_cast<size_t>(entries.formats().size()), -1);
    qsizetype sinceProgress = 0;
    for (qsizetype i = 0; i < n; ++i) {
        int &r = rootOfFormat[static_cast<size_t>(entries.format(i))];
        if (r < 0)
            r = rootFor(entries.formats().at(entries.format(i)));
        RootNode &root = *roots[static_cast<size_t>(r)];
        MovieState &m = movies[static_cast<size_t>(i)];
        const std::optional<catalog::MovieStatus> status = entries.status(i);
        const StatusLook &look = lookOf(status);
        m.row = static_cast<qint32>(root.movies.size());
        m.root = r;
        m.marker = look.marker;
        m.bold = look.bold;
        m.hasStatus = status.has_value();
        m.status = status ? static_cast<qint32>(*status) : 0;
        root.movies.push_back(static_cast<qint32>(i));
        if (progress && ++sinceProgress == kProgressMovies) {
            sinceProgress = 0;
            progress();
        }
    }
    // Another list (or clear) came while events ran: this one is out of date.
    if (generation != m_listGeneration)
        return;

    // The reset tells views to drop their indexes; those carry addresses of the nodes that the
    // next line frees.
    beginResetModel();
    m_roots = std::move(roots);
    m_list = entries;
    m_movies = std::move(movies);
    m_markers = std::move(markers);
    m_retitled.clear();
    m_details.clear();
    m_byKey = std::move(byKey);
    m_byId.clear();
    m_byIdMade = false;
    // The movies' keys are made in list order, exactly as if made here, but after the tree
    // shows (a few thousand at a time between events) or at once when one is needed first.
    m_keySuffix = keySuffix(m_clock());
    m_keys.clear();
    m_keysMade = 0;
    m_keyCollisions = 0;
    // A short list has all its keys before the reset ends; a longer one starts its first batch
    // from the event loop. With `this` as context, a pending batch is dropped when the model is
    // destroyed.
    if (m_movies.size() <= kKeysAtOnce)
        makeKeys(m_movies.size());
    else
        QTimer::singleShot(0, this, [this, generation] { makeKeysLater(generation); });
    endResetModel();
}

void MovieTreeModel::makeKeys(size_t upTo)
{
    upTo = std::min(upTo, m_movies.size());
    if (m_keysMade >= upTo)
        return;
    // The index grows as the keys come: room for all at once would hold up the first few.
    if (m_keys.size() < m_movies.size())
        m_keys.resize(m_movies.size());
    // Strictly in list order, as the collision count decides the keys: of two movies titled alike,
    // the earlier keeps the plain key and the later gets a number.
    for (; m_keysMade < upTo; ++m_keysMade) {
        // Of the title as loaded. A taken key gets the load's collision count appended until
        // it is free (one look in the index per try).
        const qint32 slot = static_cast<qint32>(m_keysMade);
        QString key = keyOf(m_list.title(slot), m_keySuffix);
        for (;;) {
            // The operator adds a missing key with the value 0, which marks it as free, so a Ref
            // in use has to be nonzero.
            Ref &taken = m_byKey[key];
            if (!taken) {
                taken = movieRef(slot);
                break;
            }
            key += QString::number(++m_keyCollisions);
        }
        m_keys[m_keysMade] = std::move(key);
    }
}

void MovieTreeModel::ensureKeys() const
{
    // Const methods get here too, as the keys are completed on demand; whatever the batches have
    // left is made in one go.
    if (m_keysMade < m_movies.size())
        const_cast<MovieTreeModel *>(this)->makeKeys(m_movies.size());
}

void MovieTreeModel::makeKeysLater(quint64 generation)
{
    if (generation != m_listGeneration)
        return;  // another list since
    // One batch, then back to the event loop, so that a long list does not hold up the window. If
    // ensureKeys has made the rest meanwhile, this adds nothing and no further timer is set.
    makeKeys(m_keysMade + kKeysAtOnce);
    if (m_keysMade < m_movies.size())
        QTimer::singleShot(0, this, [this, generation] { makeKeysLater(generation); });
}

void MovieTreeModel::clear()
{
    // Going through setList also raises the generation, so a load still waiting in its `progress`
    // call gives up.
    setList(catalog::MovieList{});
}

qint32 MovieTreeModel::movieCount() const
{
    qsizetype n = 0;
    for (const auto &r : m_roots)
        n += static_cast<qsizetype>(r->movies.size());
    return static_cast<qint32>(n);
}

MovieTreeModel::Ref MovieTreeModel::refOf(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, gives 0: its internal id would not be a Ref of
    // this tree.
    if (!index.isValid() || index.model() != this)
        return 0;
    return static_cast<Ref>(index.internalId());
}

qint32 MovieTreeModel::movieSlot(const QModelIndex &index) const
{
    const Ref r = refOf(index);
    if (!isMovie(r))
        return -1;
    const qint32 slot = slotOf(r);
    // A movie taken out keeps its slot with row -1, so an old index to it is answered with -1,
    // just like an index that is no movie.
    return slot < static_cast<qint32>(m_movies.size()) && m_movies[static_cast<size_t>(slot)].row >= 0 ? slot : -1;
}

QModelIndex MovieTreeModel::indexOfSlot(qint32 slot) const
{
    if (slot < 0 || slot >= static_cast<qint32>(m_movies.size()))
        return QModelIndex();
    const MovieState &m = m_movies[static_cast<size_t>(slot)];
    return m.row < 0 ? QModelIndex() : createIndex(m.row, 0, movieRef(slot));
}

QModelIndex MovieTreeModel::indexOfRef(Ref ref) const
{
    if (!ref)
        return QModelIndex();
    if (isMovie(ref))
        return indexOfSlot(slotOf(ref));
    const auto *node = reinterpret_cast<const Node *>(ref);
    return createIndex(node->row, 0, ref);
}

QString MovieTreeModel::titleOf(qint32 slot) const
{
    // New titles from setText are kept beside the list, whose data is shared and stays as loaded.
    const auto it = m_retitled.constFind(slot);
    return it != m_retitled.cend() ? *it : m_list.title(slot);
}

const MovieTreeModel::Details *MovieTreeModel::detailsOf(qint32 slot) const
{
    const auto it = m_details.find(slot);
    return it == m_details.end() ? nullptr : &it->second;
}

QModelIndex MovieTreeModel::indexOfKey(const QString &key) const
{
    ensureKeys();
    return indexOfRef(m_byKey.value(key, 0));
}

void MovieTreeModel::makeIdIndex() const
{
    if (m_byIdMade)
        return;
    m_byId.clear();
    m_byId.reserve(static_cast<qsizetype>(m_movies.size()));
    for (size_t i = 0; i < m_movies.size(); ++i) {
        // The first movie of an ID (a statement may list one twice); not one taken out.
        const qint32 id = m_list.id(static_cast<qsizetype>(i));
        // A removal has the index made again, and a second movie with the same ID then takes the
        // place of the one taken out.
        if (m_movies[i].row >= 0 && !m_byId.contains(id))
            m_byId.insert(id, static_cast<qint32>(i));
    }
    m_byIdMade = true;
}

QModelIndex MovieTreeModel::indexOfMovie(qint32 id) const
{
    makeIdIndex();
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? QModelIndex() : indexOfSlot(*it);
}

QModelIndex MovieTreeModel::movieOf(const QModelIndex &index) const
{
    // The loop returns at a movie before its Ref could be read as a node address, which it is not.
    // A root's parent is 0, so from a root the search ends with no movie.
    for (Ref r = refOf(index); r; r = reinterpret_cast<const Node *>(r)->parent)
        if (isMovie(r))
            return indexOfRef(r);
    return QModelIndex();
}

MovieTreeModel::Kind MovieTreeModel::kind(const QModelIndex &index) const
{
    const Ref r = refOf(index);
    if (!r)
        return Kind::Root;
    return isMovie(r) ? Kind::Movie : reinterpret_cast<const Node *>(r)->kind;
}

QString MovieTreeModel::key(const QModelIndex &index) const
{
    const Ref r = refOf(index);
    if (!r)
        return QString();
    if (isMovie(r)) {
        const qint32 slot = movieSlot(index);
        if (slot < 0)
            return QString();
        ensureKeys();
        return m_keys[static_cast<size_t>(slot)];
    }
    const auto *n = reinterpret_cast<const Node *>(r);
    return n->kind == Kind::Root ? static_cast<const RootNode *>(n)->key : static_cast<const DetailNode *>(n)->key;
}

QString MovieTreeModel::text(const QModelIndex &index) const
{
    const Ref r = refOf(index);
    if (!r)
        return QString();
    if (isMovie(r)) {
        const qint32 slot = movieSlot(index);
        return slot < 0 ? QString() : titleOf(slot);
    }
    const auto *n = reinterpret_cast<const Node *>(r);
    return n->kind == Kind::Root ? static_cast<const RootNode *>(n)->text : static_cast<const DetailNode *>(n)->text;
}

QString MovieTreeModel::tag(const QModelIndex &index) const
{
    const qint32 slot = movieSlot(index);
    if (slot < 0)
        return QString();
    const MovieState &m = m_movies[static_cast<size_t>(slot)];
    // For a movie with ID 42 not yet loaded this is "LoadSubs KEY:#42#" and then its marker, the
    // form IdFromTag reads.
    return (m.loaded ? kLoaded : kLoadSubs) + QString::number(m_list.id(slot)) + QLatin1Char('#') +
           m_markers.at(m.marker);
}

bool MovieTreeModel::bold(const QModelIndex &index) const
{
    const qint32 slot = movieSlot(index);
    return slot >= 0 && m_movies[static_cast<size_t>(slot)].bold;
}

bool MovieTreeModel::isLoaded(const QModelIndex &movie) const
{
    const qint32 slot = movieSlot(movie);
    return slot >= 0 && m_movies[static_cast<size_t>(slot)].loaded;
}

qint32 MovieTreeModel::movieId(const QModelIndex &movie) const
{
    const qint32 slot = movieSlot(movie);
    return slot >= 0 ? m_list.id(slot) : 0;
}

void MovieTreeModel::setLoaded(const QModelIndex &movie, bool loaded)
{
    const qint32 slot = movieSlot(movie);
    if (slot >= 0) {
        m_movies[static_cast<size_t>(slot)].loaded = loaded;
        emit dataChanged(movie, movie, {TagRole});
    }
}

void MovieTreeModel::setMarker(const QModelIndex &movie, const QString &marker)
{
    const qint32 slot = movieSlot(movie);
    if (slot >= 0) {
        m_movies[static_cast<size_t>(slot)].marker = markerIndex(marker);
        emit dataChanged(movie, movie, {TagRole});
    }
}

std::optional<catalog::MovieStatus> MovieTreeModel::status(const QModelIndex &movie) const
{
    const qint32 slot = movieSlot(movie);
    if (slot < 0)
        return std::nullopt;
    const MovieState &m = m_movies[static_cast<size_t>(slot)];
    return m.hasStatus ? std::optional<catalog::MovieStatus>(static_cast<catalog::MovieStatus>(m.status)) : std::nullopt;
}

void MovieTreeModel::setStatus(const QModelIndex &movie, std::optional<catalog::MovieStatus> status)
{
    const qint32 slot = movieSlot(movie);
    if (slot < 0)
        return;
    MovieState &m = m_movies[static_cast<size_t>(slot)];
    m.hasStatus = status.has_value();
    m.status = status ? static_cast<qint32>(*status) : 0;
    // Marker and bold are worked out from the status again, so values set earlier by setMarker or
    // setBold are replaced.
    m.marker = markerIndex(catalog::StatusMarker(status));
    m.bold = catalog::StatusShownBold(status);
    emit dataChanged(movie, movie, {TagRole, StatusRole, Qt::FontRole});
}

void MovieTreeModel::setBold(const QModelIndex &movie, bool bold)
{
    const qint32 slot = movieSlot(movie);
    if (slot >= 0 && m_movies[static_cast<size_t>(slot)].bold != bold) {
        m_movies[static_cast<size_t>(slot)].bold = bold;
        emit dataChanged(movie, movie, {Qt::FontRole});
    }
}

void MovieTreeModel::setText(const QModelIndex &movie, const QString &text)
{
    const qint32 slot = movieSlot(movie);
    if (slot >= 0) {
        ensureKeys();  // keys are of the titles as loaded
        m_retitled.insert(slot, text);
        emit dataChanged(movie, movie, {Qt::DisplayRole});
    }
}

void MovieTreeModel::forgetKeys(const DetailNode &node)
{
    // Takes the node and everything under it out of the index. It has to run while the nodes still
    // exist; a key left behind would lead to a freed address.
    m_byKey.remove(node.key);
    for (const auto &c : node.children)
        forgetKeys(*c);
}

void MovieTreeModel::removeDetails(const QModelIndex &movie)
{
    const qint32 slot = movieSlot(movie);
    const auto it = m_details.find(slot);
    // Removing needs at least one row, so a movie without details stops here.
    if (slot < 0 || it == m_details.end() || it->second.empty())
        return;
    ensureKeys();
    beginRemoveRows(movie, 0, static_cast<int>(it->second.size()) - 1);
    for (const auto &c : it->second)
        forgetKeys(*c);
    m_details.erase(it);
    endRemoveRows();
}

void MovieTreeModel::removeMovie(const QModelIndex &movie)
{
    const qint32 slot = movieSlot(movie);
    if (slot < 0)
        return;
    // A movie still without a key would be entered in the index by a later batch, although it is
    // gone by then. Its own key is also needed below.
    ensureKeys();
    MovieState &m = m_movies[static_cast<size_t>(slot)];
    RootNode &root = *m_roots[static_cast<size_t>(m.root)];
    const int row = m.row;
    beginRemoveRows(indexOfRef(reinterpret_cast<Ref>(&root)), row, row);
    if (const auto it = m_details.find(slot); it != m_details.end()) {
        for (const auto &c : it->second)
            forgetKeys(*c);
        m_details.erase(it);
    }
    m_byKey.remove(m_keys[static_cast<size_t>(slot)]);
    // The movie keeps its place in the list (the places of the others stay) but no longer
    // belongs to the tree.
    m_byIdMade = false;
    root.movies.erase(root.movies.begin() + row);
    // Later movies move up: with rows 0 to 4 and row 2 removed, the movies at 3 and 4 become 2 and
    // 3.
    for (size_t i = static_cast<size_t>(row); i < root.movies.size(); ++i)
        m_movies[static_cast<size_t>(root.movies[i])].row = static_cast<qint32>(i);
    m.row = -1;
    endRemoveRows();
}

void MovieTreeModel::addDetails(const QModelIndex &movie, const MovieRecord &record)
{
    const qint32 slot = movieSlot(movie);
    if (slot < 0)
        return;
    // All movie keys come first: a detail's key taken before them could push a movie to a
    // different key than its load would have given.
    ensureKeys();
    const QTime now = m_clock();
    const QString title = titleOf(slot);
    const Ref movieNode = movieRef(slot);
    const Details *had = detailsOf(slot);
    const size_t first = had ? had->size() : 0;
    // New top-level nodes gather here, apart from the model, so that beginInsertRows can be told
    // their final number before they become visible.
    Details added;
    int collisions = 0;
    // A node under `parent` (nullptr: the movie node); its key is made free in the whole tree.
    const auto add = [&](DetailNode *parent, Kind kind, const QString &key, const QString &text) {
        auto node = std::make_unique<DetailNode>();
        node->kind = kind;
        node->key = freeKey(key, collisions);
        node->text = text;
        DetailNode *raw = node.get();
        m_byKey.insert(raw->key, reinterpret_cast<Ref>(raw));
        auto &siblings = parent ? parent->children : added;
        raw->parent = parent ? reinterpret_cast<Ref>(parent) : movieNode;
        // Nodes directly under the movie follow the details already there: with 3 present, the
        // second one added gets row 3 + 1 = 4. Deeper nodes count from 0.
        raw->row = static_cast<int>((parent ? 0 : first) + siblings.size());
        siblings.push_back(std::move(node));
        return raw;
    };

    if (!record.Cast.isEmpty()) {
        DetailNode *cast = add(nullptr, Kind::Group, MakeNodeKey(QStringLiteral("#ACTOR-") + title + QLatin1Char('#'), now),
                               QStringLiteral("Actors & Characters"));
        for (const catalog::CastEntry &e : record.Cast) {
            // Only a null name is left out; an empty one is still listed, unlike in the crew
            // below.
            if (e.Actor.isNull())
                continue;
            const QString text = e.Actor + QStringLiteral(" (") + e.Character + QLatin1Char(')');
            add(cast, Kind::Person, MakeNodeKey(QStringLiteral("#ACTOR#") + text, now), text);
        }
    }

    // A group is made when its first member turns up, so groups stand in the order of the crew
    // entries, not of the table, and a position without members has none. Entries with other
    // positions get no node here.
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
    const QString movieKey = m_keys[static_cast<size_t>(slot)];
    // The key is put together without MakeNodeKey, so blanks in a column name stay. Movie key
    // "TheEnd(3600)", column "Genre" and second 3700 give "TheEnd(3600)Genre(3700)".
    for (const auto &[name, value] : catalog::ColumnTexts(record))
        add(nullptr, Kind::Column, movieKey + name + seconds, name + QStringLiteral(": ") + value);

    if (added.empty())
        return;
    beginInsertRows(movie, static_cast<int>(first), static_cast<int>(first + added.size()) - 1);
    // Moving the owning pointers leaves the nodes where they are, so the Refs already in m_byKey
    // and in the children stay good.
    Details &details = m_details[slot];
    for (auto &node : added)
        details.push_back(std::move(node));
    endInsertRows();
}

void MovieTreeModel::updateColumnDetails(const QModelIndex &movie, const MovieRecord &record)
{
    const Details *details = detailsOf(movieSlot(movie));
    if (!details)
        return;
    // Nodes are matched by the "name: " at the start of their text, and only existing ones change:
    // none are added, and their keys stay as made.
    for (const auto &[name, value] : catalog::ColumnTexts(record)) {
        const QString prefix = name + QStringLiteral(": ");
        for (const auto &c : *details)
            if (c->kind == Kind::Column && c->text.startsWith(prefix) && c->text != prefix + value) {
                c->text = prefix + value;
                const QModelIndex i = indexOfRef(reinterpret_cast<Ref>(c.get()));
                emit dataChanged(i, i, {Qt::DisplayRole});
            }
    }
}

// --- QAbstractItemModel ------------------------------------------------------------------

QModelIndex MovieTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    // Rows come from a different place for each kind of parent: m_roots for the invisible top, the
    // movie places for a root, and the Details for a movie or a detail node.
    if (!parent.isValid())
        return row < static_cast<int>(m_roots.size()) ? indexOfRef(reinterpret_cast<Ref>(m_roots[static_cast<size_t>(row)].get()))
                                                      : QModelIndex();
    const Ref p = refOf(parent);
    if (!p)
        return QModelIndex();
    const Details *children = nullptr;
    if (isMovie(p)) {
        children = detailsOf(movieSlot(parent));
    } else {
        const auto *n = reinterpret_cast<const Node *>(p);
        if (n->kind == Kind::Root) {
            const auto &movies = static_cast<const RootNode *>(n)->movies;
            return row < static_cast<int>(movies.size()) ? createIndex(row, 0, movieRef(movies[static_cast<size_t>(row)]))
                                                         : QModelIndex();
        }
        children = &static_cast<const DetailNode *>(n)->children;
    }
    if (!children || row >= static_cast<int>(children->size()))
        return QModelIndex();
    return createIndex(row, 0, reinterpret_cast<Ref>((*children)[static_cast<size_t>(row)].get()));
}

QModelIndex MovieTreeModel::parent(const QModelIndex &child) const
{
    const Ref r = refOf(child);
    if (!r)
        return QModelIndex();
    // A movie has no node to hold its parent, so its root comes from its state. Other nodes carry
    // the parent's Ref, which is 0 for a root and gives an invalid index.
    if (isMovie(r)) {
        const qint32 slot = movieSlot(child);
        return slot < 0 ? QModelIndex()
                        : indexOfRef(reinterpret_cast<Ref>(m_roots[static_cast<size_t>(m_movies[static_cast<size_t>(slot)].root)].get()));
    }
    return indexOfRef(reinterpret_cast<const Node *>(r)->parent);
}

int MovieTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_roots.size());
    if (parent.column() != 0)
        return 0;
    const Ref p = refOf(parent);
    if (!p)
        return 0;
    if (isMovie(p)) {
        // A movie has no rows until addDetails has given it some, and none after removeDetails or
        // once it was taken out.
        const Details *details = detailsOf(movieSlot(parent));
        return details ? static_cast<int>(details->size()) : 0;
    }
    const auto *n = reinterpret_cast<const Node *>(p);
    if (n->kind == Kind::Root)
        return static_cast<int>(static_cast<const RootNode *>(n)->movies.size());
    return static_cast<int>(static_cast<const DetailNode *>(n)->children.size());
}

int MovieTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant MovieTreeModel::data(const QModelIndex &index, int role) const
{
    if (!refOf(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(index);
    case Qt::FontRole:
        // Only movies can be bold. For the rest no font is given, and the view uses its own.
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
        // A movie without a status gives an invalid QVariant, which keeps it apart from a status
        // whose number is 0.
        const std::optional<catalog::MovieStatus> s = status(index);
        return s ? QVariant(static_cast<qint32>(*s)) : QVariant();
    }
    default: return QVariant();
    }
}

Qt::ItemFlags MovieTreeModel::flags(const QModelIndex &index) const
{
    if (!refOf(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
