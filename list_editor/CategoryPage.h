#pragma once
// One category of the lookup list editor: its entry box, Default box, Add (Update), list,
// Edit and Remove, drawn from the category's CategoryEdits. The Encoding page has the
// region list too, the Genres page the description box.
#include "list_editor/ListCategories.h"

#include <QFrame>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CategoryPage : public QFrame {
    Q_OBJECT
public:
    // `index` is the category's position in ListCategories().
    explicit CategoryPage(int index, QWidget *parent = nullptr);

    const ListCategory &definition() const;
    CategoryEdits &edits() { return m_edits; }
    const CategoryEdits &edits() const { return m_edits; }

    void loadCaptions();
    // Back to an empty entry, ready to add (after each load).
    void reset();
    // Only the Encoding page lists regions; an empty set keeps what is listed.
    void setRegions(const QStringList &regions);
    // Redraws the list from the entries.
    void render();
    bool listIsEmpty() const;
    void focusEntry();
    // The page's controls in tab order.
    QList<QWidget *> tabOrder() const;
    QPushButton *addButton() const { return cmdAdd; }

signals:
    // An entry was added, updated or removed.
    void edited();
    // Whether the entry box holds something Add can take (Add is then the default button).
    void addReady(bool ready);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The page is built in these steps.
    void buildControls();
    void buildDetailRow();
    void layOut();
    void connectControls();

    void add();
    bool addEntry();
    void remove();
    bool verifySelection(bool editMode);
    bool inUpdateMode() const;
    QString detail() const;
    void resetDetail();
    void showDetail(const QString &text);
    void sizeColumns();

    const int m_index;
    CategoryEdits m_edits;
    QString m_editingKey;

    // The entry row.
    QLabel *lbl = nullptr;
    QLineEdit *txt = nullptr;
    QCheckBox *chkDefault = nullptr;
    QPushButton *cmdAdd = nullptr;
    // The list and its buttons.
    QTreeWidget *lv = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdRemove = nullptr;
    // The Encoding page's region or the Genres page's description; none elsewhere.
    QLabel *lblDetail = nullptr;
    QComboBox *cboRegion = nullptr;
    QLineEdit *txtDescription = nullptr;
};
