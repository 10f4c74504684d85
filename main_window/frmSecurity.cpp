/*
 * Edits a copy of the user table in memory and writes it back in one go on Save. ShowSecurity
 * checks the current permission level, runs Form_Load if the form is not loaded and then shows it.
 * Add, Update and Remove change only Users and the list, finding entries by LoginID, and Save
 * hands the whole of Users to the store. Closing empties Users and marks the form unloaded, so the
 * next opening reads the table afresh.
 */
#include "main_window/frmSecurity.h"

#include "catalog/UserStore.h"
#include "widgets/AdvancedTextbox.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString kFormName = QStringLiteral("frmSecurity");
const QString kAddUser = QStringLiteral("&Add User");
const QString kUpdate = QStringLiteral("&Update");

constexpr int kHelpTopic = 1012;

// Minimum size in twips.
constexpr int kMinWidth = 4350;
constexpr int kMinHeight = 6435;

// One row of the permission box. PermissionText and PermissionCode search the same table, so a new
// level works in both directions; a longer text must also go into the width calculation in
// Form_Load.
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

// Login is required when the setting holds anything but 0 (a missing one is a first run).
bool loginRequired()
{
    // -666 is the fallback for a missing value. A stored 1 or -1 gives true, while 0 and the
    // fallback give false.
    const qint32 login = GetRegNumber(QStringLiteral("Login"), QString(), -666);
    return login != 0 && login != -666;
}

} // namespace

// A code outside the table, such as 2, gives an empty string, which cmdEdit_Click turns into no
// selection in the box.
QString PermissionText(qint64 code)
{
    for (const Level &l : kLevels)
        if (l.code == code)
            return QString::fromLatin1(l.text);
    return QString();
}

