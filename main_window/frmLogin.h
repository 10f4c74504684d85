#pragma once
// The login window: a login ID and a password against the table Security. Shown modally;
// the caller reads LoggedIn and PermissionLevel afterwards.
#include "catalog/UserStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class AdvancedTextbox;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    void done(int r) override;

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void refuse(const QString &prompt);
    // The login check, off the window's thread; the window waits for it without freezing.
    catalog::Outcome<catalog::LoginCheck> checkLogin(const QString &loginId, const QString &password);

    QLabel *lblUserName = nullptr;
    QLineEdit *txtUserName = nullptr;
    QLabel *lblPassword = nullptr;
    AdvancedTextbox *txtPassword = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    bool m_closed = false;
    bool m_checking = false;  // a login check runs
};
