// The record editor's lookup lists: filled from the catalogue, each on its default entry or
// on the entry it keeps, and the rating guessed from the others.
#include "movie_editor/frmAddMovie.h"

#include "catalog/LookupLists.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "movie_editor/EditorRules.h"
#include "movie_editor/PeopleList.h"
#include "movie_editor/RecordForm.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using editor::Field;
using editor::kEditorName;
using platform::MessageBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The popup shows whole entries even where the box is narrower.
void widenPopup(QComboBox *combo)
{
    // Starting from 0 means a list without entries gets only the margin as its popup width;
    // selectAfterFill returns before that case comes up.
    int widest = 0;
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    // The 400 twips, about 27 pixels at 96 dpi, leave room around the text: a widest entry of 180
    // pixels gives a popup at least 207 wide.
    combo->view()->setMinimumWidth(widest + platform::twipsToPixels(400, combo));
}

// A refilled list shows the kept entry while it is still listed, else its default entry,
// else its first.
void selectAfterFill(QComboBox *combo, const QString &keep, const QString &defaultText)
{
    if (combo->count() == 0)
        return;
    // ExactIndex gives -1 for an entry no longer listed, the same value an empty keep starts with,
    // so both cases fall through to the default.
    int index = keep.isEmpty() ? -1 : editor::ExactIndex(combo, keep);
    // A default that is not listed gives max(0, -1) = 0, the first entry, so a filled list ends
    // with a choice.
    if (index < 0)
        index = defaultText.isEmpty() ? 0 : std::max(0, editor::ExactIndex(combo, defaultText));
    combo->setCurrentIndex(index);
    widenPopup(combo);
}

} // namespace

// With keepChoices each list tries to stay on the entry it showed before; without it each goes
// back to its default.
void frmAddMovie::RefreshCombos(bool keepChoices)
{
    for (const editor::FieldRow &r : editor::FieldTable()) {
        if (!r.list)
            continue;
        QComboBox *combo = m_fields.combo(r.field);
        // The text has to be taken before the refill, because both fill methods clear the box
        // first.
        const QString keep = keepChoices ? combo->currentText() : QString();
        // The entries of this list are put together from two columns, so FillComboBox, which shows
        // only the value, cannot fill it.
        if (r.value == editor::Value::Region)
            fillEncoding(keep);
        else
            FillComboBox(combo, QLatin1String(r.list), keep);
    }
}

// The box is cleared before the read, so after a failed read it stays empty and the user is told.
// Signals stay blocked until the method returns, so neither the clearing nor the new selection
// reaches the slots connected to the box.
void frmAddMovie::FillComboBox(QComboBox *combo, const QString &table, const QString &keep)
{
    QSignalBlocker block(combo);
    combo->clear();
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, table);
    if (!read.ok()) {
        RecordLog(kEditorName, QStringLiteral("FillComboBox"), read.error, LogLevel::Error);
        MessageBox::show(QStringLiteral("Error: ") + read.error, QStringLiteral("Vondrel - Error"),
                         MsgIcon::Exclamation, MsgButtons::Ok, this);
        return;
    }
    QString defaultText;
    for (const catalog::LookupEntry &e : read.value) {
        combo->addItem(e.Value);
        // The genre list always starts on its first genre.
        if (e.IsDefault && combo != m_fields.combo(Field::Genre)) {
            // When several entries are marked as default, the last one read wins. DefaultRating
            // changes only when a default is found; a failed read or a rating list without one
            // leaves the earlier value, which AI_Rating goes on using.
            defaultText = e.Value;
            if (combo == m_fields.combo(Field::Rating))
                DefaultRating = e.Value;
        }
    }
    selectAfterFill(combo, keep, defaultText);
}