// The match is exact, including case. A text outside the table falls back to no access, so a
// mismatch cannot grant a level.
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
    lblLogin = MakeLabel(fraSecurityList, "lblLogin");
    txtLogin = MakeLine(fraSecurityList, "txtLogin");
    lblPassword = MakeLabel(fraSecurityList, "lblPassword");
    txtPassword = new AdvancedTextbox(fraSecurityList);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setPasswordChar(QStringLiteral("*"));
    lblPermissions = MakeLabel(fraSecurityList, "lblPermissions");
    cboPermissions = MakeCombo(fraSecurityList, "cboPermissions");
    cboPermissions->setEditable(false);
    lblLogin->setBuddy(txtLogin);
    lblPassword->setBuddy(txtPassword);
    lblPermissions->setBuddy(cboPermissions);
    cmdAddUser = MakeButton(fraSecurityList, "cmdAddUser");
    lst = new QListWidget(fraSecurityList);
    lst->setObjectName(QStringLiteral("lst"));
    // Several users can be marked at once: Remove takes them all, Edit only the topmost one it
    // finds in Users.
    lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lst->setAccessibleName(QStringLiteral("Users"));
    cmdEdit = MakeButton(fraSecurityList, "cmdEdit");
    cmdRemove = MakeButton(fraSecurityList, "cmdRemove");
    cmdSave = MakeButton(this, "cmdSave");
    cmdCancel = MakeButton(this, "cmdCancel");

    auto *fields = new QGridLayout(fraSecurityList);
    fields->addWidget(lblLogin, 0, 0);
    fields->addWidget(txtLogin, 0, 1);
    fields->addWidget(lblPassword, 1, 0);
    fields->addWidget(txtPassword, 1, 1);
    fields->addWidget(lblPermissions, 2, 0);
    fields->addWidget(cboPermissions, 2, 1, Qt::AlignLeft);
    fields->addWidget(cmdAddUser, 3, 1, Qt::AlignRight);
    fields->addWidget(lst, 4, 0, 1, 2);
    auto *listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    listButtons->addWidget(cmdEdit);
    listButtons->addWidget(cmdRemove);
    fields->addLayout(listButtons, 5, 0, 1, 2);
    fields->setRowStretch(4, 1);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(fraSecurityList, 1);
    outer->addLayout(buttons);

    setTabOrder(txtLogin, txtPassword);
    setTabOrder(txtPassword, cboPermissions);
    setTabOrder(cboPermissions, cmdAddUser);
    setTabOrder(cmdAddUser, lst);
    setTabOrder(lst, cmdEdit);
    setTabOrder(cmdEdit, cmdRemove);
    setTabOrder(cmdRemove, cmdSave);
    setTabOrder(cmdSave, cmdCancel);

    resize(platform::twipsToPixels(kMinWidth, this), platform::twipsToPixels(kMinHeight, this));

    // textChanged also fires for setText and clear, so the button follows changes made by the code
    // too.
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
    // Users starts with one blank entry that has no row in the list, and it keeps removed entries.
    // A row number is therefore no index into Users, and the other methods look entries up by
    // LoginID.
    Users = {SecurityUser{}};
    lst->clear();
    txtLogin->clear();
    txtPassword->setText(QString());
    LoadUsers();

    // Form_Load can run again on the same object; without this the levels would pile up in the
    // box.
    cboPermissions->clear();
    for (const Level &l : kLevels)
        cboPermissions->addItem(QString::fromLatin1(l.text));
    cboPermissions->setCurrentIndex(0);
    LoadCaptions();
    // Measured in the user's font, which the captions step has just set; never less than the
    // style needs to show the longest level beside the arrow.
    cboPermissions->setMinimumWidth(0);
    cboPermissions->setMinimumWidth(
        std::max(QFontMetrics(font()).horizontalAdvance(QStringLiteral("View/Add/Update Defaults")) +
                     platform::twipsToPixels(250, this),
                 cboPermissions->minimumSizeHint().width()));
    // Edit and Remove share the larger one's size.
    const QSize edit = cmdEdit->sizeHint().expandedTo(cmdEdit->minimumSize())
                           .expandedTo(cmdRemove->sizeHint())
                           .expandedTo(cmdRemove->minimumSize());
    cmdEdit->setMinimumSize(edit);
    cmdRemove->setMinimumSize(edit);
    // Never narrower than the controls need in the user's font (the frame of the child
    // window adds about 150 twips).
    m_minWidthTwips = std::max<double>(kMinWidth, platform::pixelsToTwips(minimumSizeHint().width(), this) + 150);
    resize(size().expandedTo(QSize(platform::twipsToPixels(m_minWidthTwips, this), platform::twipsToPixels(kMinHeight, this))));
    // No signal comes if the login box was empty already, so the starting state of the buttons is
    // set by direct calls.
    txtLogin_Change();
    lst_Click();
    MarkFormLoaded(this, true);
}

void frmSecurity::LoadUsers()
{
    const catalog::Outcome<catalog::UserList> read = catalog::ReadUsers(G().CatalogConnectString);
    if (!read.ok()) {
        RecordLog(kFormName, QStringLiteral("Form_Load"), read.error, LogLevel::Error);
        return;
    }
    txtLogin->setMaxLength(read.value.limits.loginId);
    txtPassword->setMaxLength(read.value.limits.password);
    for (const SecurityUser &u : read.value.users) {
        lst->addItem(u.LoginID);
        Users.append(u);
    }
}

