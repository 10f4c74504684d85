/*
 * Keeps three drop-down lists in step so that together they name one date. A change of month or
 * year runs FillDays, which rebuilds the day list to that month's length, and date() reads the
 * three choices back through PickedDate. The constructor adds no entries, so fill() has to run
 * before setToday(), which can only select entries that are there.
 */
#include "library_browser/DatePicker.h"

#include "platform/Twips.h"
#include "widgets/Controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>

namespace {

constexpr int kYearsOffered = 5;

// Selects the entry with exactly that text; the selection is kept when there is none.
void selectText(QComboBox *list, const QString &text)
{
    const int i = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        list->setCurrentIndex(i);
}

} // namespace

int DaysInMonth(int month, int year)
{
    // A combo box with nothing chosen has index -1, which FillDays passes here as month 0 and gets
    // no days for.
    if (month < 1 || month > 12)
        return 0;
    return QDate(year, month, 1).daysInMonth();
}

void FillDays(QComboBox *month, QComboBox *day, QComboBox *year)
{
    bool ok = false;
    const int y = year->currentText().toInt(&ok);
    // A year text that is no number falls back to this year, so the day list still gets a length.
    const int count = DaysInMonth(month->currentIndex() + 1, ok ? y : QDate::currentDate().year());
    const int kept = day->currentText().toInt();
    const QSignalBlocker quiet(day);
    day->clear();
    for (int d = 1; d <= count; ++d)
        day->addItem(QString::number(d));
    // With day 31 kept and April chosen, qMin(31, 30) - 1 is index 29, the entry "30".
    if (count > 0)
        day->setCurrentIndex(kept >= 1 ? qMin(kept, count) - 1 : 0);
}

QDate PickedDate(const QComboBox *month, const QComboBox *day, const QComboBox *year)
{
    bool dayOk = false, yearOk = false;
    const int d = day->currentText().toInt(&dayOk);
    const int y = year->currentText().toInt(&yearOk);
    if (!dayOk || !yearOk || month->currentIndex() < 0)
        return QDate();
    // A day the month does not have, such as 31 in February, gives an invalid QDate.
    return QDate(y, month->currentIndex() + 1, d);
}

DatePicker::DatePicker(const QString &prefix, const QString &suffix, const QString &what, QWidget *parent)
    : QWidget(parent)
{
    const auto list = [&](const char *part, QLabel *&spoken) {
        auto *c = MakeCombo(this, prefix + QLatin1String(part) + suffix);
        c->setEditable(false);  // a value can only be chosen from the list
        // A combo box is named by a label beside it on this platform (its own name there is
        // the entry it shows, "December"); none shows for each list, so one is kept hidden.
        spoken = new QLabel(this);
        spoken->hide();
        spoken->setBuddy(c);
        return c;
    };
    m_month = list("Month", m_spoken[0]);
    m_day = list("Day", m_spoken[1]);
    m_year = list("Year", m_spoken[2]);
    nameAfter(what);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(platform::twipsToPixels(75, this));
    row->addWidget(m_month, 3);
    row->addWidget(m_day, 1);
    row->addWidget(m_year, 2);
    // Only the lists take the focus.
    setFocusProxy(m_month);

    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { FillDays(m_month, m_day, m_year); });
    // The year matters for February: going from 2024 to 2025 with day 29 chosen leaves day 28.
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] { FillDays(m_month, m_day, m_year); });
}

void DatePicker::nameAfter(const QString &labelText)
{
    const QString date = SpokenText(labelText);
    const char *parts[] = {"month", "day", "year"};
    QComboBox *lists[] = {m_month, m_day, m_year};
    for (int i = 0; i < 3; ++i) {
        const QString name = date + QLatin1Char(' ') + QLatin1String(parts[i]);
        lists[i]->setAccessibleName(name);
        m_spoken[i]->setText(name);
    }
}

void DatePicker::fill()
{
    // Quiet while the lists are rebuilt: a month or year signal would run FillDays on half-filled
    // lists.
    const QSignalBlocker a(m_month), b(m_day), c(m_year);
    m_month->clear();
    m_day->clear();
    m_year->clear();
    const QLocale locale;
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(locale.standaloneMonthName(m, QLocale::LongFormat));
    for (int d = 1; d <= 31; ++d)
        m_day->addItem(QString::number(d));
    const int now = QDate::currentDate().year();
    for (int y = now; y < now + kYearsOffered; ++y)
        m_year->addItem(QString::number(y));
}

void DatePicker::setToday()
{
    const QDate today = QDate::currentDate();
    m_month->setCurrentIndex(today.month() - 1);
    FillDays(m_month, m_day, m_year);  // also when the month was already chosen
    // The year goes before the day: a change of year refills the days, and on 29 February that day
    // is listed only once the leap year is chosen.
    selectText(m_year, QString::number(today.year()));
    selectText(m_day, QString::number(today.day()));
}

QDate DatePicker::date() const
{
    return PickedDate(m_month, m_day, m_year);
}
