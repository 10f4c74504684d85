#pragma once
// The lookup list editor: the twelve lookup lists of the catalogue with their default
// entries. The user's changes are kept in memory (shown at once in the lists) and written in
// one short transaction by Apply, OK or a "Yes" to "Save Changes?"; no transaction is held
// while the user works.
#include "list_editor/ListCategories.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

class frmEditListings : public QWidget {
    Q_OBJECT
public:
    explicit frmEditListings(QWidget *parent = nullptr);
    ~frmEditListings() override;

    // Fills the window afresh from the catalogue and shows it inside the main window.
    void Form_Load();

    // The category on show, by its text ("Movie Types"); set compares without regard to
    // case, and a text that names no category changes nothing.
    QString DefaultItem() const;
    void setDefaultItem(const QString &category);
    // Set by the record editor: the next close that is not refused refreshes its lists.
    bool RefreshAddMovie = false;

    bool listsChanged() const { return ListsChanged; }
    // The changes not yet written, in category order.
    QVector<catalog::ListChange> pendingChanges() const;

    // The record editor's list refresh (tests count it).
    static std::function<void()> &refreshCombos();

    // Controls of a category, for tests and the routines below.
    struct Category {
        QFrame *fra = nullptr;
        QLabel *lbl = nullptr;
        QLineEdit *txt = nullptr;
        QCheckBox *chkDefault = nullptr;
        QPushButton *cmdAdd = nullptr;
        QTreeWidget *lv = nullptr;
        QPushButton *cmdEdit = nullptr;
        QPushButton *cmdRemove = nullptr;
        CategoryEdits edits;
    };
    Category &category(int index) { return m_categories[index]; }
    QListWidget *categoryList() const { return lstCategory; }
    QComboBox *regionBox() const { return cboRegion; }
    QLineEdit *descriptionBox() const { return txtGenresDescriptions; }
    QPushButton *okButton() const { return cmdOK; }
    QPushButton *applyButton() const { return cmdApply; }
    QPushButton *cancelButton() const { return cmdCancel; }
    // The button Enter clicks now (the focused button comes first when it is one).
    QPushButton *defaultButton() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCategory(int index);
    void LoadCaptions();
    bool OpenListRecordsets();
    void LoadListings();
    void FillListView(int index);
    void SetCategoryTabOrder(int index);
    void UpdateApplyButton();
    bool VerifyListViewSelection(int index, bool editMode);
    bool AddListViewItem(int index);
    void RemoveListViewItem(int index);
    static void SizeListViewColumns(QTreeWidget *lv);

    void cmdAdd_Click(int index);
    void cmdEdit_Click(int index);
    void cmdRemove_Click(int index);
    void lstCategory_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Writes the pending changes; on failure says so, keeps them and returns false.
    bool commitChanges(const QString &procedure);
    // A change the catalogue refused: says which and why, drops it, keeps the others pending.
    void dropRefusedChange(int failedAt, const QString &error);
    void showOwnerRule();
    qint64 storedOwnerCount() const;
    void discardChanges();
    void setDefaultButton(QPushButton *button, bool on);
    void selectCategory(int index);
    int indexOfControl(const QObject *control) const;
    bool inUpdateMode(int index) const;

    QLabel *lblCategory = nullptr;
    QListWidget *lstCategory = nullptr;
    QStackedWidget *m_frames = nullptr;
    QLabel *lblRegion = nullptr;
    QComboBox *cboRegion = nullptr;
    QLabel *lblGenresDescriptionsEntry = nullptr;
    QLineEdit *txtGenresDescriptions = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QVector<Category> m_categories;

    bool ListsChanged = false;
    QVector<QString> EditingKey;
    QPushButton *m_default = nullptr;
};

// The loaded list editor, nullptr when it is closed.
frmEditListings *ListEditorForm();
