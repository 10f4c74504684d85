/*
 * Lets the user edit the program's settings on five stacked pages chosen from a list. The
 * constructor builds the controls and connects them, then Form_Load fills them from the global
 * state and the stored settings; since the connections already exist, filling the controls also
 * runs their handlers. Nothing is stored until cmdSave_Click, which writes each setting to the
 * registry and to the global state, applies the font to the loaded windows and closes this one.
 * Cancel and Escape close without saving. The login box follows extra rules, held in
 * m_mayChangeLogin and m_inLoginRule.
 */
#include "main_window/frmOptions.h"

#include "catalog/UserStore.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kForm = QStringLiteral("frmOptions");

// Bounds of the run-log limit in kilobytes, both allowed.
constexpr int kLogLimitLow = 50;
constexpr int kLogLimitHigh = 650000;
// The value GetRegSetting hands back for a "Login" that was never written.
constexpr qint32 kLoginMissing = -666;

// Brings a limit into the bounds: 0 becomes 50, 512 stays, 999999 becomes 650000. The value is
// bounded as 64 bits first, so the cast to int cannot overflow.
int clampLogLimit(qint64 kb)
{
    return static_cast<int>(qBound(qint64(kLogLimitLow), kb, qint64(kLogLimitHigh)));
}

// Becomes null by itself when the window is deleted on close, so it does not point to a dead
// window.
QPointer<frmOptions> g_options;

// The new font goes to every loaded window, the main window and this one included.
void applyFontToLoadedWindows()
{
    const auto forms = LoadedForms();
    for (QWidget *w : forms)
        ApplyFontSettings(w);
}

// The heading above the pages names the page already: a frame whose title says the same
// again ("Fonts" under "Fonts") keeps it only for screen readers.
void showHeadingOnce(QGroupBox *frame, const QString &pageName)
{
    // Strips the shortcut marks as a caption would show them: "&Fonts" becomes "Fonts", and in "A
    // && B" the first ampersand is followed by another and stays, while the second goes, leaving
    // "A & B". The parameter is a copy because remove changes the string.
    const auto plain = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed(); };
    const QString title = plain(frame->title());
    const QString page = plain(pageName);
    // The title need only begin with the page name, ignoring case: "Display Options" under a page
    // called "Display" is blanked too. An empty name on either side leaves the title alone, since
    // every string starts with an empty one.
    if (title.isEmpty() || page.isEmpty() || !title.startsWith(page, Qt::CaseInsensitive))
        return;
    frame->setAccessibleName(title);
    frame->setTitle(QString());
}

} // namespace

