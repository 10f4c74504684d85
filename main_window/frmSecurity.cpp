#include "main_window/frmSecurity.h"

#include "widgets/AdvancedTextbox.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kFormName = QStringLiteral("frmSecurity");
const QString kAddUser = QStringLiteral("&Add User");
const QString kUpdate = QStringLiteral("&Update");

constexpr int kHelpTopic = 1012;

// Minimum size in twips.
constexpr int kMinWidth = 4350;
constexpr int kMinHeight = 6435;

struct Level {
    const char *text;
    qint64 code;
};
// In the order of the permission box.
constexpr Level kLevels[] = {
    {"Admin", kLevelAdmin},
    {"No Access", kLevelNoAccess},
    {"View Only", kLevelViewOnly},
    {"View/Add Movies", kLevelAddMovies},
    {"View/Add/Update Defaults", kLevelUpdateDefaults},
};

bool sameStored(const QVariant &row, const QString &entry)
{
    if (row.isNull() || entry.isNull())
        return row.isNull() == entry.isNull();
    return row.toString() == entry;
}

QVariant storedValue(const QString &password)
{
    return password.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(password);
}

// Login is required when the setting holds anything but 0 (a missing one is a first run).
bool loginRequired()
{
    const qint32 login = GetRegNumber(QStringLiteral("Login"), QString(), -666);
    return login != 0 && login != -666;
}

} // namespace

QString PermissionText(qint64 code)
{
    for (const Level &l : kLevels)
        if (l.code == code)
            return QString::fromLatin1(l.text);
    return QString();
}

qint64 PermissionCode(const QString &text)
{
    for (const Level &l : kLevels)
        if (text == QLatin1String(l.text))
            return l.code;
    return kLevelNoAccess;
}

frmSecurity::frmSecurity(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kFormName);
    SetHelpContext(this, kHelpTopic);
    fraSecurityList = new QGroupBox(this);
    fraSecurityList->setObjectName(QStringLiteral("fraSecurityList"));
    lblLogin = new QLabel(fraSecurityList);
    lblLogin->setObjectName(QStringLiteral("lblLogin"));
    txtLogin = new QLineEdit(fraSecurityList);
    txtLogin->setObjectName(QStringLiteral("txtLogin"));
    lblPassword = new QLabel(fraSecurityList);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword = new AdvancedTextbox(fraSecurityList);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPasswordChar(QStringLiteral("*"));
    lblPermissions = new QLabel(fraSecurityList);
    lblPermissions->setObjectName(QStringLiteral("lblPermissions"));
    cboPermissions = new QComboBox(fraSecurityList);
    cboPermissions->setObjectName(QStringLiteral("cboPermissions"));
    cboPermissions->setEditable(false);
    lblLogin->setBuddy(txtLogin);
    lblPassword->setBuddy(txtPassword);
    lblPermissions->setBuddy(cboPermissions);
    cmdAddUser = new QPushButton(fraSecurityList);
    cmdAddUser->setObjectName(QStringLiteral("cmdAddUser"));
    lst = new QListWidget(fraSecurityList);
    lst->setObjectName(QStringLiteral("lst"));
    lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdEdit = new QPushButton(fraSecurityList);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdRemove = new QPushButton(fraSecurityList);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdSave = new QPushButton(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    resize(platform::twipsToPixels(kMinWidth, this), platform::twipsToPixels(kMinHeight, this));

    connect(txtLogin, &QLineEdit::textChanged, this, &frmSecurity::txtLogin_Change);
    connect(lst, &QListWidget::itemSelectionChanged, this, &frmSecurity::lst_Click);
    connect(cmdAddUser, &QPushButton::clicked, this, &frmSecurity::cmdAddUser_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmSecurity::cmdEdit_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmSecurity::cmdRemove_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmSecurity::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSecurity::closeForm);
    // Enter in the two boxes adds or updates, as the window's default button.
    auto enter = [this]() {
        if (cmdAddUser->isEnabled())
            cmdAddUser->click();
    };
    connect(txtLogin, &QLineEdit::returnPressed, this, enter);
    connect(txtPassword->txt(), &QLineEdit::returnPressed, this, enter);
}

