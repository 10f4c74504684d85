// The movie between the record editor's controls and a MovieRecord, row by row of the field
// table.
#include "movie_editor/RecordForm.h"

#include "movie_editor/EditorControls.h"
#include "movie_editor/EditorRules.h"
#include "movie_editor/PeopleList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace editor {

using catalog::MovieRecord;

namespace {

std::optional<QString> comboValue(const QComboBox *combo)
{
    const QString t = combo->currentText();
    // An empty list choice names no entry of its list, so it is not written.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The column of the movie a field shows.
template <typename T>
T MovieRecord::*column(const FieldRow &r)
{
    // Throws std::bad_variant_access when the row's member points to a column of another type, so
    // a row's value kind and its member type must agree in the field table.
    return std::get<T MovieRecord::*>(r.member);
}

QString boxText(const QWidget *box)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(box))
        return plain->toPlainText();
    // The cast is unchecked: a box that is not a QPlainTextEdit must be a QLineEdit.
    return static_cast<const QLineEdit *>(box)->text();
}

void setBoxText(QWidget *box, const QString &text)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
    else
        static_cast<QLineEdit *>(box)->setText(text);
}

}  // namespace

void SelectListEntry(QComboBox *combo, const QString &text)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    const int i = FindComboItem(items, text);
    // Index -1 would empty the combo's choice, so a failed search must not reach
    // setCurrentIndex().
    if (i >= 0)
        combo->setCurrentIndex(i);
}

// Adds to the two lists and to errors without emptying them, so entries of a movie shown earlier
// must be cleared first. People without a name are not shown.
void RecordForm::show(const MovieRecord &m, QStringList &errors) const
{
    for (const FieldRow &r : FieldTable())
        showField(r, m, errors);
    for (const catalog::CastEntry &c : m.Cast)
        if (!c.Actor.isEmpty())
            m_cast.append(c.Actor, c.Character);
    for (const catalog::CrewEntry &c : m.Crew)
        if (!c.Name.isEmpty())
            m_crew.append(c.Name, c.Position);
}

void RecordForm::showField(const FieldRow &r, const MovieRecord &m, QStringList &errors) const
{
    QWidget *box = m_fields.box(r.field);
    // Kept as a lambda so that the column is looked up only in the cases that hold text; for a
    // flag or a number the lookup would throw.
    const auto text = [&] { return (m.*column<std::optional<QString>>(r)).value_or(QString()); };
    switch (r.value) {
    case Value::None:
        break;
    case Value::Text:
    case Value::TrimmedRead:
    case Value::Cover:
        setBoxText(box, text());
        break;
    case Value::TrimmedShown:
        setBoxText(box, text().trimmed());
        break;
    case Value::Listed:
        SelectListEntry(m_fields.combo(r.field), text());
        break;
    case Value::ListedExact: {
        // These take the stored text itself.
        const QString value = text();
        // A null or empty column is no error and leaves the combo's choice alone.
        if (value.isEmpty())
            break;
        const int i = ExactIndex(m_fields.combo(r.field), value);
        if (i >= 0)
            m_fields.combo(r.field)->setCurrentIndex(i);
        else
            errors << QStringLiteral("The %1 \"%2\" is not in its list.")
                          .arg(QLatin1String(r.columnName).toString().toLower(), value);
        break;
    }
    case Value::Region:
    case Value::Year: {
        const std::optional<qint32> n = m.*column<std::optional<qint32>>(r);
        // The region number is searched for as text among the list entries, while the year goes
        // straight into its box.
        if (r.value == Value::Region)
            SelectListEntry(m_fields.combo(r.field), n ? QString::number(*n) : QString());
        else
            setBoxText(box, n ? QString::number(*n) : QString());
        break;
    }
    // One stored text fills three boxes. Hours and minutes are cleared first, so a text that
    // cannot be parsed leaves them blank beside the stored text instead of showing another movie's
    // numbers.
    case Value::RunningTime: {
        const QString stored = text();
        QLineEdit *hours = m_fields.line(Field::Hours), *minutes = m_fields.line(Field::Minutes);
        setBoxText(box, stored);
        hours->clear();
        minutes->clear();
        if (stored.isEmpty())
            break;
        if (const auto rt = ParseRunningTime(stored)) {
            hours->setText(rt->Hours);
            minutes->setText(PlainNumber(rt->Minutes));
            setBoxText(box, rt->Text);
        } else {
            errors << QStringLiteral("The running time \"%1\" is not hours and minutes.").arg(stored);
        }
        break;
    }
    case Value::Flag:
        m_fields.check(r.field)->setChecked(m.*column<bool>(r));
        break;
    case Value::Status: {
        // An unknown status is only reported; StatusPosition() still picks the position to show.
        if (m.Status && !catalog::IsKnownStatus(static_cast<qint32>(*m.Status)))
            errors << QStringLiteral("The status %1 is not a known status.").arg(static_cast<qint32>(*m.Status));
        m_fields.combo(r.field)->setCurrentIndex(StatusPosition(m.Status));
        break;
    }
    case Value::Date: {
        const std::optional<QDateTime> date = m.*column<std::optional<QDateTime>>(r);
        setBoxText(box, date ? FormatDate(*date) : QString());
        break;
    }
    case Value::Money:
        setBoxText(box, FormatMoney(m.*column<std::optional<double>>(r)));
        break;
    }
}

