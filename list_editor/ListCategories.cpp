/*
 * Supplies the fixed table of lookup categories and keeps, for one category, the edited entries
 * beside a log of changes to be written. addOrUpdate and remove alter both together, so the
 * entries show at once what the log would do to the catalogue. When the catalogue refuses one
 * change, dropChange rebuilds the entries by replaying the rest of the log over freshly read ones.
 * The log is ordered: later changes may depend on earlier ones.
 */
#include "list_editor/ListCategories.h"

#include "core/TextRoutines.h"

#include <vector>

using catalog::ListChange;
using catalog::LookupEntry;

const QVector<ListCategory> &ListCategories()
{
    // Built on the first call and shared afterwards, so references to its elements stay valid for
    // the whole run.
    static const QVector<ListCategory> categories = [] {
        struct Row {
            const char *text, *suffix, *table, *label;
            std::vector<const char *> headers;
        };
        const std::vector<const char *> two = {"Name", "Default"};
        const Row rows[] = {
            {"Editions", "Editions", "EditionList", "Edition", {"Edition", "Default"}},
            {"Encoding", "Encoding", "EncodingCountryList", "Encoding", {"Country", "Region", "Default"}},
            {"Format", "Format", "FormatList", "Format", two},
            {"Genres", "Genres", "GenreList", "Genre", {"Genre", "Description", "Default"}},
            {"Languages", "Languages", "LanguageList", "Language", two},
            {"Layers", "Layers", "LayerList", "Layers", two},
            {"Movie Types", "MovieTypes", "MovieTypeList", "Movie Types", two},
            {"Owners", "Owners", "OwnerList", "Owner", two},
            {"Presentations", "Presentations", "PresentationList", "Presentation", two},
            {"Ratings", "Ratings", "RatingList", "Rating", two},
            {"Sounds", "Sounds", "SoundList", "Sounds", {"Sound", "Default"}},
            {"Studios", "Studios", "StudioList", "Studio", {"Studio", "Default"}},
        };
        QVector<ListCategory> out;
        for (const Row &r : rows)
            out.append({QString::fromLatin1(r.text), QString::fromLatin1(r.suffix), QString::fromLatin1(r.table),
                        QString::fromLatin1(r.label), Utf8List(r.headers)});
        return out;
    }();
    return categories;
}

void CategoryEdits::load(QVector<LookupEntry> entries)
{
    m_entries = std::move(entries);
    m_changes.clear();
}

// Only the argument is trimmed, not the stored value. The first match wins, and the index holds
// only until entries are next added or removed.
int CategoryEdits::find(const QString &key) const
{
    const QString k = key.trimmed();
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).Value.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Logs a SetDefault change for each flag it clears, so the catalogue follows the list. Pass -1 to
// spare no entry, as for a new default that has no index yet.
void CategoryEdits::clearOtherDefaults(int keep)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        LookupEntry &e = m_entries[i];
        if (i == keep || !e.IsDefault)
            continue;
        e.IsDefault = false;
        m_changes << ListChange{ListChange::Kind::SetDefault, m_table, e.Value, QString(), false};
    }
}

CategoryEdits::Outcome CategoryEdits::addOrUpdate(const QString &text, const QString &detail, bool isDefault,
                                                  bool updateMode, const QString &editingKey)
{
    const QString entry = text.trimmed();
    const int matched = find(entry);
    if (matched >= 0) {
        // A match is an update only if the edited key leads to the same entry. While "DVD" is
        // edited, the text "dvd" finds that entry and updates it; the text of another entry is a
        // duplicate.
        if (!updateMode || editingKey.isEmpty() || find(editingKey) != matched)
            return Outcome::Duplicate;
        // The other flags are cleared first, so the log never sets the new default ahead of
        // clearing the old one.
        if (isDefault)
            clearOtherDefaults(matched);
        LookupEntry &e = m_entries[matched];
        e.Detail = detail;
        e.IsDefault = isDefault;
        // The key keeps its letters: an update never renames an entry.
        m_changes << ListChange{ListChange::Kind::Update, m_table, e.Value, detail, isDefault};
        return Outcome::Updated;
    }
    if (isDefault)
        clearOtherDefaults(-1);
    m_entries << LookupEntry{entry, detail, isDefault};
    m_changes << ListChange{ListChange::Kind::Add, m_table, entry, detail, isDefault};
    return Outcome::Added;
}

bool CategoryEdits::remove(const QString &key)
{
    const int i = find(key);
    if (i < 0)
        return false;
    // Logged before the entry goes, with the key in its stored letters rather than as the caller
    // typed it.
    m_changes << ListChange{ListChange::Kind::Remove, m_table, m_entries.at(i).Value, QString(), false};
    m_entries.remove(i);
    return true;
}

void CategoryEdits::dropChange(int index, QVector<LookupEntry> stored)
{
    // An index outside the log leaves entries and log untouched.
    if (index < 0 || index >= m_changes.size())
        return;
    QVector<ListChange> keep = m_changes;
    // Example: the log holds Remove "Drama", Add "drama", and the Remove is refused. "Drama" is
    // still stored, so the Add becomes an Update and sets its detail and flag.
    const ListChange dropped = keep.takeAt(index);
    // An entry added again after the refused removal is still listed: the add only changes it.
    if (dropped.kind == ListChange::Kind::Remove)
        for (int i = index; i < keep.size(); ++i)
            if (keep[i].kind == ListChange::Kind::Add && keep[i].key.trimmed().compare(dropped.key.trimmed(), Qt::CaseInsensitive) == 0)
                keep[i].kind = ListChange::Kind::Update;
    m_entries = std::move(stored);
    // Replays in log order, looking up each key anew because earlier steps shift the indexes.
    for (const ListChange &c : keep) {
        const int i = find(c.key);
        switch (c.kind) {
        case ListChange::Kind::Add:
            // An entry that is already stored is not listed twice.
            if (i < 0)
                m_entries << LookupEntry{c.key.trimmed(), c.detail, c.isDefault};
            break;
        case ListChange::Kind::Update:
            if (i >= 0) {
                m_entries[i].Detail = c.detail;
                m_entries[i].IsDefault = c.isDefault;
            }
            break;
        case ListChange::Kind::SetDefault:
            if (i >= 0)
                m_entries[i].IsDefault = c.isDefault;
            break;
        case ListChange::Kind::Remove:
            if (i >= 0)
                m_entries.remove(i);
            break;
        }
    }
    m_changes = keep;
}