void frmSecurity::Form_Load()
{
    Users = {SecurityUser{}};
    lst->clear();
    txtLogin->clear();
    txtPassword->setText(QString());
    LoadUsers();

    cboPermissions->clear();
    for (const Level &l : kLevels)
        cboPermissions->addItem(QString::fromLatin1(l.text));
    cboPermissions->setCurrentIndex(0);
    LoadCaptions();
    // Measured in the user's font, which the captions step has just set.
    m_permissionWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("View/Add/Update Defaults")) +
                        platform::twipsToPixels(250, this);
    // Never narrower than the permission box with its label needs in the user's font
    // (the frame of the child window adds about 150 twips).
    const int labels = std::max({lblLogin->sizeHint().width(), lblPassword->sizeHint().width(),
                                 lblPermissions->sizeHint().width()});
    const double needed = platform::pixelsToTwips(labels + m_permissionWidth, this) + 75 + 225 + 300 + 75 + 150;
    m_minWidthTwips = std::max<double>(kMinWidth, needed);
    resize(size().expandedTo(QSize(platform::twipsToPixels(m_minWidthTwips, this), platform::twipsToPixels(kMinHeight, this))));
    txtLogin_Change();
    lst_Click();
    MarkFormLoaded(this, true);
    layoutControls();
}

void frmSecurity::LoadUsers()
{
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly, kFormName);
    if (!c.isOpen()) {
        RecordLog(kFormName, QStringLiteral("Form_Load"), c.errorText(), 1);
        return;
    }
    SecurityLimits limits;
    QString error;
    if (!ReadSecurityLimits(c.db(), limits, &error)) {
        RecordLog(kFormName, QStringLiteral("Form_Load"), error, 1);
        return;
    }
    txtLogin->setMaxLength(limits.loginId);
    txtPassword->setMaxLength(limits.password);
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT LoginID, Password, Permissions FROM Security ORDER BY rowid"))) {
        RecordLog(kFormName, QStringLiteral("Form_Load"), q.lastError().text(), 1);
        return;
    }
    while (q.next()) {
        SecurityUser u;
        u.LoginID = q.value(0).toString();
        if (!q.value(1).isNull()) {
            u.Password = q.value(1).toString();
            if (u.Password.isNull())
                u.Password = QStringLiteral("");
        }
        u.Permissions = q.value(2).toLongLong();
        lst->addItem(u.LoginID);
        Users.append(u);
    }
}

void frmSecurity::LoadCaptions()
{
    setWindowTitle(FormCaption(13));
    lblLogin->setText(FormCaption(108));
    lblPassword->setText(FormCaption(109));
    lblPermissions->setText(FormCaption(110));
    cmdAddUser->setText(ButtonCaption(19));
    cmdEdit->setText(ButtonCaption(20));
    cmdRemove->setText(ButtonCaption(21));
    cmdSave->setText(ButtonCaption(7));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
}

void frmSecurity::txtLogin_Change()
{
    const bool on = !txtLogin->text().trimmed().isEmpty();
    cmdAddUser->setEnabled(on);
    cmdAddUser->setDefault(on);
    if (!on)
        cmdAddUser->setText(kAddUser);
}

void frmSecurity::lst_Click()
{
    const bool any = !lst->selectedItems().isEmpty();
    cmdEdit->setEnabled(any);
    cmdRemove->setEnabled(any);
}

void frmSecurity::cmdAddUser_Click()
{
    const QString loginId = txtLogin->text();
    // An entry whose level has no text keeps its level while the box shows none.
    const bool levelChosen = cboPermissions->currentIndex() >= 0;
    const qint64 code = PermissionCode(cboPermissions->currentText());
    const bool typed = !txtPassword->Text().isEmpty();

    int found = -1;
    for (int i = 0; i < Users.size(); ++i)
        if (!Users[i].LoginID.isEmpty() && Users[i].LoginID == loginId) {
            found = i;
            break;
        }

    // A new password, or the empty one for a new or revived user, is stored as a hash.
    QString hash;
    if (typed || found < 0 || Users[found].Deleted) {
        hash = HashPassword(typed ? txtPassword->PlainPassword() : QString());
        if (hash.isEmpty()) {
            RecordLog(kFormName, QStringLiteral("cmdAddUser_Click"),
                      QStringLiteral("The password of '") + loginId + QStringLiteral("' could not be stored."), 1,
                      false, true);
            return;
        }
    }
    if (found >= 0) {
        SecurityUser &u = Users[found];
        u.Deleted = false;
        if (!hash.isEmpty())
            u.Password = hash;
        if (levelChosen)
            u.Permissions = code;
    } else {
        lst->addItem(loginId);
        Users.append(SecurityUser{loginId, hash, code, false});
    }
    cmdAddUser->setText(kAddUser);
    txtLogin->clear();
    txtPassword->setText(QString());
    cboPermissions->setCurrentIndex(0);
}