// Works as FillComboBox does, but a failed read is only logged, without a message, and leaves the
// list empty.
void frmAddMovie::fillEncoding(const QString &keep)
{
    QComboBox *encoding = m_fields.combo(Field::Encoding);
    QSignalBlocker block(encoding);
    encoding->clear();
    const QLatin1String table(editor::RowOf(Field::Encoding).list);
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, table);
    if (!read.ok()) {
        RecordLog(kEditorName, QStringLiteral("RefreshCombos"), read.error, LogLevel::Error);
        return;
    }
    QString defaultText;
    for (const catalog::LookupEntry &e : read.value) {
        // Detail "2" and value "Albania" become "2-Albania". The default and the kept text must
        // have this joined form too, or ExactIndex would not find them.
        const QString item = e.Detail + QLatin1Char('-') + e.Value;
        if (e.IsDefault)
            defaultText = item;
        encoding->addItem(item);
    }
    selectAfterFill(encoding, keep, defaultText);
}

void frmAddMovie::SelectComboItem(QComboBox *combo, const QString &text)
{
    editor::SelectListEntry(combo, text);
}

// Returns an empty string when there is nothing to report: the value is empty, is already shown,
// or has been added. Otherwise the result is the reason, worded for the user.
QString frmAddMovie::AddIfNotExist(QComboBox *combo, const QString &value, const QString &table)
{
    if (value.isEmpty())
        return {};
    // The selection may land on another entry or stay where it was, so what the box shows
    // afterwards decides. A longer entry counts as a match: "2-Albania" contains "albania", and
    // nothing is added.
    SelectComboItem(combo, value);
    const QString shown = combo->currentText();
    if (shown.compare(value, Qt::CaseInsensitive) == 0 || shown.contains(value, Qt::CaseInsensitive))
        return {};
    // The catalogue comes first: if it refuses the value, the box gets no entry that the stored
    // list lacks.
    const auto added = catalog::AddLookupEntry(G().CatalogConnectString, table, value);
    if (!added.ok()) {
        RecordLog(kEditorName, QStringLiteral("AddIfNotExist"), added.error, LogLevel::Error);
        // A length of 0 or less gives the general reason. With a limit of 20, a value of 25
        // characters gets the text naming the 20.
        const int longest = editor::ListValueLength(table);
        return longest > 0 && value.size() > longest
                   ? QStringLiteral("longer than the %1 characters its list takes").arg(longest)
                   : QStringLiteral("it could not be added to its list; the run log tells why");
    }
    combo->addItem(value);
    combo->setCurrentIndex(combo->count() - 1);
    return {};
}

// Guesses from the texts the lists show at this moment, so they must be filled and set first.
// Without a guess the present rating stays.
void frmAddMovie::AI_Rating()
{
    QComboBox *ratings = m_fields.combo(Field::Rating);
    if (ratings->count() == 0)
        return;
    const auto shown = [this](Field f) { return m_fields.combo(f)->currentText(); };
    const std::optional<QString> rating = editor::GuessRating(
        shown(Field::MovieType), shown(Field::Genre), shown(Field::Studio), ratings->currentText(), DefaultRating);
    if (rating)
        SelectComboItem(ratings, *rating);
}

// The list is cleared whether or not the read succeeds, so a failure leaves it empty, and
// RefreshJobs relies on that.
void frmAddMovie::ResetJobs()
{
    QSignalBlocker block(cboJobFunction);
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, QStringLiteral("PeoplePositionList"));
    cboJobFunction->clear();
    if (!read.ok()) {
        RecordLog(kEditorName, QStringLiteral("ResetJobs"), read.error, LogLevel::Error);
        return;
    }
    for (const catalog::LookupEntry &e : read.value)
        cboJobFunction->addItem(e.Value);
    if (cboJobFunction->count() > 0)
        cboJobFunction->setCurrentIndex(0);
}

void frmAddMovie::RefreshJobs()
{
    ResetJobs();
    if (cboJobFunction->count() > 0) {
        cboJobFunction->setCurrentIndex(0);
        return;
    }
    // Reached when the read failed or the table has no rows: without a job to choose, the name box
    // is disabled as well.
    cboJobFunction->setEnabled(false);
    m_crew->nameBox()->setEnabled(false);
}
