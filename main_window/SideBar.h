#pragma once
// The side button bar along the main window's left edge: groups of large captioned icon
// buttons, one group open at a time. Groups and items are known by their keys.
#include <QIcon>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QToolBox;
class QToolButton;
class QVBoxLayout;

class SideBar : public QWidget {
    Q_OBJECT
public:
    explicit SideBar(QWidget *parent = nullptr);

    void clear();
    void addGroup(const QString &key, const QString &caption);
    // Adds an item at the end of its group; item keys are unique over all groups.
    void addItem(const QString &groupKey, const QString &key, const QString &caption, const QIcon &icon);

    QStringList groupKeys() const { return m_groupKeys; }
    QString groupCaption(const QString &key) const;
    // The item keys of one group in their order, or of all groups when the key is empty.
    QStringList itemKeys(const QString &groupKey = QString()) const;
    QToolButton *itemButton(const QString &key) const { return m_items.value(key); }

    QString currentGroup() const;
    void setCurrentGroup(const QString &key);

signals:
    void itemClicked(const QString &key);
    // The user opened another group.
    void groupChosen(const QString &key);

private:
    struct Group {
        QWidget *page = nullptr;
        QVBoxLayout *layout = nullptr;
        QStringList items;
    };
    QToolBox *m_box = nullptr;
    QStringList m_groupKeys;
    QMap<QString, Group> m_groups;
    QMap<QString, QToolButton *> m_items;
    bool m_building = false;
};