frmOptions::frmOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Layout measures are given in twips, 1440 to the inch, so at 96 dots per inch 75 twips come
    // to 5 pixels.
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    // The texts given while building are mostly placeholders; Form_Load replaces them with
    // numbered captions.
    lblSelect = MakeLabel(this, "lblSelect", QStringLiteral("Select"));
    lstOptions = new QListWidget(this);
    lstOptions->setObjectName(QStringLiteral("lstOptions"));
    lstOptions->setFixedWidth(px(2000));
    NameByLabel(lblSelect, lstOptions);
    lblCategory = MakeLabel(this, "lblCategory", QStringLiteral("Label1"));
    QFont catFont = lblCategory->font();
    catFont.setBold(true);
    lblCategory->setFont(catFont);
    lblCategory->setFrameShape(QFrame::StyledPanel);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    const auto newFrame = [this](const QString &name, const QString &text) {
        auto *f = new QGroupBox(text, this);
        f->setObjectName(name);
        return f;
    };

    // Page 1: database maintenance.
    fraDBMaint = newFrame(QStringLiteral("fraDBMaint"), QStringLiteral("Database Maintenance"));
    chkVerifyDataAtStartup = new QCheckBox(QStringLiteral("&Verify Data at Startup"), fraDBMaint);
    chkVerifyDataAtStartup->setObjectName(QStringLiteral("chkVerifyDataAtStartup"));
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    chkCompactRepairAtShutdown = new QCheckBox(QStringLiteral("Compact && Repair Database at shutdown"), fraDBMaint);
    chkCompactRepairAtShutdown->setObjectName(QStringLiteral("chkCompactRepairAtShutdown"));
    {
        auto *l = new QVBoxLayout(fraDBMaint);
        l->setContentsMargins(px(150), px(150), px(150), px(75));
        l->setSpacing(px(75));
        l->addWidget(chkVerifyDataAtStartup);
        l->addWidget(chkCompactRepairAtShutdown);
        l->addStretch(1);
    }

    // Page 2: fonts.
    fraFonts = newFrame(QStringLiteral("fraFonts"), QStringLiteral("Fonts"));
    cboFontName = MakeCombo(fraFonts, "cboFontName");
    cboFontName->setFixedWidth(px(3765));
    cboFontName->setMaxVisibleItems(16);
    cboFontSize = MakeCombo(fraFonts, "cboFontSize");
    cboFontSize->setFixedWidth(px(1590));
    lblFontExample = MakeLabel(fraFonts, "lblFontExample", QStringLiteral("Example"));
    lblFontExample->setMinimumSize(px(2115), px(540));
    {
        auto *l = new QGridLayout(fraFonts);
        l->setContentsMargins(px(150), px(150), px(150), px(75));
        l->setHorizontalSpacing(px(75));
        l->setVerticalSpacing(px(150));
        l->addWidget(cboFontName, 0, 0, 1, 2, Qt::AlignLeft);
        l->addWidget(cboFontSize, 1, 0, Qt::AlignLeft | Qt::AlignTop);
        l->addWidget(lblFontExample, 1, 1, Qt::AlignLeft | Qt::AlignTop);
        l->setColumnStretch(1, 1);
        l->setRowStretch(2, 1);
    }

    // Page 3: run-log limit.
    fraLogFile = newFrame(QStringLiteral("fraLogFile"), QStringLiteral("Log File"));
    optLogFileUnlimited = new QRadioButton(QStringLiteral("&Unlimited Growth"), fraLogFile);
    optLogFileUnlimited->setObjectName(QStringLiteral("optLogFileUnlimited"));
    optLogFileLimited = new QRadioButton(QStringLiteral("&Limited Growth"), fraLogFile);
    optLogFileLimited->setObjectName(QStringLiteral("optLogFileLimited"));
    txtLogFileKB = MakeLine(fraLogFile, "txtLogFileKB");
    txtLogFileKB->setText(QStringLiteral("512"));
    // Six digits are just enough for the upper bound, 650000.
    txtLogFileKB->setMaxLength(6);
    txtLogFileKB->setFixedWidth(px(990));
    lblKB = MakeLabel(fraLogFile, "lblKB", QStringLiteral("KB"));
    {
        auto *l = new QVBoxLayout(fraLogFile);
        l->setContentsMargins(px(150), px(150), px(150), px(75));
        l->setSpacing(px(75));
        l->addWidget(optLogFileUnlimited);
        l->addWidget(optLogFileLimited);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(px(300), 0, 0, 0);
        row->setSpacing(px(75));
        row->addWidget(txtLogFileKB);
        row->addWidget(lblKB);
        row->addStretch(1);
        l->addLayout(row);
        l->addStretch(1);
    }

    // Page 4: security.
    fraSecurity = newFrame(QStringLiteral("fraSecurity"), QStringLiteral("Security"));
    chkRequireLogin = new QCheckBox(QStringLiteral("&Require Login"), fraSecurity);
    chkRequireLogin->setObjectName(QStringLiteral("chkRequireLogin"));
    {
        auto *l = new QVBoxLayout(fraSecurity);
        l->setContentsMargins(px(150), px(150), px(150), px(75));
        l->addWidget(chkRequireLogin);
        l->addStretch(1);
    }

    // Page 5: display.
    fraDisplay = newFrame(QStringLiteral("fraDisplay"), QStringLiteral("Display Options"));
    chkRememberWindowPositions = new QCheckBox(QStringLiteral("Rememver &Window Positions"), fraDisplay);
    chkRememberWindowPositions->setObjectName(QStringLiteral("chkRememberWindowPositions"));
    {
        auto *l = new QVBoxLayout(fraDisplay);
        l->setContentsMargins(px(150), px(150), px(150), px(75));
        l->addWidget(chkRememberWindowPositions);
        l->addStretch(1);
    }

    // Stack order is the page number, so the list item's page selects its frame.
    pages->insertWidget(PageDBMaint, fraDBMaint);
    // These calls have to stay in the order of the enum: insertWidget appends a widget whose index
    // lies past the end, so pages inserted out of order can end up under another page's number.
    pages->insertWidget(PageFonts, fraFonts);
    pages->insertWidget(PageLogFile, fraLogFile);
    pages->insertWidget(PageSecurity, fraSecurity);
    pages->insertWidget(PageDisplay, fraDisplay);

    cmdSave = MakeButton(this, "cmdSave", QStringLiteral("Save Changes"));
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(px(75), px(75), px(150), px(75));
    grid->setHorizontalSpacing(px(75));
    grid->setVerticalSpacing(px(75));
    grid->addWidget(lblSelect, 0, 0);
    grid->addWidget(lstOptions, 1, 0, 2, 1);
    grid->addWidget(lblCategory, 0, 1);
    grid->addWidget(pages, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(lstOptions, &QListWidget::currentRowChanged, this, [this] { lstOptions_Click(); });
    connect(chkRequireLogin, &QCheckBox::toggled, this, [this](bool on) { chkRequireLogin_Click(on); });
    connect(optLogFileUnlimited, &QRadioButton::toggled, this, [this] { optLogFile_Click(); });
    connect(optLogFileLimited, &QRadioButton::toggled, this, [this] { optLogFile_Click(); });
    // The preview follows both boxes at once, without touching the settings. The family and the
    // size are changed separately, each on a copy of the label's present font, so one choice does
    // not reset the other.
    connect(cboFontName, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        QFont f = lblFontExample->font();
        f.setFamily(name);
        lblFontExample->setFont(f);
    });
    connect(cboFontSize, &QComboBox::currentTextChanged, this, [this](const QString &size) {
        const int pt = size.toInt();
        // With nothing selected the text is empty and toInt gives 0, which is no valid point size;
        // the preview then keeps its size.
        if (pt > 0) {
            QFont f = lblFontExample->font();
            f.setPointSize(pt);
            lblFontExample->setFont(f);
        }
    });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseChildForm(this); });
    // The window does not receive its child's focus events, so a filter on the box is what lets
    // eventFilter check the number when the user leaves it.
    txtLogFileKB->installEventFilter(this);

    Form_Load();
}

