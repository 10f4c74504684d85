#include "movie_editor/RecordStore.h"

#include "catalog/Loans.h"
#include "catalog/LookupLists.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "catalog/MovieStoreSteps.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "movie_editor/CoverFiles.h"
#include "movie_editor/EditorRules.h"
#include "movie_editor/PeopleList.h"
#include "movie_editor/RecordForm.h"
#include "movie_editor/frmAddMovie.h"
#include "platform/MessageBox.h"
#include "widgets/WindowRoutines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

using catalog::MovieRecord;
using editor::Field;
using editor::FieldRow;
using editor::kEditorName;
using editor::kStatusBorrowed;
using editor::Value;
using platform::MessageBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace editor {

void RecordStore::run()
{
    if (m_form.m_fields.line(Field::Title)->text().trimmed().isEmpty())
        return;
    // Every crew entry needs a listed position; refused here, nothing of the form is lost.
    if (!crewPositionsListed())
        return;
    // A loan or a return made meanwhile is not undone unasked.
    if (m_form.m_editMode)
        statusBeforeStore();
    // The pictures are copied before the catalogue is written to: a slow or refused source
    // never holds the catalogue's write lock, and a refused one stores nothing.
    editor::StagedCover covers[2];
    if (!stageCover(m_form.m_fields.line(Field::FrontCover), true, covers[0]))
        return;
    if (!stageCover(m_form.m_fields.line(Field::BackCover), false, covers[1])) {
        editor::SettleCovers(covers, false);
        return;
    }
    m_form.m_commands.cmdStore->setEnabled(false);
    Working(true);
    // The running time shown is the one stored.
    m_form.txtMinutes_Validate();
    const bool editMode = m_form.m_editMode;
    const int position = m_form.m_fields.combo(Field::Status)->currentIndex();
    editor::StatusDecision decision;
    catalog::StoreSteps steps;
    steps.beforeWrite = [&](const catalog::StoredColumns &stored, MovieRecord &m) {
        decision = editor::DecideStatus(editMode, position, m_form.WasBorrowed, stored.Status);
        m.Status = decision.Write;
    };
    steps.covers = [&](qint32 id, const catalog::StoredColumns &stored, std::optional<QString> &front,
                       std::optional<QString> &back) {
        // A cover that cannot be placed rolls the whole store back.
        const auto place = [id](editor::StagedCover &cover, bool isFront, const std::optional<QString> &was) {
            const auto placed = editor::PlaceCover(cover, isFront, id, was);
            if (!placed.ok())
                throw std::runtime_error(placed.error.toStdString());
            return placed.value;
        };
        front = place(covers[0], true, stored.FrontCoverID);
        back = place(covers[1], false, stored.BackCoverID);
    };
    MovieRecord record = editor::RecordForm(m_form.m_fields, *m_form.m_cast, *m_form.m_crew).read();
    record.ID = editMode ? m_form.m_movieID : 0;
    const auto result = catalog::StoreMovieWithSteps(G().CatalogConnectString, record, steps);
    editor::SettleCovers(covers, result.ok());
    if (!result.ok()) {
        refused(result.error, record);
        return;
    }
    stored(result.value, editMode, position, decision);
}

void RecordStore::refused(const QString &error, const MovieRecord &record)
{
    // Nothing was stored: the form keeps its mode and everything typed.
    RecordLog(kEditorName, QStringLiteral("StoreUpdateMovie"), error, LogLevel::Error);
    Working(false);
    // An entry removed from its list meanwhile is named, so that another can be chosen.
    const auto unlisted = catalog::FindUnlistedValue(G().CatalogConnectString, record);
    if (unlisted.ok() && unlisted.value)
        MessageBox::show(QStringLiteral("The %1 \"%2\" is no longer in its list: it was removed from the list "
                                        "meanwhile. Choose another entry and store again; nothing was stored.")
                             .arg(fieldName(*unlisted.value), unlisted.value->Value),
                         QStringLiteral("Vondrel - List Entry Removed"), MsgIcon::Exclamation, MsgButtons::Ok, &m_form);
    else
        MessageBox::show(QStringLiteral("Error: ") + error + QStringLiteral(" has been logged."),
                         QStringLiteral("Vondrel - Error"), MsgIcon::Exclamation, MsgButtons::Ok, &m_form);
    m_form.m_commands.cmdStore->setEnabled(true);
    if (m_form.m_editMode)
        m_form.m_statusWatch->start();
}

void RecordStore::stored(const catalog::StoredMovie &movie, bool editMode, int position, const StatusDecision &decision)
{
    m_form.m_movieID = movie.ID;
    // The hand-back belongs to the edited movie; a new movie stored meanwhile is not it.
    if (editMode) {
        m_form.m_storedTitle = movie.Title.value_or(QString());
        m_form.m_storedStatus = movie.Status;
    }
    if (!editMode && position == kStatusBorrowed)
        m_form.WasBorrowed = false;
    m_form.m_commands.cmdStore->setEnabled(false);

    // The loan desk takes over a loan or a return; never while the program shuts down.
    if ((decision.CheckOut || decision.CheckIn) && G().ProgramStatus < peClosing) {
        // The loan desk's own preset: it chooses the movie by its ID.
        const QString title = m_form.m_fields.line(Field::Title)->text();
        LoanDeskPreset preset = decision.CheckOut ? CheckOutPreset(m_form.Key, movie.ID, title)
                                                  : CheckInPreset(m_form.Key, movie.ID, title);
        preset.reloadMovie = m_form.ReloadTreeViewOnExit;
        m_form.loanDesk(preset);
    }
    if (editMode) {
        m_form.closeForm();
    } else {
        m_form.ClearForm();
        m_form.m_fields.line(Field::Title)->setFocus();  // ready for the next movie
    }
    Working(false);
    MovieCounts(G().CatalogConnectString);
}

bool RecordStore::crewPositionsListed()
{
    if (m_form.m_crew->count() == 0)
        return true;
    // Judged on the list as the catalogue holds it now.
    const QString chosen = m_form.cboJobFunction->currentText();
    m_form.ResetJobs();
    if (const int k = editor::ExactIndex(m_form.cboJobFunction, chosen); k >= 0)
        m_form.cboJobFunction->setCurrentIndex(k);
    for (int i = 0; i < m_form.m_crew->count(); ++i) {
        const QString name = m_form.m_crew->name(i);
        const QString position = m_form.m_crew->other(i).trimmed();
        if (position.isEmpty()) {
            const QString how =
                m_form.cboJobFunction->count() > 0
                    ? QStringLiteral("Give it one with Edit on the Off Camera People page, or delete it")
                    : QStringLiteral("The list of job functions is empty, so delete the entry");
            MessageBox::show(
                QStringLiteral("The crew entry \"%1\" has no job function. %2, and store again.").arg(name, how),
                QStringLiteral("Vondrel - Job Function"), MsgIcon::Exclamation, MsgButtons::Ok, &m_form);
            return false;
        }
        // A position the list lacks is added to it, as a looked-up crew's position is.
        QString listed;
        addPosition(position, listed);
        if (listed.isEmpty()) {
            MessageBox::show(QStringLiteral("The job function \"%1\" of \"%2\" is not in the list of job functions "
                                            "and could not be added to it. The movie was not stored.")
                                 .arg(position, name),
                             QStringLiteral("Vondrel - Job Function"), MsgIcon::Exclamation, MsgButtons::Ok, &m_form);
            return false;
        }
        m_form.m_crew->setOther(i, listed);
    }
    return true;
}

QString RecordStore::fieldName(const catalog::UnlistedValue &v) const
{
    QWidget *box = v.List == QLatin1String("PeoplePositionList") ? static_cast<QWidget *>(m_form.cboJobFunction) : nullptr;
    for (const FieldRow &r : editor::FieldTable())
        if (r.list && (v.List == QLatin1String(r.list) ||
                       (v.List == QLatin1String("EncodingList") && r.value == Value::Region)))
            box = m_form.m_fields.box(r.field);
    return m_form.boxName(box, v.Column);
}

void RecordStore::addPosition(const QString &position, QString &listed)
{
    const int i = editor::ExactIndex(m_form.cboJobFunction, position);
    if (i >= 0) {
        listed = m_form.cboJobFunction->itemText(i);
        return;
    }
    const auto added = catalog::AddLookupEntry(G().CatalogConnectString, QStringLiteral("PeoplePositionList"), position);
    if (!added.ok()) {
        RecordLog(kEditorName, QStringLiteral("AddIfNotExist"), added.error, LogLevel::Error);
        return;
    }
    const QString keep = m_form.cboJobFunction->currentText();
    m_form.cboJobFunction->addItem(position);
    const int k = editor::ExactIndex(m_form.cboJobFunction, keep);
    if (k >= 0)
        m_form.cboJobFunction->setCurrentIndex(k);
    listed = position;
}

void RecordStore::statusBeforeStore()
{
    m_form.m_statusWatch->stop();
    const auto state = catalog::ReadMovieState(G().CatalogConnectString, m_form.m_movieID);
    if (!state.ok() || !state.value.found)
        return;  // the store reads it again and says what is wrong
    const std::optional<catalog::MovieStatus> now = state.value.status;
    m_form.m_storedStatus = now;
    if (now == m_form.m_boxStatus)
        return;
    if (m_form.statusBoxLeftAsShown()) {
        m_form.showStoredStatus(now);
        return;
    }
    // Lent out since the box showed its status: the status chosen would end that loan at the
    // loan desk, which the user may not know of.
    const int position = m_form.m_fields.combo(Field::Status)->currentIndex();
    if (now != catalog::MovieStatus::Borrowed || m_form.m_boxStatus == catalog::MovieStatus::Borrowed ||
        position == kStatusBorrowed || G().ProgramStatus >= peClosing)
        return;
    platform::MsgRequest r;
    r.title = QStringLiteral("Vondrel - Movie Lent Out");
    r.text = QStringLiteral("\"%1\" was lent out while you were editing it.\r\n\r\nStore it as %2 all the same? The "
                            "loan desk then opens to check it in.\r\n\r\nNo stores your other changes and leaves it "
                            "lent out.")
                 .arg(m_form.m_storedTitle.trimmed(), m_form.m_fields.combo(Field::Status)->itemText(position));
    r.icon = MsgIcon::Question;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = 1;
    if (MessageBox::show(r, &m_form) != MsgAnswer::Yes)
        m_form.showStoredStatus(now);
}

bool RecordStore::stageCover(QLineEdit *box, bool front, editor::StagedCover &out)
{
    auto staged = editor::StageCover(box->text(), front ? m_form.m_loadedFrontCover : m_form.m_loadedBackCover, m_form.m_editMode);
    out = staged.value;
    if (staged.ok())
        return true;
    RecordLog(kEditorName, QStringLiteral("StoreUpdateMovie"), staged.error, LogLevel::Error);
    MessageBox::show(QStringLiteral("The cover picture \"%1\" cannot be used: %2\n\nNothing was stored; choose "
                                    "another picture or empty the box, then store again.")
                         .arg(out.source, staged.error),
                     QStringLiteral("Vondrel - Cover"), MsgIcon::Exclamation, MsgButtons::Ok, &m_form);
    return false;
}

}  // namespace editor
