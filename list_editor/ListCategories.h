#pragma once
// The twelve categories of the lookup list editor and, per category, the entries as the
// editor shows them with the changes not yet written. No widgets: the window renders this.
#include "catalog/ListChanges.h"
#include "catalog/LookupLists.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct ListCategory {
    QString text;     // in the category list: "Movie Types"
    QString suffix;   // of the control names: "MovieTypes"
    QString table;    // "MovieTypeList"
    QString label;    // caption of the entry box's label
    QStringList headers;  // list view columns; the last one is the default flag
};

// In the order of the category list; the index is the list position.
const QVector<ListCategory> &ListCategories();
inline constexpr int kCategoryEncoding = 1;
inline constexpr int kCategoryGenres = 3;
inline constexpr int kCategoryOwners = 7;

// One category's entries and its pending changes.
class CategoryEdits {
public:
    explicit CategoryEdits(QString table = QString()) : m_table(std::move(table)) {}

    // Starts afresh from what the catalogue holds.
    void load(QVector<catalog::LookupEntry> entries);
    const QVector<catalog::LookupEntry> &entries() const { return m_entries; }
    const QVector<catalog::ListChange> &changes() const { return m_changes; }
    void changesWritten() { m_changes.clear(); }

    // The entry whose key equals the text without regard to case, as the table's key; -1 if none.
    int find(const QString &key) const;

    enum class Outcome { Added, Updated, Duplicate };
    // The add button's rule: a text no entry holds is added; in update mode a text that
    // matches the entry being edited updates that entry's detail and flag; any other match is
    // a duplicate and changes nothing. A new default clears the flag of every other entry.
    Outcome addOrUpdate(const QString &text, const QString &detail, bool isDefault, bool updateMode,
                        const QString &editingKey);
    // Removes the entry of that key (letter case ignored); false when none holds it.
    bool remove(const QString &key);
    // Drops one pending change that the catalogue refused: the entries start again from what
    // the catalogue holds (`stored`) with the other changes on top, still pending.
    void dropChange(int index, QVector<catalog::LookupEntry> stored);

private:
    void clearOtherDefaults(int keep);

    QString m_table;
    QVector<catalog::LookupEntry> m_entries;
    QVector<catalog::ListChange> m_changes;
};