frmOptions::~frmOptions() = default;

// The cast holds because the constructor stacks the frames in the order of the enum.
frmOptions::Page frmOptions::currentPage() const
{
    return static_cast<Page>(pages->currentIndex());
}

void frmOptions::Form_Load()
{
    const GlobalState &g = G();
    SetMinimumWindowSize(this, 6400, 3940);
    SetHelpContext(this, 1009);

    // Only an administrator may change whether a login is required; checked on every opening.
    m_mayChangeLogin = g.PermissionLevel >= kLevelSecurity;
    // The right is settled before the box is ticked below, because chkRequireLogin_Click reads it
    // and does nothing without it.
    chkRequireLogin->setEnabled(m_mayChangeLogin);
    // A stored 0 and a missing value both leave the box unticked, while another number such as 1
    // or -1 ticks it. The separate default keeps "never written" apart from a real value.
    const qint32 login = GetRegNumber(QStringLiteral("Login"), QString(), kLoginMissing);
    chkRequireLogin->setChecked(login != 0 && login != kLoginMissing);  // a tick runs the users check
    chkRememberWindowPositions->setChecked(g.RmbrWndPos);
    chkVerifyDataAtStartup->setChecked(g.VerifyOnStartup);
    chkCompactRepairAtShutdown->setChecked(g.CompactRepairStartup);

    // The two radio buttons share a parent and exclude each other, so checking the second one
    // unchecks the first.
    optLogFileUnlimited->setChecked(true);
    if (g.LimitLogFile)
        optLogFileLimited->setChecked(true);
    optLogFile_Click();
    // After unlimited growth was saved the stored limit is 0, and the disabled box shows "0". If
    // the user then switches to limited growth, leaving the box or saving raises it to 50.
    txtLogFileKB->setText(QString::number(g.LimitLogFileKB));

    // The installed families, as the system reports them; the list box shows them sorted.
    EnumerateFonts();
    // A copy is sorted and cleaned, so the global list keeps its own order.
    QStringList families = G().FontList;
    families.removeAll(QString());  // the placeholder of a system without fonts
    families.sort(Qt::CaseInsensitive);
    cboFontName->addItems(families);
    // The font the windows really use: a stored font that is not installed shows the
    // desktop's default, which the windows fall back to.
    m_fontShown = UserFontFamily();
    // If the family is not in the list, indexOf gives -1 and nothing is selected; cmdSave_Click
    // then keeps the stored font.
    cboFontName->setCurrentIndex(families.indexOf(m_fontShown));

    for (int s = kFontSizeLow; s <= kFontSizeHigh; ++s)
        cboFontSize->addItem(QString::number(s));
    // A stored size outside the list gives -1 and leaves the box without a selection, which both
    // the preview below and cmdSave_Click handle by bounding the stored size.
    cboFontSize->setCurrentIndex(cboFontSize->findText(QString::number(g.FontSize), Qt::MatchExactly));

    // The preview font is put together here but set only after SetupForm has run, so that
    // SetupForm's font does not replace it.
    QFont example = lblFontExample->font();
    example.setFamily(cboFontName->currentIndex() >= 0 ? cboFontName->currentText() : g.FontName);
    example.setPointSize(cboFontSize->currentIndex() >= 0 ? cboFontSize->currentText().toInt()
                                                          : qBound<int>(kFontSizeLow, g.FontSize, kFontSizeHigh));

    // The captions come before the page list is filled, because showHeadingOnce compares each
    // frame's title with its list entry. Setting a frame title again after that would bring the
    // repeated heading back.
    setWindowTitle(FormCaption(10));
    fraDBMaint->setTitle(FormCaption(76));
    chkVerifyDataAtStartup->setText(FormCaption(77));
    chkCompactRepairAtShutdown->setText(FormCaption(78));
    fraFonts->setTitle(FormCaption(74));
    lblFontExample->setText(FormCaption(75));
    fraLogFile->setTitle(FormCaption(79));
    optLogFileUnlimited->setText(FormCaption(80));
    optLogFileLimited->setText(FormCaption(81));
    lblKB->setText(FormCaption(82));
    fraSecurity->setTitle(FormCaption(70));
    chkRequireLogin->setText(FormCaption(71));
    fraDisplay->setTitle(FormCaption(72));
    chkRememberWindowPositions->setText(FormCaption(73));
    cmdSave->setText(ButtonCaption(7));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
    lblFontExample->setFont(example);  // the preview keeps the font it shows

    lblCategory->setText(FormCaption(83));
    lstOptions->clear();
    for (int page = PageDBMaint; page < PageCount; ++page) {
        // Page names follow one another in the caption table: page 0 takes caption 83 and page 4
        // takes caption 87. A new page therefore needs its caption at the matching number.
        auto *item = new QListWidgetItem(FormCaption(83 + page), lstOptions);
        item->setData(Qt::UserRole, page);
        if (auto *frame = qobject_cast<QGroupBox *>(pages->widget(page)))
            showHeadingOnce(frame, item->text());
    }
    // Selecting the first row runs lstOptions_Click, which sets the heading and brings the first
    // page to the front.
    lstOptions->setCurrentRow(0);
    // Wide enough for the longest page name in the user's font.
    lstOptions->setFixedWidth(qMax(platform::twipsToPixels(2000, this),
                                   lstOptions->sizeHintForColumn(0) + 2 * lstOptions->frameWidth() + 8));

    // The validator restricts typing to at most six digits but still lets the box be empty, a case
    // txtLogFileKB_Validate and cmdSave_Click meet. The box owns it as its parent.
    txtLogFileKB->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), txtLogFileKB));
    MarkFormLoaded(this, true);
}

