#pragma once
// A movie between the record editor's controls and a MovieRecord: shown in the fields of the
// field table and the cast and crew lists, and read back from them. It needs the controls
// only, not the window, the catalogue or its lookups.
#include "catalog/MovieRecord.h"
#include "movie_editor/EditorFields.h"

#include <QString>
#include <QStringList>

class QComboBox;

namespace editor {

class PeopleList;

// Chooses the list entry that matches the text best; a text no entry matches leaves the
// choice as it is.
void SelectListEntry(QComboBox *combo, const QString &text);

class RecordForm {
public:
    RecordForm(const FieldControls &fields, PeopleList &cast, PeopleList &crew)
        : m_fields(fields), m_cast(cast), m_crew(crew)
    {
    }

    // Shows every column of the movie and appends its cast and crew. What cannot be shown
    // (an entry its list lacks, a running time or status that cannot be read) is one text
    // each in errors; the field then keeps what it showed.
    void show(const catalog::MovieRecord &m, QStringList &errors) const;
    // The movie as the controls hold it. The ID is 0; the status and the covers are left to
    // the store, which decides them.
    catalog::MovieRecord read() const;

private:
    void showField(const FieldRow &r, const catalog::MovieRecord &m, QStringList &errors) const;
    void readField(const FieldRow &r, catalog::MovieRecord &m) const;

    const FieldControls &m_fields;
    PeopleList &m_cast;
    PeopleList &m_crew;
};

}  // namespace editor
