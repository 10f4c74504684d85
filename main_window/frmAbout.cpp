#include "main_window/frmAbout.h"

#include "core/Globals.h"
#include "widgets/MainFrame.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#ifndef VN_VERSION_MAJOR
#define VN_VERSION_MAJOR 0
#define VN_VERSION_MINOR 0
#define VN_VERSION_PATCH 0
#endif

const QString frmAbout::kWebHost = QStringLiteral("www.vondrel.example.org");
const QString frmAbout::kForumHost = QStringLiteral("forum.vondrel.example.org");

namespace {

// Design measures in twips.
constexpr int kInnerWidth = 5730;
constexpr int kInnerHeight = 4455;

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
    setFixedSize(px(kInnerWidth), px(kInnerHeight));
    m_picture.load(platform::deliveredPath(QStringLiteral("about.png")));

    lblCredit = new QLabel(this);
    lblCredit->setObjectName(QStringLiteral("lblCredit"));
    lblCredit->setText(QStringLiteral("This product is built with the Qt toolkit (www.qt.io)."));
    lblCredit->setWordWrap(true);
    lblCredit->setGeometry(px(75), px(1875), px(5565), px(540));
    setTextColor(lblCredit, Qt::white);

    lstRevisions = new QListWidget(this);
    lstRevisions->setObjectName(QStringLiteral("lstRevisions"));
    lstRevisions->setGeometry(px(225), px(2400), px(5340), px(780));

    lblVersion = new QLabel(QStringLiteral("0.0.0"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->move(px(150), px(3450));
    setTextColor(lblVersion, Qt::white);

    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(px(4500), px(3900), px(1215), px(540));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    const QColor linkBlue(0x7c, 0xb8, 0xff);  // blue that reads on the dark picture
    lblTHWWeb = new QLabel(kWebHost, this);
    lblTHWWeb->setObjectName(QStringLiteral("lblTHWWeb"));
    lblTHWForum = new QLabel(kForumHost, this);
    lblTHWForum->setObjectName(QStringLiteral("lblTHWForum"));
    for (QLabel *l : {lblTHWWeb, lblTHWForum}) {
        setTextColor(l, linkBlue);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    Form_Load();
}

frmAbout::~frmAbout() = default;

QString frmAbout::versionText()
{
    return QStringLiteral("%1.%2.%3").arg(VN_VERSION_MAJOR).arg(VN_VERSION_MINOR).arg(VN_VERSION_PATCH);
}

void frmAbout::Form_Load()
{
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    setWindowTitle(FormCaption(1));
    cmdOk->setText(ButtonCaption(0));
    SetupForm(this);

    // Links right-aligned 75 twips left of OK: the site level with its top, the forum below.
    for (QLabel *l : {lblTHWWeb, lblTHWForum})
        l->adjustSize();
    const int right = cmdOk->x() - px(75);
    lblTHWWeb->move(right - lblTHWWeb->width(), cmdOk->y());
    lblTHWForum->move(right - lblTHWForum->width(), lblTHWWeb->geometry().bottom() + 1 + px(75));
    // A larger user font must not push the forum link out of the window.
    const int needed = lblTHWForum->geometry().bottom() + 1 + px(75);
    if (needed > height())
        setFixedSize(width(), needed);

    QStringList lines;
    if (platform::readLines(platform::deliveredPath(QStringLiteral("ChangeLog.txt")), lines)) {
        for (const QString &line : lines) {
            const QString entry = line.trimmed();
            if (!entry.isEmpty())
                lstRevisions->addItem(entry);
        }
    }

    lblVersion->setText(versionText());
    lblVersion->adjustSize();
}

void frmAbout::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0d, 0x13, 0x22));  // the picture's own bottom colour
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
    hide();
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + label->text() + QLatin1Char('/')));
    accept();
}

void ShowAboutModal()
{
    QWidget *owner = MainWindowWidget();
    frmAbout dlg(owner);
    if (QScreen *s = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dlg.move(s->availableGeometry().center() - dlg.rect().center());
    dlg.exec();
}