void frmOptions::lstOptions_Click()
{
    // There is no current item when no row is selected, for instance after the list is cleared.
    QListWidgetItem *item = lstOptions->currentItem();
    if (!item)
        return;
    lblCategory->setText(QStringLiteral("  ") + item->text());
    // The item carries its page, so equal or empty captions still reach their own page.
    bool ok = false;
    const int page = item->data(Qt::UserRole).toInt(&ok);
    if (ok && page >= 0 && page < PageCount)
        pages->setCurrentIndex(page);
}

// Refuses the tick while the catalogue holds no users, offering to open the security window. It
// runs for a click and also when Form_Load ticks the box from the stored setting. Only a
// successful answer of "no users" clears the tick; a failed query is just logged. m_inLoginRule
// stops a further tick from starting the check again while this one is still at work.
void frmOptions::chkRequireLogin_Click(bool ticked)
{
    if (!ticked || m_inLoginRule || !m_mayChangeLogin)
        return;
    m_inLoginRule = true;
    const catalog::Outcome<bool> users = catalog::AnyUser(G().CatalogConnectString);
    if (!users.ok())
        RecordLog(kForm, QStringLiteral("chkRequireLogin_Click"), users.error, LogLevel::Error);
    if (users.ok() && !users.value) {
        const platform::MsgAnswer a = platform::MessageBox::show(
            QStringLiteral("No security users exist... Do you want to setup some now?\r\n\r\n"
                           "(You'll have to re-check this option after you add the users.)"),
            QStringLiteral("Vondrel - No Security Users"), platform::MsgIcon::Exclamation, platform::MsgButtons::YesNo,
            this);
        if (a == platform::MsgAnswer::Yes)
            ShowSecurity();
        // The tick goes whichever answer was given, as the message announces. Clearing it raises
        // toggled once more, but that call returns at once because the box is no longer ticked.
        chkRequireLogin->setChecked(false);
    }
    m_inLoginRule = false;
}

