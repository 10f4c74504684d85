#pragma once
// A page of people in the record editor: the list of entries (a name and a second column),
// the two boxes an entry is typed in, and Delete, Edit and Add. The cast types its second
// column (the character); the crew chooses it from a list (the job function).
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {

class PeopleList : public QWidget {
    Q_OBJECT
public:
    // The objectNames of the page and its controls, the list's headers and the caption
    // entries of the two labels.
    struct Setup {
        const char *page, *list, *nameLabel, *nameBox, *otherLabel, *otherBox, *del, *edit, *add;
        QString nameHeader, otherHeader, accessibleName;
        int nameCaption = 0, otherCaption = 0;
        bool otherIsChoice = false;  // the second column is chosen from a list, else typed
        bool editOnDoubleClick = false;
    };
    explicit PeopleList(const Setup &setup, QWidget *parent = nullptr);

    // The buttons' routines.
    void add();
    void edit();
    void remove();
    void clicked();

    bool updating() const { return m_underEdit != nullptr || m_update; }
    void loadCaptions();
    void setLengths(int name, int other);
    // Empties the list and ends an update; Edit and Delete wait for a click.
    void clearEntries();
    void append(const QString &name, const QString &other);
    int count() const;
    QString name(int row) const;
    QString other(int row) const;
    void setOther(int row, const QString &text);

    QLineEdit *nameBox() const { return m_name; }
    QComboBox *choices() const { return m_choice; }  // the crew's job functions; null for the cast
    QList<QLabel *> labels() const;
    QList<QPushButton *> buttons() const;  // Delete, Edit, Add
    QList<QWidget *> keyboardOrder() const;
    QList<QWidget *> captioned() const;  // what carries an access key, in keyboard order

signals:
    void entryDeleted();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString otherText() const;
    void setUpdate(bool on);
    QString proposeName(const QString &typed);
    void typing();

    Setup m_setup;
    QTreeWidget *m_list;
    QLabel *m_nameLabel, *m_otherLabel;
    QLineEdit *m_name;
    QLineEdit *m_otherLine = nullptr;
    QComboBox *m_choice = nullptr;
    QPushButton *m_delete, *m_edit, *m_add;
    bool m_update = false;
    QTreeWidgetItem *m_underEdit = nullptr;
};

} // namespace editor
