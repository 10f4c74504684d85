#pragma once
// The library tree as an item model: format roots, one node per movie under its root, and
// the cast, crew and column nodes of each movie whose details were loaded. The movies stay in
// the compact list they were read into, with a few bytes of state each beside it; a movie's
// texts are made when asked for (a view asks for the rows it shows). Indexes by ID and by node
// key find them; detail nodes belong to their movie and are built once, when the browser
// asks. Every node gives the key, text, tag and bold flag that the browser's members work
// with, in the roles below.
#include "catalog/MovieList.h"
#include "catalog/MovieRecord.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPair>
#include <QTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class MovieTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,  // the node's key, unique in the tree
        TagRole,                     // a movie node's tag; empty for other nodes
        KindRole,                    // Kind
        StatusRole,                  // a movie node's status code; none without a status
    };
    enum class Kind { Root, Movie, Group, Person, Column };

    using Clock = std::function<QTime()>;

    explicit MovieTreeModel(QObject *parent = nullptr);
    ~MovieTreeModel() override;

    // The time of day node keys are made with (the local clock unless set).
    void setClock(Clock clock);
    // The text without ",", blanks, ";" and ".", then "(" + the seconds since midnight,
    // rounded to the nearest (a half to the even neighbour), + ")".
    static QString MakeNodeKey(const QString &text, const QTime &time);
    QString MakeNodeKey(const QString &text) const;

    // Test seam: a tag's ID, the number between its first and second "#"; nullopt without one.
    // The program reads a node's ID from the node (movieId); the tests read the tag's form.
    static std::optional<qint32> IdFromTag(const QString &tag);

    // Replaces the whole tree: a root per group of formats in the order the sorted formats
    // first call for it, then every movie under its root, in list order. The movies' keys
    // are made with the time the load starts; keys that are taken get the load's collision
    // count appended until they are free.
    // `progress`, when set, is called every few thousand movies so that a window can let its
    // events run; the tree shown stays as it was until the new one replaces it at once. A
    // list set or cleared meanwhile wins: this one is then dropped.
    void setList(const catalog::MovieList &list, const std::function<void()> &progress = {});
    void clear();

    // Node access.
    QModelIndex indexOfKey(const QString &key) const;
    QModelIndex indexOfMovie(qint32 id) const;  // the first movie node with that ID
    // The movie node at or above the index; invalid for a root or an invalid index.
    QModelIndex movieOf(const QModelIndex &index) const;
    Kind kind(const QModelIndex &index) const;
    QString key(const QModelIndex &index) const;
    QString text(const QModelIndex &index) const;
    QString tag(const QModelIndex &index) const;
    bool bold(const QModelIndex &index) const;
    qint32 movieCount() const;

    // Movie nodes only. The tag is "LoadSubs KEY:#" or, once loaded, "Loaded KEY:#", then
    // the ID, "#" and the marker.
    bool isLoaded(const QModelIndex &movie) const;
    qint32 movieId(const QModelIndex &movie) const;
    void setLoaded(const QModelIndex &movie, bool loaded);
    void setMarker(const QModelIndex &movie, const QString &marker);
    // The movie's status as the catalogue holds it (nullopt: Null); setting it sets the tag's
    // marker and the bold flag that show it.
    std::optional<catalog::MovieStatus> status(const QModelIndex &movie) const;
    void setStatus(const QModelIndex &movie, std::optional<catalog::MovieStatus> status);
    void setBold(const QModelIndex &movie, bool bold);
    void setText(const QModelIndex &movie, const QString &text);
    // Removes every node below the movie node.
    void removeDetails(const QModelIndex &movie);
    // Takes the movie node with its details out of the tree (a deleted movie).
    void removeMovie(const QModelIndex &movie);
    // Adds below the movie node: "Actors & Characters" when the movie has cast rows, a group
    // per crew position (Writers, Directors, Producers, ExecProducers) in the order of its
    // first member by name, and a node per column that holds a value.
    void addDetails(const QModelIndex &movie, const catalog::MovieRecord &record);
    // The column nodes below a movie node read the record's values again (a status changed
    // elsewhere); the other nodes, their keys and what is expanded stay as they are.
    void updateColumnDetails(const QModelIndex &movie, const catalog::MovieRecord &record);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A node as an index holds it: a root's or detail node's address, or for a movie its place
    // in the list times two plus one (addresses are even).
    using Ref = quintptr;
    struct Node;
    struct DetailNode;
    struct RootNode;
    // What a movie has beside the list's entry.
    struct MovieState {
        qint32 row = 0;  // in its root; -1 once taken out of the tree
        qint32 root = 0;
        qint32 marker = 0;  // in m_markers
        qint32 status = 0;
        bool hasStatus = false;
        bool loaded = false;
        bool bold = false;
    };
    using Details = std::vector<std::unique_ptr<DetailNode>>;

    static bool isMovie(Ref r) { return (r & 1) != 0; }
    static qint32 slotOf(Ref r) { return static_cast<qint32>(r >> 1); }
    static Ref movieRef(qint32 slot) { return (static_cast<Ref>(slot) << 1) | 1; }
    Ref refOf(const QModelIndex &index) const;
    // The movie's place in the list; -1 for any other node or one taken out.
    qint32 movieSlot(const QModelIndex &index) const;
    QModelIndex indexOfRef(Ref ref) const;
    QModelIndex indexOfSlot(qint32 slot) const;
    QString titleOf(qint32 slot) const;
    const Details *detailsOf(qint32 slot) const;
    int markerIndex(const QString &marker);
    // The key, made free by appending the collision count as often as needed.
    QString freeKey(QString key, int &collisions) const;
    void forgetKeys(const DetailNode &node);

    Clock m_clock;
    std::vector<std::unique_ptr<RootNode>> m_roots;
    catalog::MovieEntries m_list;
    std::vector<MovieState> m_movies;               // beside m_list, by place
    QStringList m_markers;                          // the few marker texts, shared by all movies
    QHash<qint32, QString> m_retitled;              // titles set since the load
    std::unordered_map<qint32, Details> m_details;  // by place, movies with details only
    // ID -> place in the list, made when first asked for (a list load does not wait for it).
    mutable QHash<qint32, qint32> m_byId;
    mutable bool m_byIdMade = false;
    void makeIdIndex() const;
    QHash<QString, Ref> m_byKey;  // every node whose key is made
    // The movies' keys, by place: the first m_keysMade have theirs.
    static constexpr size_t kKeysAtOnce = 5000;
    static constexpr qsizetype kProgressMovies = 2048;
    quint64 m_listGeneration = 0;
    QString m_keySuffix;
    std::vector<QString> m_keys;
    size_t m_keysMade = 0;
    int m_keyCollisions = 0;
    void makeKeys(size_t upTo);
    void ensureKeys() const;
    void makeKeysLater(quint64 generation);
};