// A switch between the two buttons runs this twice, once for each, with the same result, because
// it reads the state rather than the signal. cmdSave_Click takes the enabled state of the box as
// the sign for limited growth, so the two must stay in step.
void frmOptions::optLogFile_Click()
{
    const bool limited = optLogFileLimited->isChecked();
    txtLogFileKB->setEnabled(limited);
    lblKB->setEnabled(limited);
}

// Puts a number outside the bounds back to the nearest one when the box is left: 20 becomes 50,
// 700000 becomes 650000 and 512 stays as typed. Text that is no number, such as an empty box, is
// logged and left as it is.
void frmOptions::txtLogFileKB_Validate()
{
    const QString text = txtLogFileKB->text().trimmed();
    bool ok = false;
    const qint64 kb = text.toLongLong(&ok);
    if (!ok) {
        RecordLog(kForm, QStringLiteral("txtLogFileKB_Validate"),
                  QStringLiteral("The log file limit \"%1\" is not a number.").arg(text), LogLevel::Error);
        return;
    }
    if (kb <= kLogLimitLow)
        txtLogFileKB->setText(QString::number(kLogLimitLow));
    else if (kb >= kLogLimitHigh)
        txtLogFileKB->setText(QString::number(kLogLimitHigh));
}

void frmOptions::cmdSave_Click()
{
    GlobalState &g = G();
    const bool rememberPos = chkRememberWindowPositions->isChecked();
    const bool verify = chkVerifyDataAtStartup->isChecked();
    const bool compact = chkCompactRepairAtShutdown->isChecked();
    // Nothing selected (a size outside the list) or the font shown as the stand-in for a
    // stored font that is not installed keeps the current choice rather than storing an
    // empty name, a size no list offers, or the stand-in in place of the user's font.
    const bool fontChosen = cboFontName->currentIndex() >= 0 &&
                            !(cboFontName->currentText() == m_fontShown && m_fontShown != g.FontName);
    // With font "A" stored but not installed and "B" shown in its place, leaving the box alone
    // keeps "A", while picking "C" stores "C".
    const QString fontName = fontChosen ? cboFontName->currentText() : g.FontName;
    const int fontSize = cboFontSize->currentIndex() >= 0 ? cboFontSize->currentText().toInt()
                                                          : qBound<int>(kFontSizeLow, g.FontSize, kFontSizeHigh);

    // The right is tested again because PermissionLevel may have changed since the window was
    // opened. Without it the stored login setting is not written at all.
    if (m_mayChangeLogin && g.PermissionLevel >= kLevelSecurity)
        SaveRegSetting(QStringLiteral("Login"), QString(), chkRequireLogin->isChecked() ? 1 : 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("RmbrWndPos"), QString(), rememberPos ? 1 : 0, QString(), SettingKind::Number);
    // The setting kind decides which argument counts: a text setting passes its value last and 0
    // as the number, a number setting passes an empty string.
    SaveRegSetting(QStringLiteral("FontName"), QString(), 0, fontName, SettingKind::Text);
    SaveRegSetting(QStringLiteral("FontSize"), QString(), fontSize, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("VerifyOnStartup"), QString(), verify ? 1 : 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("CompactRepairStartup"), QString(), compact ? 1 : 0, QString(), SettingKind::Number);

    if (txtLogFileKB->isEnabled()) {
        // Kilobytes, kept within the bounds whether or not the box was left before Save.
        const int kb = clampLogLimit(txtLogFileKB->text().trimmed().toLongLong());
        // This flag is stored as -1 for on, unlike the other flags here, which use 1.
        SaveRegSetting(QStringLiteral("LimitLogFile"), QString(), -1, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("LimitLogFileKB"), QString(), kb, QString(), SettingKind::Number);
        g.LimitLogFile = true;
        g.LimitLogFileKB = kb;
    } else {
        // Unlimited growth also resets the stored limit to 0, so an earlier figure is not kept for
        // the next opening.
        SaveRegSetting(QStringLiteral("LimitLogFile"), QString(), 0, QString(), SettingKind::Number);
        SaveRegSetting(QStringLiteral("LimitLogFileKB"), QString(), 0, QString(), SettingKind::Number);
        g.LimitLogFile = false;
        g.LimitLogFileKB = 0;
    }

    g.RmbrWndPos = rememberPos;
    g.FontName = fontName;
    // Narrowing loses nothing, as the size comes from the list or was bounded to the same range.
    g.FontSize = static_cast<qint16>(fontSize);
    g.CompactRepairStartup = compact;
    g.VerifyOnStartup = verify;

    // The font globals are set before this call, because the windows are passed on without a font
    // argument.
    applyFontToLoadedWindows();
    CloseChildForm(this);
}

void frmOptions::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // The number is checked as focus leaves, and the event is then passed on, so the box still
    // handles losing focus itself.
    if (watched == txtLogFileKB && event->type() == QEvent::FocusOut)
        txtLogFileKB_Validate();
    return QWidget::eventFilter(watched, event);
}

void frmOptions::keyPressEvent(QKeyEvent *e)
{
    // A plain QWidget has no Escape handling of its own as a QDialog has. Going through the button
    // keeps a single path for cancelling.
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ShowOptions()
{
    ShowSingleForm(g_options);
}
