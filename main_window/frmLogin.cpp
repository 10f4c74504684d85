/*
 * Asks for a login ID and password, checks them against the catalogue and leaves the outcome in
 * the global state. ShowLoginModal runs the dialog; cmdOK_Click hands the typed values to
 * checkLogin, then either calls refuse, which keeps the window open, or sets LoggedIn and
 * PermissionLevel and accepts. Accepting and rejecting both end in done, which clears the password
 * and refreshes menus and rights. The globals must therefore be set before accept is called. While
 * a check runs, m_checking blocks a second check and any closing.
 */
#include "main_window/frmLogin.h"

#include "catalog/UserStore.h"
#include "widgets/AdvancedTextbox.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/MainFrame.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/OffThread.h"
#include "platform/Twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>

#include <limits>
#include <memory>

namespace {

const QString kFormName = QStringLiteral("frmLogin");
const QString kTitle = QStringLiteral("Vondrel - Invalid Login");
const QString kInvalid = QStringLiteral("Invalid Username or Password.");
const QString kInvalidCase = QStringLiteral("Invalid Username or Password. Both are case sensitive.");

// The user-name box is never narrower than this (twips).
constexpr int kUserBoxWidth = 3000;

} // namespace

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(kFormName);
    setModal(true);
    SetHelpContext(this, 1008);
    lblUserName = MakeLabel(this, "lblUserName");
    txtUserName = MakeLine(this, "txtUserName");
    txtUserName->setMinimumWidth(platform::twipsToPixels(kUserBoxWidth, this));
    lblPassword = MakeLabel(this, "lblPassword");
    txtPassword = new AdvancedTextbox(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPasswordChar(QStringLiteral("*"));
    lblUserName->setBuddy(txtUserName);
    lblPassword->setBuddy(txtPassword);
    cmdOK = MakeButton(this, "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = MakeButton(this, "cmdCancel");
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(txtUserName, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    // The two buttons stand at a third and two thirds of the width, with equal gaps.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // The dialog keeps to the size its layout asks for, so it follows the captions and the font
    // and cannot be resized by hand.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    Form_Load();
}

// Repeats the call that done makes, so a dialog destroyed without having been finished is also
// marked as no longer loaded.
frmLogin::~frmLogin()
{
    MarkFormLoaded(this, false);
}

void frmLogin::Form_Load()
{
    G().ProgramStatus = peLoggingIn;
    setWindowTitle(FormCaption(9));
    lblUserName->setText(FormCaption(68));
    lblPassword->setText(FormCaption(69));
    // The password box types into an inner edit, which the label's buddy link does not reach.
    txtPassword->txt()->setAccessibleName(QString(lblPassword->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
    cmdOK->setText(ButtonCaption(0));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
    // Both buttons of one size: cmdOK's as SetupForm gave it, unless a caption needs more.
    const QSize buttons = cmdOK->minimumSize().expandedTo(cmdCancel->sizeHint()).expandedTo(cmdOK->sizeHint());
    // expandedTo takes the larger width and the larger height separately: a minimum of 80 x 25 and
    // a Cancel hint of 95 x 24 give 95 x 25 for both buttons.
    cmdOK->setFixedSize(buttons);
    cmdCancel->setFixedSize(buttons);
    MarkFormLoaded(this, true);

    const catalog::Outcome<catalog::SecurityLimits> limits = catalog::ReadSecurityLimits(G().CatalogConnectString);
    if (!limits.ok())
        RecordLog(kFormName, QStringLiteral("Form_Load"), limits.error, LogLevel::Error);
    txtUserName->setMaxLength(limits.value.loginId);
    txtPassword->setMaxLength(limits.value.password);
}

// Tells the user and leaves the dialog open for another try. Focus is set after the message box
// has closed, and the user name is selected so that typing replaces it.
void frmLogin::refuse(const QString &prompt)
{
    platform::MessageBox::show(prompt, kTitle, platform::MsgIcon::Information, platform::MsgButtons::Ok, this);
    G().LoggedIn = false;
    txtUserName->setFocus();
    txtUserName->selectAll();
}

catalog::Outcome<catalog::LoginCheck> frmLogin::checkLogin(const QString &loginId, const QString &password)
{
    // The hash check takes most of a second: it runs off the window's thread, with the busy
    // pointer and the window shut to input, so the window still paints meanwhile.
    m_checking = true;
    // The focus is noted before the window is disabled, because a disabled widget loses it, and
    // given back only after enabling, because a disabled widget cannot take it.
    QWidget *focused = focusWidget();
    setEnabled(false);
    Working(true);
    // The path is copied here, so the worker thread does not read the global state. The lambda
    // holds references to this local and to the arguments, which stay alive until its result has
    // come back.
    const QString file = G().CatalogConnectString;
    const catalog::Outcome<catalog::LoginCheck> result =
        platform::RunOffThread([&] { return catalog::Authenticate(file, loginId, password); });
    Working(false);
    setEnabled(true);
    if (focused)
        focused->setFocus();
    // This has to be cleared before returning: on success cmdOK_Click calls accept, and done
    // ignores that call while m_checking is set.
    m_checking = false;
    return result;
}

void frmLogin::cmdOK_Click()
{
    if (m_checking)
        return;
    const QString loginId = txtUserName->text();
    // An empty login ID is refused without asking the catalogue.
    if (loginId.isEmpty()) {
        refuse(kInvalid);
        return;
    }
    static const QString proc = QStringLiteral("cmdOK_Click");
    const QString typed = txtPassword->Text().isEmpty() ? QString() : txtPassword->PlainPassword();
    const catalog::Outcome<catalog::LoginCheck> checked = checkLogin(loginId, typed);
    if (!checked.ok()) {
        RecordLog(kFormName, proc, checked.error, LogLevel::Error);
        return;
    }
    const catalog::LoginCheck &check = checked.value;
    switch (check.result) {
    // An unknown ID and a wrong password show the same text, so the message does not tell which of
    // the two was wrong. Only the unknown ID is logged.
    case catalog::LoginCheck::UnknownLogin:
        refuse(kInvalidCase);
        RecordLog(QString(), QString(), QStringLiteral("Invalid Login! UserID: '") + loginId + QLatin1Char('\''), LogLevel::Warning);
        return;
    case catalog::LoginCheck::WrongPassword:
        refuse(kInvalidCase);
        return;
    case catalog::LoginCheck::LoggedIn:
        break;
    }
    // An upgrade error does not undo a correct login; it is logged and the login goes on.
    if (!check.upgradeError.isEmpty())
        RecordLog(kFormName, proc, check.upgradeError, LogLevel::Error);

    GlobalState &g = G();
    g.LoggedIn = true;
    if (check.permissions.isNull()) {
        g.PermissionLevel = kLevelNoAccess;
    } else {
        // The stored level is read as 64 bits and tested before it is narrowed. A level above
        // kLevelAdmin gives no access and a log entry; one below the 32-bit range, such as
        // -3000000000, gives no access too, where a plain cast would wrap it to a positive number.
        const qint64 level = check.permissions.toLongLong();
        if (level > kLevelAdmin) {
            g.PermissionLevel = kLevelNoAccess;
            RecordLog(QString(), QString(), QStringLiteral("Hacked Account: '") + loginId + QLatin1Char('\''), LogLevel::Warning);
        } else {
            g.PermissionLevel = level < std::numeric_limits<qint32>::min() ? kLevelNoAccess : qint32(level);
        }
    }
    accept();
}

void frmLogin::cmdCancel_Click()
{
    G().LoggedIn = false;
    reject();
}

// The common exit for accept, reject, Escape and the window's close button, which is why the
// clean-up stands here. A close request during a check is dropped. m_closed keeps the clean-up to
// one run if done is called again.
void frmLogin::done(int r)
{
    if (m_checking)
        return;  // closed once the check has answered
    if (!m_closed) {
        m_closed = true;
        txtPassword->setText(QString());
        MarkFormLoaded(this, false);
        EnableMenus();
        ApplySecurity();
    }
    QDialog::done(r);
}

bool ShowLoginModal()
{
    // The start-up is busy when it asks for the login; the user typing is no wait.
    const bool busy = G().ProgramStatus == peWorking;
    // The status was read before the dialog is built, because Form_Load overwrites ProgramStatus
    // with peLoggingIn.
    if (busy)
        Working(false);
    int result = QDialog::Rejected;
    {
        // The inner block destroys the dialog before the busy state is put back.
        frmLogin dlg(MainWindowWidget());
        CentreOnMainWindow(&dlg);
        result = platform::ModalDialog::exec(dlg);
    }
    if (busy)
        Working(true);
    // Both tests are needed: LoggedIn could still be true from an earlier login when this dialog
    // is closed without an answer.
    return result == QDialog::Accepted && G().LoggedIn;
}
