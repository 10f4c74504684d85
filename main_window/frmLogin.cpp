#include "main_window/frmLogin.h"

#include "widgets/AdvancedTextbox.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"
#include "core/RunLog.h"
#include "widgets/MainFrame.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

const QString kFormName = QStringLiteral("frmLogin");
const QString kTitle = QStringLiteral("Vondrel - Invalid Login");
const QString kInvalid = QStringLiteral("Invalid Username or Password.");
const QString kInvalidCase = QStringLiteral("Invalid Username or Password. Both are case sensitive.");

// Design sizes in twips.
constexpr int kUserBoxWidth = 3000;

struct SecurityRow {
    qint64 rowid = 0;
    QString loginId;
    QString password;  // null for NULL
    QVariant permissions;
};

} // namespace

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(kFormName);
    setModal(true);
    SetHelpContext(this, 1008);
    lblUserName = new QLabel(this);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    lblPassword = new QLabel(this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword = new AdvancedTextbox(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPasswordChar(QStringLiteral("*"));
    lblUserName->setBuddy(txtUserName);
    lblPassword->setBuddy(txtPassword);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    Form_Load();
}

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
    cmdOK->setText(ButtonCaption(0));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
    layoutControls();
    MarkFormLoaded(this, true);

    SecurityLimits limits;
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly, kFormName);
    QString error;
    if (!c.isOpen())
        RecordLog(kFormName, QStringLiteral("Form_Load"), c.errorText(), 1);
    else if (!ReadSecurityLimits(c.db(), limits, &error))
        RecordLog(kFormName, QStringLiteral("Form_Load"), error, 1);
    txtUserName->setMaxLength(limits.loginId);
    txtPassword->setMaxLength(limits.password);
}

void frmLogin::layoutControls()
{
    using platform::twipsToPixels;
    const int H = txtUserName->sizeHint().height();
    const int W = std::max(lblUserName->sizeHint().width(), lblPassword->sizeHint().width());
    const int boxW = twipsToPixels(kUserBoxWidth, this);
    // Both buttons take cmdOK's size, as SetupForm gave it.
    const int okW = cmdOK->width();
    const int okH = cmdOK->height();
    const int innerW = W + boxW + twipsToPixels(225, this);
    const int innerH = 2 * H + okH + twipsToPixels(300, this);
    const int t75 = twipsToPixels(75, this);
    const int t150 = twipsToPixels(150, this);

    lblUserName->setGeometry(t75, t75, W, H);
    lblPassword->setGeometry(t75, H + t150, W, H);
    txtUserName->setGeometry(W + t150, t75, boxW, H);
    txtPassword->setGeometry(W + t150, H + t150, boxW, H);
    const int top = 2 * H + twipsToPixels(225, this);
    const int okLeft = (innerW - 2 * okW) / 3;
    cmdOK->setGeometry(okLeft, top, okW, okH);
    cmdCancel->setGeometry(innerW - okLeft - okW, top, okW, okH);
    if (size() != QSize(innerW, innerH))
        setFixedSize(innerW, innerH);
}

void frmLogin::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    layoutControls();
}

void frmLogin::refuse(const QString &prompt)
{
    platform::MessageBox::show(prompt, kTitle, platform::MsgIcon::Information, platform::MsgButtons::Ok, this);
    G().LoggedIn = false;
    txtUserName->setFocus();
    txtUserName->selectAll();
}

void frmLogin::cmdOK_Click()
{
    const QString loginId = txtUserName->text();
    if (loginId.isEmpty()) {
        refuse(kInvalid);
        return;
    }
    static const QString proc = QStringLiteral("cmdOK_Click");
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, kFormName);
    if (!c.isOpen()) {
        RecordLog(kFormName, proc, c.errorText(), 1);
        return;
    }
    const QString typed = txtPassword->Text().isEmpty() ? QString() : txtPassword->PlainPassword();

    std::vector<SecurityRow> rows;
    {
        // The catalogue compares login IDs without regard to case; the exact test follows.
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral(
            "SELECT rowid, LoginID, Password, Permissions FROM Security WHERE LoginID = ? COLLATE NOCASE ORDER BY rowid"));
        q.addBindValue(loginId);
        if (!q.exec()) {
            RecordLog(kFormName, proc, q.lastError().text(), 1);
            return;
        }
        while (q.next()) {
            SecurityRow r;
            r.rowid = q.value(0).toLongLong();
            r.loginId = q.value(1).toString();
            r.password = q.value(2).isNull() ? QString() : q.value(2).toString();
            if (!q.value(2).isNull() && r.password.isNull())
                r.password = QStringLiteral("");
            r.permissions = q.value(3);
            rows.push_back(r);
        }
    }
    if (rows.empty()) {
        refuse(kInvalidCase);
        RecordLog(QString(), QString(), QStringLiteral("Invalid Login! UserID: '") + loginId + QLatin1Char('\''), 2);
        return;
    }

    const SecurityRow *match = nullptr;
    PasswordMatch how = PasswordMatch::NoMatch;
    for (const SecurityRow &r : rows) {
        if (r.loginId != loginId)
            continue;
        how = CheckPassword(r.password, typed);
        if (how != PasswordMatch::NoMatch) {
            match = &r;
            break;
        }
    }
    if (!match) {
        refuse(kInvalidCase);
        return;
    }

    if (how == PasswordMatch::MatchOldForm) {
        // The old stored text gives way to a hash now that the password is known.
        const QString hash = HashPassword(typed);
        QSqlQuery u(c.db());
        u.prepare(QStringLiteral("UPDATE Security SET Password = ? WHERE rowid = ?"));
        u.addBindValue(hash);
        u.addBindValue(match->rowid);
        if (hash.isEmpty())
            RecordLog(kFormName, proc, QStringLiteral("The password of '") + loginId + QStringLiteral("' could not be hashed."), 1);
        else if (!u.exec())
            RecordLog(kFormName, proc, u.lastError().text(), 1);
    }

    GlobalState &g = G();
    g.LoggedIn = true;
    if (match->permissions.isNull()) {
        g.PermissionLevel = kLevelNoAccess;
    } else {
        const qint64 level = match->permissions.toLongLong();
        if (level > kLevelAdmin) {
            g.PermissionLevel = kLevelNoAccess;
            RecordLog(QString(), QString(), QStringLiteral("Hacked Account: '") + loginId + QLatin1Char('\''), 2);
        } else {
            g.PermissionLevel = level < std::numeric_limits<qint32>::min() ? kLevelNoAccess : qint32(level);
        }
    }
    c.close();
    accept();
}

void frmLogin::cmdCancel_Click()
{
    G().LoggedIn = false;
    reject();
}

void frmLogin::done(int r)
{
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
    frmLogin dlg(MainWindowWidget());
    const int result = dlg.exec();
    return result == QDialog::Accepted && G().LoggedIn;
}
