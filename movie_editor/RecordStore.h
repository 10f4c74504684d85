#pragma once
// The record editor's store: the window's contents written as a new movie or over the loaded
// one, in one place. Before the catalogue is written the crew's positions are checked, a loan
// or a return made meanwhile is asked about and the covers are copied; after it the loan desk
// takes over a loan or a return and the window is cleared or closed. The window calls it
// (frmAddMovie::StoreUpdateMovie, the name the run log knows it by).
#include <QString>

class QLineEdit;
class frmAddMovie;

namespace catalog {
struct MovieRecord;
struct StoredMovie;
struct UnlistedValue;
}  // namespace catalog

namespace editor {

struct StagedCover;
struct StatusDecision;

class RecordStore {
public:
    explicit RecordStore(frmAddMovie &form)
        : m_form(form)
    {
    }

    void run();

private:
    // The write failed: says why and leaves the form ready to store again.
    void refused(const QString &error, const catalog::MovieRecord &record);
    // The movie was stored: the loan desk takes over a loan or a return, and the form is closed
    // or cleared for the next movie.
    void stored(const catalog::StoredMovie &movie, bool editMode, int position, const StatusDecision &decision);
    bool crewPositionsListed();
    QString fieldName(const catalog::UnlistedValue &v) const;  // as the field's label names it
    void addPosition(const QString &position, QString &listed);
    void statusBeforeStore();
    bool stageCover(QLineEdit *box, bool front, StagedCover &out);  // false: refused and said so

    frmAddMovie &m_form;
};

}  // namespace editor