// Must run before Form_Load measures any widths. The password box's accessible name is the label
// without its shortcut mark: "&Password" becomes "Password", and "A&&B" becomes "A&B".
void frmSecurity::LoadCaptions()
{
    setWindowTitle(FormCaption(13));
    lblLogin->setText(FormCaption(108));
    lblPassword->setText(FormCaption(109));
    lblPermissions->setText(FormCaption(110));
    // The password box types into an inner edit, which the label's buddy link does not reach.
    txtPassword->txt()->setAccessibleName(QString(lblPassword->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
    cmdAddUser->setText(ButtonCaption(19));
    cmdEdit->setText(ButtonCaption(20));
    cmdRemove->setText(ButtonCaption(21));
    cmdSave->setText(ButtonCaption(7));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
}

// Blanks alone do not count as a login. Emptying the box also ends an update, so the caption goes
// back to adding.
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

// The login in the box decides between adding and updating, not the button's caption: an exact
// match in Users, removed entries included, is changed, and any other login is appended. The table
// itself is not touched before Save.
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
    // A hash is needed for a typed password, for a login not yet in Users and for a removed one,
    // whose password cmdRemove_Click wiped. For an existing user with an empty password box the
    // hash stays empty, and the stored password is then left alone below.
    if (typed || found < 0 || Users[found].Deleted) {
        hash = HashPassword(typed ? txtPassword->PlainPassword() : QString());
        // An empty result means failure. Returning here leaves Users and the boxes as they were,
        // so the entry can be tried again.
        if (hash.isEmpty()) {
            RecordLog(kFormName, QStringLiteral("cmdAddUser_Click"),
                      QStringLiteral("The password of '") + loginId + QStringLiteral("' could not be stored."), LogLevel::Error,
                      false, true);
            return;
        }
    }
    if (found >= 0) {
        SecurityUser &u = Users[found];
        u.Deleted = false;
        if (!hash.isEmpty())
            u.Password = hash;
        // For an entry with code 2, Edit finds no text and sets the box to index -1. levelChosen
        // is then false and the 2 stays, although PermissionCode returned no access for the empty
        // text.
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

// Copies the topmost selected user into the boxes. Users does not change until the Add/Update
// button is pressed.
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
    // Goes from the bottom up because taking a row shifts those below it: with rows 1 and 2
    // marked, taking 2 first leaves 1 in its place.
    for (int row = lst->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = lst->item(row);
        if (!item->isSelected())
            continue;
        for (SecurityUser &u : Users)
            if (u.LoginID == item->text()) {
                // The entry stays in Users with Deleted set, so that Save still passes it to the
                // store.
                u.Password = QStringLiteral("");
                u.Permissions = 0;
                u.Deleted = true;
            }
        // takeItem hands ownership to the caller, so the item is deleted here and must not be used
        // afterwards.
        delete lst->takeItem(row);
    }
}

// A store error is logged and a refusal is shown to the user. Both return before closeForm, so the
// edits stay in memory and can be corrected.
void frmSecurity::cmdSave_Click()
{
    // One transaction: a failure or a refusal leaves the table as it was.
    const catalog::Outcome<catalog::UsersSaved> saved =
        catalog::SaveUsers(G().CatalogConnectString, Users, loginRequired());
    if (!saved.ok()) {
        RecordLog(kFormName, QStringLiteral("cmdSave_Click"), saved.error, LogLevel::Error);
        return;
    }
    if (!saved.value.saved) {
        platform::MessageBox::show(
            QStringLiteral("At least one user must keep the Admin level while a login is required. Nothing was saved."),
            QStringLiteral("Vondrel - User Security"), platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        return;
    }
    // With no users left nobody could log in, so the login requirement is switched off.
    if (saved.value.usersLeft == 0)
        SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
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

// Drops the typed password and the hashes held in Users. Marking the form unloaded is what makes
// ShowSecurity call Form_Load at the next opening.
void frmSecurity::closeEvent(QCloseEvent *e)
{
    txtPassword->setText(QString());
    Users.clear();
    MarkFormLoaded(this, false);
    QWidget::closeEvent(e);
}

void ShowSecurity()
{
    // The window changes who may do what: only for users who may look after users.
    if (G().PermissionLevel < kLevelSecurity)
        return;
    // The object is kept between openings; QPointer turns null if it is destroyed, and a new one
    // is then made.
    static QPointer<frmSecurity> form;
    if (!form)
        form = new frmSecurity;
    // A form that is still loaded is not read again, so unsaved edits survive a second call.
    // Loading comes first because it works out m_minWidthTwips, which the size limit below uses.
    if (!IsFormLoaded(kFormName))
        form->Form_Load();
    ShowChildForm(form);
    // Registered once the form has its child window, so that the limit lies on that frame only.
    SetMinimumWindowSize(form, form->m_minWidthTwips, kMinHeight);
}
