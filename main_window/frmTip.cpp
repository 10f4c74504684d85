/*
 * Shows one random line of the current language's tip file in a modal dialog. The constructor
 * builds the controls and ends with Form_Load, which sets captions, reads the ShowTips setting and
 * calls LoadTips. LoadTips fills TipList and goes on to ShowRandomTip, which draws CurrentTip and
 * has DisplayCurrentTip put the text on the label. The Next Tip button enters again at
 * ShowRandomTip, without reading the file a second time.
 */
#include "main_window/frmTip.h"

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/MainFrame.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kForm = QStringLiteral("frmTip");
} // namespace

frmTip::frmTip(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(kForm);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tip of the Day"));
    // At 96 dpi 15 twips make a pixel, so the 150 used for margins is 10 pixels and the dialog
    // opens at 480 by 260.
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    auto *Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::StyledPanel);
    // Needed for the white background to be painted at all. The text is set to black with it, so
    // that it stays readable under a dark theme.
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Picture1->setPalette(white);

    auto *icon = MakeLabel(Picture1, "imgTip");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(px(480), px(480)));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Label1 = MakeLabel(Picture1, "Label1", QStringLiteral("Did you know..."));
    QFont head = Label1->font();
    head.setBold(true);
    head.setPointSizeF(head.pointSizeF() * 1.4);
    Label1->setFont(head);
    lblTipText = MakeLabel(Picture1, "lblTipText");
    // Tips come from a file; as plain text, any markup in them shows as written.
    lblTipText->setTextFormat(Qt::PlainText);
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *pic = new QGridLayout(Picture1);
    pic->setContentsMargins(px(150), px(150), px(225), px(150));
    pic->setHorizontalSpacing(px(225));
    pic->setVerticalSpacing(px(225));
    pic->addWidget(icon, 0, 0, 2, 1);
    pic->addWidget(Label1, 0, 1);
    pic->addWidget(lblTipText, 1, 1);
    pic->setRowStretch(1, 1);
    pic->setColumnStretch(1, 1);

    chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("&Show at Startup"), this);
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    cmdNextTip = MakeButton(this, "cmdNextTip", QStringLiteral("&Next Tip"));
    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);

    auto *side = new QVBoxLayout;
    side->addWidget(cmdOK);
    side->addWidget(cmdNextTip);
    side->addStretch(1);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(px(150), px(150), px(150), px(150));
    grid->setSpacing(px(150));
    grid->addWidget(Picture1, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addWidget(chkLoadTipsAtStartup, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    resize(px(7200), px(3900));

    connect(chkLoadTipsAtStartup, &QCheckBox::toggled, this, [](bool on) {
        // Written at once: closing with the close box keeps the choice too.
        SaveRegSetting(QStringLiteral("ShowTips"), QString(), on ? 1 : 0, QString(), SettingKind::Number);
    });
    connect(cmdNextTip, &QPushButton::clicked, this, [this] { ShowRandomTip(); });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because it fills the controls made above and its tick has to reach the toggled
    // connection.
    Form_Load();
}

frmTip::~frmTip() = default;

// arg fills both places with the code: "en" gives lang/en/tipofday.en.
QString frmTip::tipFilePath(const QString &languageCode)
{
    return platform::deliveredPath(QStringLiteral("lang/%1/tipofday.%1").arg(languageCode));
}

void frmTip::Form_Load()
{
    chkLoadTipsAtStartup->setText(FormCaption(122));
    cmdNextTip->setText(ButtonCaption(24));
    cmdOK->setText(ButtonCaption(0));
    SetupForm(this);

    // A tick writes the setting back, so a stored -1 becomes 1; 0 stays untouched.
    const qint32 showTips = GetRegNumber(QStringLiteral("ShowTips"), QString(), 1);
    // A missing setting reads as 1, so the box starts ticked until the user clears it.
    chkLoadTipsAtStartup->setChecked(showTips != 0);

    if (!LoadTips())
        lblTipText->setText(QStringLiteral("No tips found for the language specified."));
}

bool frmTip::LoadTips()
{
    const QString code = G().CurrentLanguage;
    if (code.isEmpty())
        return false;
    const QString file = tipFilePath(code);
    // A language without a tip file is an ordinary case and is not logged, unlike a file that
    // exists but cannot be read.
    if (!QFileInfo(file).isFile())
        return false;
    QStringList lines;
    // A tip is a few sentences; a runaway line or file is cut rather than laid out for minutes.
    constexpr qsizetype kLongestTip = 2000;
    constexpr qint64 kLargestTipFile = 1024 * 1024;
    // Reads into a local list, so a failed read leaves TipList as it was.
    if (!platform::readLines(file, lines, kLongestTip, kLargestTipFile)) {
        RecordLog(kForm, QStringLiteral("LoadTips"), QStringLiteral("\"%1\" could not be read.").arg(file), LogLevel::Error);
        return false;
    }
    TipList = lines;
    ShowRandomTip();
    return true;
}

void frmTip::ShowRandomTip()
{
    // Every tip equally likely; the same one may come twice in a row.
    const double r = QRandomGenerator::global()->generateDouble();
    // r is at least 0 and below 1, so the result runs from 1 to the number of tips. With 5 tips, r
    // = 0 gives 1, r = 0.5 gives floor(3.5) = 3 and r = 0.99 gives floor(5.95) = 5.
    CurrentTip = static_cast<qint32>(std::floor(r * TipList.size() + 1));
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    // With an empty list ShowRandomTip still sets CurrentTip to 1, which the range check below
    // would log as an error.
    if (TipList.isEmpty())
        return;
    // CurrentTip and TipList are public, so the number may not come from ShowRandomTip.
    if (CurrentTip < 1 || CurrentTip > TipList.size()) {
        RecordLog(kForm, QStringLiteral("DisplayCurrentTip"),
                  QStringLiteral("Tip %1 is not in the list of %2.").arg(CurrentTip).arg(TipList.size()), LogLevel::Error);
        return;
    }
    lblTipText->setText(TipList.at(CurrentTip - 1));
}

// The dialog lives on the stack: exec returns once it is closed, and it is destroyed at the end of
// this function.
void ShowTipModal()
{
    QWidget *owner = MainWindowWidget();
    frmTip dlg(owner);
    CentreOnMainWindow(&dlg);
    platform::ModalDialog::exec(dlg);
}