MovieRecord RecordForm::read() const
{
    MovieRecord m;
    for (const FieldRow &r : FieldTable())
        readField(r, m);
    // The order of the rows becomes the order of the entries in the record.
    for (int i = 0; i < m_cast.count(); ++i)
        if (!m_cast.name(i).isEmpty())
            m.Cast << catalog::CastEntry{m_cast.name(i), m_cast.other(i)};
    for (int i = 0; i < m_crew.count(); ++i)
        m.Crew << catalog::CrewEntry{m_crew.name(i), m_crew.other(i)};
    return m;
}

void RecordForm::readField(const FieldRow &r, MovieRecord &m) const
{
    const QWidget *box = m_fields.box(r.field);
    switch (r.value) {
    case Value::None:
    case Value::Status:  // decided by the store
    case Value::Cover:   // placed by the store
        break;
    case Value::Text:
    case Value::TrimmedShown:
        // The column gets a value even when the box is empty: a null text is shown as an empty box
        // and read back as an empty string. The list cases below give null instead, through
        // comboValue().
        m.*column<std::optional<QString>>(r) = boxText(box);
        break;
    case Value::TrimmedRead:
        m.*column<std::optional<QString>>(r) = boxText(box).trimmed();
        break;
    case Value::Listed:
    case Value::ListedExact:
        m.*column<std::optional<QString>>(r) = comboValue(m_fields.combo(r.field));
        break;
    case Value::Region: {
        // Only the first character counts: an entry "2 - Europe" gives 2. If that character is no
        // digit, or nothing is chosen, the column stays as the new record had it.
        const QString region = m_fields.combo(r.field)->currentText().left(1);
        bool ok = false;
        const int n = region.toInt(&ok);
        if (ok)
            m.*column<std::optional<qint32>>(r) = n;
        break;
    }
    case Value::Year: {
        // "1994" gives 1994 and an empty box gives 0, so a null year that was shown comes back as
        // 0. Text that is no whole number, such as "19x4", leaves the column untouched.
        const QString year = boxText(box).trimmed();
        bool ok = false;
        const int y = year.toInt(&ok);
        if (year.isEmpty())
            m.*column<std::optional<qint32>>(r) = 0;
        else if (ok)
            m.*column<std::optional<qint32>>(r) = y;
        break;
    }
    case Value::RunningTime:
        // Composed from the hours and minutes boxes alone; the text in the running time's own box
        // is not read.
        m.*column<std::optional<QString>>(r) =
            ComposeRunningTime(m_fields.line(Field::Hours)->text(), m_fields.line(Field::Minutes)->text()).Text;
        break;
    case Value::Flag:
        m.*column<bool>(r) = m_fields.check(r.field)->isChecked();
        break;
    case Value::Date:
        // The parser's result is taken as it comes, here and for money: read() has no error list
        // to report an unreadable entry in.
        m.*column<std::optional<QDateTime>>(r) = ParseDate(boxText(box));
        break;
    case Value::Money:
        m.*column<std::optional<double>>(r) = ParseMoney(boxText(box));
        break;
    }
}

}  // namespace editor
