#pragma once
// The lookup list editor: the twelve lookup lists of the catalogue with their default
// entries. The user's changes are kept in memory (shown at once in the lists) and written in
// one short transaction by Apply, OK or a "Yes" to "Save Changes?"; no transaction is held
// while the user works.
#include "list_editor/ListCategories.h"
#include "list_editor/ListEditorAccess.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class CategoryPage;
class QLabel;
class QLayout;
class QListWidget;
class QPushButton;
class QStackedWidget;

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

    // The record editor's list refresh (tests count it); by default the registered one.
    static std::function<void()> &refreshCombos();
    static ListEditorHandOffs &handOffs();

    // The button Enter clicks now (the focused button comes first when it is one).
    QPushButton *defaultButton() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window is built part by part.
    QLayout *buildCategoryList();
    QWidget *buildPages();
    QLayout *buildButtons();
    void connectControls();

    void LoadCaptions();
    bool OpenListRecordsets();
    void LoadListings();
    void SetCategoryTabOrder(int index);
    void UpdateApplyButton();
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
    CategoryPage *owners() const { return m_pages.at(kCategoryOwners); }

    QLabel *lblCategory = nullptr;
    QListWidget *lstCategory = nullptr;
    QStackedWidget *m_frames = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QVector<CategoryPage *> m_pages;

    bool ListsChanged = false;
    QPushButton *m_default = nullptr;
};

// The loaded list editor, nullptr when it is closed.
frmEditListings *ListEditorForm();
