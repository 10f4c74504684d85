#pragma once
// The user security window: login IDs, passwords and permission levels of the table
// Security, edited in memory and written on Save.
#include "catalog/UserStore.h"

#include <QString>
#include <QVector>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class AdvancedTextbox;

using SecurityUser = catalog::SecurityUser;

// "Admin" 65536, "No Access" 0, "View Only" 1, "View/Add Movies" 3,
// "View/Add/Update Defaults" 4; other codes have no text, other texts code 0.
QString PermissionText(qint64 code);
qint64 PermissionCode(const QString &text);

class frmSecurity : public QWidget {
    Q_OBJECT
public:
    explicit frmSecurity(QWidget *parent = nullptr);

    // Load as the window does each time it opens: users from the table, captions.
    void Form_Load();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void LoadUsers();
    void LoadCaptions();
    void txtLogin_Change();
    void lst_Click();
    void cmdAddUser_Click();
    void cmdEdit_Click();
    void cmdRemove_Click();
    void cmdSave_Click();
    void closeForm();

    friend void ShowSecurity();

    QVector<SecurityUser> Users;
    double m_minWidthTwips = 0;

    QGroupBox *fraSecurityList = nullptr;
    QLabel *lblLogin = nullptr;
    QLineEdit *txtLogin = nullptr;
    QLabel *lblPassword = nullptr;
    AdvancedTextbox *txtPassword = nullptr;
    QLabel *lblPermissions = nullptr;
    QComboBox *cboPermissions = nullptr;
    QPushButton *cmdAddUser = nullptr;
    QListWidget *lst = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;
};
