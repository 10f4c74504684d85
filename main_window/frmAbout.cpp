/*
 * Shows a modal about window whose labels and revision list lie over a painted picture. The
 * constructor creates the widgets and their layout, then has Form_Load fill in captions, revisions
 * and version and fix the window's size. paintEvent draws the picture behind the child widgets.
 * Clicks on the two link labels arrive through eventFilter, which hands the label to openLink;
 * that builds the address from the label's own text and closes the window.
 */
#include "main_window/frmAbout.h"

#include "core/Globals.h"
#include "widgets/Controls.h"
#include "widgets/MainFrame.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "platform/ModalDialog.h"
#include "platform/Application.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#ifndef VN_VERSION_MAJOR
// The three numbers are defined together, so a build that sets the major number must set the other
// two as well. Without them versionText() gives "0.0.0".
#define VN_VERSION_MAJOR 0
#define VN_VERSION_MINOR 0
#define VN_VERSION_PATCH 0
#endif

// openLink puts the scheme before this text and a slash after it, so both constants must stay bare
// host names.
const QString frmAbout::kWebHost = QStringLiteral("www.vondrel.example.org");
const QString frmAbout::kForumHost = QStringLiteral("forum.vondrel.example.org");

namespace {

// Least sizes in twips: the window, the revision list and the picture's title band.
constexpr int kInnerWidth = 5730;
constexpr int kInnerHeight = 4455;
constexpr int kListWidth = 5340;
constexpr int kListHeight = 780;
// A twip is 1/1440 inch: at 96 dots per inch this band is 1650 / 15 = 110 pixels high.
constexpr int kBandHeight = 1650;

void setTextColor(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    // If the picture can't be loaded, m_picture stays null and paintEvent shows the plain
    // background alone.
    m_picture.load(platform::deliveredPath(QStringLiteral("about.png")));

    lblCredit = MakeLabel(this, "lblCredit");
    lblCredit->setText(QStringLiteral("This product is built with the Qt toolkit (www.qt.io)."));
    lblCredit->setWordWrap(true);
    setTextColor(lblCredit, Qt::white);

    lstRevisions = new QListWidget(this);
    lstRevisions->setObjectName(QStringLiteral("lstRevisions"));
    lstRevisions->setAccessibleName(QStringLiteral("Revisions"));
    lstRevisions->setMinimumSize(px(kListWidth), px(kListHeight));

    lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("0.0.0"));
    setTextColor(lblVersion, Qt::white);

    cmdOk = MakeButton(this, "cmdOk", QStringLiteral("OK"));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    const QColor linkBlue(0x7c, 0xb8, 0xff);  // blue that reads on the dark picture
    lblTHWWeb = MakeLabel(this, "lblTHWWeb", kWebHost);
    lblTHWForum = MakeLabel(this, "lblTHWForum", kForumHost);
    for (QLabel *l : {lblTHWWeb, lblTHWForum}) {
        setTextColor(l, linkBlue);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so the window watches the labels' mouse events itself.
        l->installEventFilter(this);
    }

    // The text starts below the picture's title band; the version stands bottom left, the
    // links right-aligned beside OK, the site level with its top and the forum below.
    auto *links = new QVBoxLayout;
    links->addWidget(lblTHWWeb, 0, Qt::AlignRight);
    links->addWidget(lblTHWForum, 0, Qt::AlignRight);
    links->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblVersion, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    bottom->addLayout(links);
    bottom->addWidget(cmdOk, 0, Qt::AlignTop);
    auto *outer = new QVBoxLayout(this);
    outer->addSpacerItem(new QSpacerItem(0, px(kBandHeight), QSizePolicy::Minimum, QSizePolicy::Fixed));
    outer->addWidget(lblCredit);
    outer->addWidget(lstRevisions);
    outer->addStretch(1);
    outer->addLayout(bottom);

    // Comes last, because it fills the widgets and measures the finished layout.
    Form_Load();
}

frmAbout::~frmAbout() = default;

QString frmAbout::versionText()
{
    return QStringLiteral("%1.%2.%3").arg(VN_VERSION_MAJOR).arg(VN_VERSION_MINOR).arg(VN_VERSION_PATCH);
}

void frmAbout::Form_Load()
{
    setWindowTitle(FormCaption(1));
    cmdOk->setText(ButtonCaption(0));
    SetupForm(this);

    QStringList lines;
    // Without a readable change log the list stays empty and the window still opens.
    if (platform::readLines(platform::deliveredPath(QStringLiteral("ChangeLog.txt")), lines)) {
        for (const QString &line : lines) {
            const QString entry = line.trimmed();
            if (!entry.isEmpty())
                lstRevisions->addItem(entry);
        }
    }
    lblVersion->setText(versionText());

    // The design's size at least; a larger user font makes the window larger.
    layout()->activate();
    // The larger value counts for width and height separately: a hint of 400 x 280 against a least
    // size of 382 x 297 gives 400 x 297. The texts must be set before this, or they would not
    // count in the hint.
    setFixedSize(sizeHint().expandedTo(QSize(platform::twipsToPixels(kInnerWidth, this),
                                             platform::twipsToPixels(kInnerHeight, this))));
}

void frmAbout::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0d, 0x13, 0x22));  // the picture's own bottom colour
    // The picture fills the width and keeps its proportions: 764 x 594 drawn 382 wide becomes 297
    // high. Multiplying before dividing matters, as 594 / 764 alone is 0 in whole numbers.
    if (!m_picture.isNull())
        p.drawPixmap(QRect(0, 0, width(), m_picture.height() * width() / qMax(1, m_picture.width())), m_picture);
    QDialog::paintEvent(e);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == lblTHWWeb || watched == lblTHWForum)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            openLink(static_cast<QLabel *>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::openLink(const QLabel *label)
{
    // The window disappears before the browser is asked for; accept() then gives the same result
    // as OK.
    hide();
    platform::OpenUrl(QUrl(QStringLiteral("https://") + label->text() + QLatin1Char('/')));
    accept();
}

void ShowAboutModal()
{
    QWidget *owner = MainWindowWidget();
    frmAbout dlg(owner);
    // The constructor has already fixed the size, so rect() gives the true middle. With no screen
    // known, the position is left to the window system.
    if (QScreen *s = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dlg.move(s->availableGeometry().center() - dlg.rect().center());
    platform::ModalDialog::exec(dlg);
}
