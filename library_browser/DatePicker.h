#pragma once
// A date chosen from three lists: month, day and year. The day list follows the month and
// year chosen; the years offered run from this year on.
#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;

// Days of the month (1..12) in that year; 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// Refills the day list for the month and year chosen, keeping the day while the month has it
// (else the month's last day); with no month chosen the list stays empty.
void FillDays(QComboBox *month, QComboBox *day, QComboBox *year);
// The date the three lists name; invalid when they name none.
QDate PickedDate(const QComboBox *month, const QComboBox *day, const QComboBox *year);

class DatePicker : public QWidget {
    Q_OBJECT
public:
    // The lists are named `prefix`Month/Day/Year`suffix` (for tests and the window's tab
    // order) and, for screen readers, "`what` month" and so on.
    DatePicker(const QString &prefix, const QString &suffix, const QString &what, QWidget *parent = nullptr);

    // Names the lists for screen readers after the label that shows for the date: "Date &Due"
    // gives "Date Due month", "Date Due day" and "Date Due year".
    void nameAfter(const QString &labelText);

    // Offers the twelve months, 31 days and five years from this one; chooses nothing.
    void fill();
    void setToday();
    QDate date() const;

    QComboBox *month() const { return m_month; }
    QComboBox *day() const { return m_day; }
    QComboBox *year() const { return m_year; }

private:
    QComboBox *m_month = nullptr;
    QComboBox *m_day = nullptr;
    QComboBox *m_year = nullptr;
    QLabel *m_spoken[3] = {};  // a label for each list, not shown (see nameAfter)
};