void frmSecurity::cmdEdit_Click()
{
    if (lst->selectedItems().isEmpty()) {
        cmdEdit->setEnabled(false);
        return;
    }
    for (int row = 0; row < lst->count(); ++row) {
        if (!lst->item(row)->isSelected())
            continue;
        const QString id = lst->item(row)->text();
        const auto it = std::find_if(Users.cbegin(), Users.cend(), [&](const SecurityUser &u) { return u.LoginID == id; });
        if (it == Users.cend())
            continue;
        txtLogin->setText(it->LoginID);
        // No stored password is shown: an empty box keeps it.
        txtPassword->setText(QString());
        cboPermissions->setCurrentIndex(cboPermissions->findText(PermissionText(it->Permissions), Qt::MatchExactly));
        break;
    }
    cmdAddUser->setText(kUpdate);
}

void frmSecurity::cmdRemove_Click()
{
    for (int row = lst->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = lst->item(row);
        if (!item->isSelected())
            continue;
        for (SecurityUser &u : Users)
            if (u.LoginID == item->text()) {
                u.Password = QStringLiteral("");
                u.Permissions = 0;
                u.Deleted = true;
            }
        delete lst->takeItem(row);
    }
}

void frmSecurity::cmdSave_Click()
{
    static const QString proc = QStringLiteral("cmdSave_Click");
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadWrite, kFormName);
    if (!c.isOpen()) {
        RecordLog(kFormName, proc, c.errorText(), 1);
        return;
    }
    QSqlDatabase &db = c.db();
    // One transaction: a failure or a refusal leaves the table as it was.
    if (!db.transaction()) {
        RecordLog(kFormName, proc, db.lastError().text(), 1);
        return;
    }
    auto fail = [&](const QSqlQuery &q) {
        RecordLog(kFormName, proc, q.lastError().text(), 1);
        db.rollback();
    };

    for (const SecurityUser &u : std::as_const(Users)) {
        if (u.LoginID.isEmpty())
            continue;
        QSqlQuery q(db);
        if (u.Deleted) {
            q.prepare(QStringLiteral("DELETE FROM Security WHERE LoginID = ? COLLATE NOCASE"));
            q.addBindValue(u.LoginID);
            if (!q.exec())
                return fail(q);
            continue;
        }
        q.prepare(QStringLiteral(
            "SELECT rowid, Password, Permissions FROM Security WHERE LoginID = ? COLLATE NOCASE ORDER BY rowid"));
        q.addBindValue(u.LoginID);
        if (!q.exec())
            return fail(q);
        QSqlQuery w(db);
        if (!q.next()) {
            w.prepare(QStringLiteral("INSERT INTO Security (LoginID, Password, Permissions) VALUES (?, ?, ?)"));
            w.addBindValue(u.LoginID);
            w.addBindValue(storedValue(u.Password));
            w.addBindValue(u.Permissions);
            if (!w.exec())
                return fail(w);
            continue;
        }
        const qint64 rowid = q.value(0).toLongLong();
        const bool setPassword = !sameStored(q.value(1), u.Password);
        const bool setPermissions = q.value(2).isNull() || q.value(2).toLongLong() != u.Permissions;
        q.finish();
        if (!setPassword && !setPermissions)
            continue;
        QStringList sets;
        if (setPassword)
            sets << QStringLiteral("Password = ?");
        if (setPermissions)
            sets << QStringLiteral("Permissions = ?");
        w.prepare(QStringLiteral("UPDATE Security SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", "))));
        if (setPassword)
            w.addBindValue(storedValue(u.Password));
        if (setPermissions)
            w.addBindValue(u.Permissions);
        w.addBindValue(rowid);
        if (!w.exec())
            return fail(w);
    }

    QSqlQuery count(db);
    count.prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN Permissions BETWEEN ? AND ? THEN 1 ELSE 0 END), 0) FROM Security"));
    count.addBindValue(qint64(kLevelSecurity));
    count.addBindValue(qint64(kLevelAdmin));
    if (!count.exec() || !count.next())
        return fail(count);
    const qint64 users = count.value(0).toLongLong();
    const qint64 admins = count.value(1).toLongLong();
    count.finish();
    if (users > 0 && admins == 0 && loginRequired()) {
        db.rollback();
        platform::MessageBox::show(
            QStringLiteral("At least one user must keep the Admin level while a login is required. Nothing was saved."),
            QStringLiteral("Vondrel - User Security"), platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        return;
    }
    if (!db.commit()) {
        RecordLog(kFormName, proc, db.lastError().text(), 1);
        db.rollback();
        return;
    }
    c.close();
    if (users == 0)
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), kRegNumber);
    UsersExist();  // enables or disables the Login/Logout item
    closeForm();
}

void frmSecurity::closeForm()
{
    if (QMdiSubWindow *sub = ChildWindowOf(this))
        sub->close();
    else
        close();
}

void frmSecurity::closeEvent(QCloseEvent *e)
{
    txtPassword->setText(QString());
    Users.clear();
    ReleaseMinimumSize(kSlotSecurity);
    MarkFormLoaded(this, false);
    QWidget::closeEvent(e);
}

void frmSecurity::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutControls();
}

void frmSecurity::layoutControls()
{
    auto tw = [this](int twips) { return platform::twipsToPixels(twips, this); };
    // Buttons keep the size SetupForm gave them.
    auto buttonSize = [](QPushButton *b) { return b->size(); };
    const int innerW = width();
    const int innerH = height();
    const QSize save = buttonSize(cmdSave);
    const int frameW = innerW - tw(150);
    const int frameH = innerH - save.height() - tw(225);
    fraSecurityList->setGeometry(tw(75), tw(75), frameW, frameH);

    const int H = txtLogin->sizeHint().height();
    const int W = std::max({lblLogin->sizeHint().width(), lblPassword->sizeHint().width(), lblPermissions->sizeHint().width()});
    lblLogin->setGeometry(tw(150), tw(300), W, H);
    lblPassword->setGeometry(tw(150), tw(375) + H, W, H);
    lblPermissions->setGeometry(tw(150), tw(450) + 2 * H, W, H);
    const int boxLeft = W + tw(225);
    const int boxW = frameW - W - tw(525);
    txtLogin->setGeometry(boxLeft, tw(300), boxW, H);
    txtPassword->setGeometry(boxLeft, tw(375) + H, boxW, H);
    cboPermissions->setGeometry(boxLeft, tw(450) + 2 * H, m_permissionWidth, H);

    const QSize add = buttonSize(cmdAddUser);
    const int addTop = tw(525) + 3 * H;
    cmdAddUser->setGeometry(frameW - add.width() - tw(300), addTop, add.width(), add.height());

    const QSize edit = buttonSize(cmdEdit);
    const int B = std::max(edit.height(), buttonSize(cmdRemove).height());
    const int editW = std::max(edit.width(), buttonSize(cmdRemove).width());
    const int lstTop = addTop + add.height() + tw(75);
    const int lstH = frameH - lstTop - B - tw(300);
    lst->setGeometry(tw(150), lstTop, frameW - tw(300), std::max(0, lstH));
    const int editTop = lstTop + std::max(0, lstH) + tw(75);
    const int editLeft = frameW - 2 * editW - tw(300);
    cmdEdit->setGeometry(editLeft, editTop, editW, B);
    cmdRemove->setGeometry(editLeft + editW + tw(75), editTop, editW, B);

    const int saveTop = tw(75) + frameH + tw(75);
    const int saveLeft = innerW - 2 * save.width() - tw(225);
    cmdSave->setGeometry(saveLeft, saveTop, save.width(), save.height());
    cmdCancel->setGeometry(saveLeft + save.width() + tw(75), saveTop, save.width(), save.height());
}

void ShowSecurity()
{
    // The window changes who may do what: only for users who may look after users.
    if (G().PermissionLevel < kLevelSecurity)
        return;
    static QPointer<frmSecurity> form;
    if (!form)
        form = new frmSecurity;
    if (!IsFormLoaded(kFormName))
        form->Form_Load();
    ShowChildForm(form);
    // Registered once the form has its child window, so that the limit lies on that frame only.
    RegisterMinimumSize(kSlotSecurity, form, form->m_minWidthTwips, kMinHeight);
}
