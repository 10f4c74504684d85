#include "core/Globals.h"
#include "widgets/WindowRoutines.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "tests/widgets/FakeMainWindow.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace {

class WindowTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        mw = std::make_unique<FakeMainWindow>();
        mw->show();
    }
    void TearDown() override
    {
        for (int s = 0; s < kMinimumSizeSlots; ++s)
            ReleaseMinimumSize(s);
        mw.reset();
        Env::TearDown();
    }
    // A working window as the windows of the program make them: a plain widget with its name.
    QWidget *makeForm(const QString &name, QSize size = QSize(300, 200))
    {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->setWindowTitle(name);
        w->resize(size);
        forms.push_back(w);
        return w;
    }
    std::unique_ptr<FakeMainWindow> mw;
    std::vector<QWidget *> forms;  // owned by their subwindows, which the main window owns
};

int px(double twips)
{
    return platform::twipsToPixels(twips);
}

} // namespace

TEST_F(WindowTest, FirstChildAtTheOriginTheNextOnesCascaded)
{
    QWidget *a = makeForm(QStringLiteral("frmSearch"));
    ShowChildForm(a);
    QMdiSubWindow *subA = ChildWindowOf(a);
    ASSERT_NE(subA, nullptr);
    EXPECT_EQ(subA->mdiArea(), mw->area);
    EXPECT_EQ(subA->pos(), QPoint(0, 0));
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->size(), QSize(300, 200));  // the form keeps its size inside the frame
    EXPECT_EQ(CountChildForms(QString()), 1);
    EXPECT_EQ(CountChildForms(QStringLiteral("frmSearch")), 0);

    subA->move(200, 150);
    QWidget *b = makeForm(QStringLiteral("frmBorrowed"));
    ShowChildForm(b);
    QMdiSubWindow *subB = ChildWindowOf(b);
    ASSERT_NE(subB, nullptr);
    EXPECT_EQ(mw->area->activeSubWindow(), subB);
    // Cascaded: stepped down and to the right from the corner, the new one in front,
    // sizes kept.
    const QSize sizeA = subA->size();
    EXPECT_EQ(subA->pos(), QPoint(0, 0));
    EXPECT_GT(subB->pos().x(), 0);
    EXPECT_EQ(subB->pos().x(), subB->pos().y());
    EXPECT_EQ(subA->size(), sizeA);
    EXPECT_EQ(b->size(), QSize(300, 200));
    QWidget *c = makeForm(QStringLiteral("frmOptions"));
    ShowChildForm(c);
    EXPECT_EQ(ChildWindowOf(c)->pos(), subB->pos() * 2);
    ChildWindowOf(c)->close();
    EXPECT_EQ(CountChildForms(QString()), 2);
    EXPECT_EQ(CountChildForms(QStringLiteral("frmBorrowed")), 1);
    EXPECT_TRUE(mw->updatesEnabled());

    // Closing only hides: the same window object comes back in the same subwindow.
    subA->close();
    EXPECT_EQ(CountChildForms(QString()), 1);
    ShowChildForm(a);
    EXPECT_EQ(ChildWindowOf(a), subA);
    EXPECT_TRUE(subA->isVisible());
    EXPECT_EQ(CountChildForms(QString()), 2);
    EXPECT_EQ(mw->area->subWindowList().size(), 3);  // frmOptions is closed, not gone
}

// The main window's area at a small screen's size (a 1280x720 screen leaves about this much).
TEST_F(WindowTest, ChildWindowsOpenInsideTheAreaShowingTheirContent)
{
    mw->resize(1000, 560);
    mw->layout()->activate();
    const QSize room = mw->area->viewport()->size();
    ASSERT_LT(room.height(), 560);
    const auto inside = [&room](const QMdiSubWindow *sub) {
        return QRect(QPoint(0, 0), room).contains(sub->geometry());
    };

    // A report opens large: most of the area, where its own size was small.
    QWidget *report = makeForm(QStringLiteral("frmReportView"), QSize(200, 100));
    SetOpensLarge(report);
    ShowChildForm(report);
    QMdiSubWindow *subReport = ChildWindowOf(report);
    EXPECT_GE(report->width(), int(room.width() * kLargeWindowShare) - 1);
    EXPECT_GE(report->height(), int(room.height() * kLargeWindowShare) - 1);
    EXPECT_TRUE(inside(subReport)) << subReport->geometry().height();
    CloseChildForm(report);

    // Given a size beyond the area, or cascaded towards its corner: inside all the same.
    QWidget *big = makeForm(QStringLiteral("frmDesiredChanges"), QSize(1400, 900));
    ShowChildForm(big);
    EXPECT_TRUE(inside(ChildWindowOf(big)));
    QWidget *next = makeForm(QStringLiteral("frmIssues"), QSize(900, 500));
    ShowChildForm(next);
    EXPECT_TRUE(inside(ChildWindowOf(next)));
    CloseChildForm(big);
    CloseChildForm(next);

    // Given a size too small for its content: large enough for the content.
    QWidget *packed = makeForm(QStringLiteral("frmSearch"), QSize(60, 40));
    auto *lay = new QVBoxLayout(packed);
    auto *list = new QListWidget;
    list->setMinimumSize(420, 260);
    lay->addWidget(list);
    ShowChildForm(packed);
    EXPECT_GE(list->width(), 420);
    EXPECT_GE(list->height(), 260);
    EXPECT_TRUE(inside(ChildWindowOf(packed)));
    CloseChildForm(packed);

    // A registered minimum larger than the area gives way to the area; on a larger area the
    // window gets its full minimum back when it is shown again.
    QWidget *editor = makeForm(QStringLiteral("frmAddMovie"), QSize(300, 200));
    RegisterMinimumSize(kSlotAddMovie, editor, 20000, 9000);
    ShowChildForm(editor);
    QMdiSubWindow *subEditor = ChildWindowOf(editor);
    EXPECT_TRUE(inside(subEditor));
    EXPECT_EQ(subEditor->width(), px(20000) > room.width() ? room.width() : px(20000));
    CloseChildForm(editor);
    mw->resize(1600, 1000);
    mw->layout()->activate();
    ShowChildForm(editor);
    EXPECT_EQ(subEditor->minimumSize(), QSize(px(20000), px(9000)));
    EXPECT_EQ(subEditor->size(), QSize(px(20000), px(9000)));
}

TEST_F(WindowTest, ANewChildOpensMaximisedWhileAnotherIsMaximised)
{
    QWidget *a = makeForm(QStringLiteral("frmViewListing"));
    ShowChildForm(a);
    EXPECT_FALSE(IsChildMaximized());
    ChildWindowOf(a)->showMaximized();
    EXPECT_TRUE(IsChildMaximized());

    QWidget *b = makeForm(QStringLiteral("frmAddMovie"));
    ShowChildForm(b);
    EXPECT_TRUE(ChildWindowOf(b)->isMaximized());
    EXPECT_EQ(mw->area->activeSubWindow(), ChildWindowOf(b));

    // The Window menu's states.
    SetChildWindowState(kWindowNormal);
    EXPECT_FALSE(IsChildMaximized());
    SetChildWindowState(kWindowMinimized);
    EXPECT_TRUE(ChildWindowOf(a)->isMinimized());
    EXPECT_TRUE(ChildWindowOf(b)->isMinimized());
    SetChildWindowState(kWindowMaximized);
    EXPECT_TRUE(IsChildMaximized());
    EXPECT_TRUE(mw->updatesEnabled());

    // A window that was maximised when it was closed comes back maximised.
    SetChildWindowState(kWindowNormal);
    ChildWindowOf(b)->showMaximized();
    ChildWindowOf(b)->close();
    EXPECT_FALSE(IsChildMaximized());
    ShowChildForm(b);
    EXPECT_TRUE(ChildWindowOf(b)->isMaximized());
}

TEST_F(WindowTest, RaiseChildFormBringsAWindowForwardWithoutArranging)
{
    QWidget *a = makeForm(QStringLiteral("frmSearch"));
    ShowChildForm(a);
    QWidget *b = makeForm(QStringLiteral("frmBorrowed"));
    ShowChildForm(b);
    ChildWindowOf(a)->move(120, 80);
    const QPoint whereB = ChildWindowOf(b)->pos();
    RaiseChildForm(a);
    EXPECT_EQ(mw->area->activeSubWindow(), ChildWindowOf(a));
    EXPECT_EQ(ChildWindowOf(a)->pos(), QPoint(120, 80));
    EXPECT_EQ(ChildWindowOf(b)->pos(), whereB);

    // A new one gets its frame where the area puts it, keeping its size.
    QWidget *c = makeForm(QStringLiteral("frmDirectSQL"), QSize(250, 90));
    RaiseChildForm(c);
    ASSERT_NE(ChildWindowOf(c), nullptr);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->size(), QSize(250, 90));
    EXPECT_EQ(mw->area->activeSubWindow(), ChildWindowOf(c));
    EXPECT_EQ(ChildWindowOf(a)->pos(), QPoint(120, 80));
    EXPECT_EQ(ChildWindowOf(b)->pos(), whereB);
    EXPECT_TRUE(mw->updatesEnabled());
}

TEST_F(WindowTest, CloseChildFormClosesTheWindowWithItsFrame)
{
    // A window kept for the run: hidden with its frame, back in the same frame.
    QWidget *kept = makeForm(QStringLiteral("frmSearch"));
    ShowChildForm(kept);
    QMdiSubWindow *keptSub = ChildWindowOf(kept);
    CloseChildForm(kept);
    EXPECT_TRUE(keptSub->isHidden());
    EXPECT_EQ(CountChildForms(QString()), 0);
    ShowChildForm(kept);
    EXPECT_EQ(ChildWindowOf(kept), keptSub);
    EXPECT_EQ(CountChildForms(QString()), 1);

    // A window that deletes itself on close takes its frame along.
    QPointer<QWidget> gone = new QWidget;
    gone->setObjectName(QStringLiteral("frmIssues"));
    gone->setAttribute(Qt::WA_DeleteOnClose);
    ShowChildForm(gone);
    QPointer<QMdiSubWindow> goneSub = ChildWindowOf(gone);
    ASSERT_FALSE(goneSub.isNull());
    CloseChildForm(gone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(goneSub.isNull());
    EXPECT_EQ(mw->area->subWindowList(), QList<QMdiSubWindow *>{keptSub});

    // A window may refuse; then its frame stays open too.
    class Refusing : public QWidget {
    protected:
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    };
    auto *stays = new Refusing;
    stays->setObjectName(QStringLiteral("frmAddMovie"));
    ShowChildForm(stays);
    CloseChildForm(stays);
    EXPECT_TRUE(ChildWindowOf(stays)->isVisible());
    EXPECT_TRUE(stays->isVisible());

    // Not a child window: it just closes.
    QWidget top;
    top.show();
    CloseChildForm(&top);
    EXPECT_FALSE(top.isVisible());
    CloseChildForm(nullptr);
}

TEST_F(WindowTest, SetChildWindowStateWithoutChildrenDoesNothing)
{
    SetChildWindowState(kWindowMaximized);
    EXPECT_EQ(CountChildForms(QString()), 0);
    EXPECT_FALSE(IsChildMaximized());
}

TEST_F(WindowTest, MinimumSizesAreHeld)
{
    // Registered in the window's load, before ShowChildForm wraps it.
    QWidget *search = makeForm(QStringLiteral("frmSearch"), QSize(200, 100));
    RegisterMinimumSize(kSlotSearch, search);
    EXPECT_EQ(MinimumSizeOwner(kSlotSearch), search);
    ShowChildForm(search);
    QMdiSubWindow *sub = ChildWindowOf(search);
    EXPECT_EQ(sub->minimumSize(), QSize(px(9375), px(5925)));
    // The frame holds the minimum; the form inside may be smaller by the frame's width.
    EXPECT_EQ(search->minimumSize(), QSize(0, 0));
    sub->resize(100, 100);
    EXPECT_EQ(sub->size(), QSize(px(9375), px(5925)));
    sub->resize(px(9375) + 40, px(5925) - 10);  // each direction on its own
    EXPECT_EQ(sub->size(), QSize(px(9375) + 40, px(5925)));
    // Moving is never limited.
    sub->move(-50, -20);
    EXPECT_EQ(sub->pos(), QPoint(-50, -20));

    // The main window: 11850 twips are 790 pixels at 15 twips per pixel.
    RegisterMinimumSize(kSlotMDIMain, mw.get());
    if (platform::logicalDpi(mw.get()) == 96.0) {
        EXPECT_EQ(mw->minimumSize(), QSize(790, 600));
    }
    mw->resize(300, 300);
    EXPECT_EQ(mw->size(), QSize(px(11850), px(9000)));

    // Slots of the table, and the slot freed by a closing or vanished window.
    EXPECT_STREQ(MinimumSizeTableEntry(kSlotAddMovie).form, "frmAddMovie");
    EXPECT_EQ(MinimumSizeTableEntry(kSlotAddMovie).widthTwips, 10365);
    EXPECT_EQ(MinimumSizeTableEntry(kSlotDirectSQL).heightTwips, 1600);
    EXPECT_STREQ(MinimumSizeTableEntry(kSlotFree).form, "");
    ReleaseMinimumSize(kSlotSearch);
    EXPECT_EQ(MinimumSizeOwner(kSlotSearch), nullptr);
    {
        QWidget gone;
        RegisterMinimumSize(kSlotOptions, &gone, 6400, 3940);
        EXPECT_EQ(gone.minimumSize(), QSize(px(6400), px(3940)));
    }
    EXPECT_EQ(MinimumSizeOwner(kSlotOptions), nullptr);
    RegisterMinimumSize(15, search);  // outside the table: ignored
    EXPECT_EQ(MinimumSizeOwner(15), nullptr);
}

TEST_F(WindowTest, AWindowRegisteredBeforeItsFrameFitsTheFrameAtTheLimit)
{
    QWidget *issues = makeForm(QStringLiteral("frmIssues"), QSize(px(8000), px(6000)));
    auto *lay = new QVBoxLayout(issues);
    lay->addWidget(new QListWidget(issues));
    RegisterMinimumSize(kSlotIssues, issues);
    ShowChildForm(issues);
    QMdiSubWindow *sub = ChildWindowOf(issues);
    EXPECT_EQ(issues->size(), QSize(px(8000), px(6000)));
    sub->resize(1, 1);
    EXPECT_EQ(sub->size(), QSize(px(6675), px(4965)));
    // The limit is the frame's; the window inside is smaller by the frame.
    EXPECT_TRUE(sub->rect().contains(issues->geometry()));
    EXPECT_LT(issues->height(), sub->height());
}

TEST_F(WindowTest, SetupFormSizesButtonsToTheirCaptions)
{
    GlobalState &g = G();
    g.FontName = QStringLiteral("DejaVu Sans");
    g.FontSize = 8;
    g.ButtonCaptions[3] = QStringLiteral("&Add");
    g.ButtonCaptions[4] = QStringLiteral("&Remove");
    g.ButtonCaptions[5] = QStringLiteral("&Clear");
    g.ButtonCaptions[6] = QStringLiteral("...");

    QWidget form;
    auto button = [&form](const QString &caption, const QString &tag = QString()) {
        auto *b = new QPushButton(caption, &form);
        b->resize(33, 11);
        if (!tag.isEmpty())
            b->setProperty("tag", tag);
        return b;
    };
    QPushButton *dots = button(QStringLiteral("..."));
    QPushButton *add = button(QStringLiteral("&Add"));
    QPushButton *remove = button(QStringLiteral("&Remove"));
    QPushButton *clear = button(QStringLiteral("&Clear"));
    QPushButton *ok = button(QStringLiteral("OK"));
    QPushButton *fixed = button(QStringLiteral("Whatever"), QStringLiteral("NoAutoSize"));
    QPushButton *fixed2 = button(QStringLiteral("Whatever"), QStringLiteral("noAUTOsize"));
    const QString twoWords = QStringLiteral("Upload Everything Immediately");
    const QString oneWord = QStringLiteral("Uploadeverythingimmediately");
    QPushButton *wide = button(twoWords);
    wide->setMaximumWidth(100);  // the window fixed a width too narrow for one line
    QPushButton *wideFree = button(twoWords);
    QPushButton *wideNoBlank = button(oneWord);

    SetupForm(&form);
    // Preset sizes: 360 x 243.75, 900 x 281.25 and 1200 x 375 twips.
    EXPECT_EQ(dots->size(), QSize(px(360), px(243.75)));
    for (QPushButton *b : {add, remove, clear})
        EXPECT_EQ(b->size(), QSize(px(900), px(281.25))) << b->text().toStdString();
    EXPECT_EQ(ok->size(), QSize(px(1200), px(375)));
    EXPECT_EQ(fixed->size(), QSize(33, 11));
    EXPECT_EQ(fixed2->size(), QSize(33, 11));

    // A caption at least 1200 twips wide with a blank takes two lines of half the width where
    // the window fixed the width too narrow for it.
    const QFontMetrics fm(form.font());
    ASSERT_GT(fm.horizontalAdvance(twoWords), 100);
    ASSERT_GE(platform::pixelsToTwips(fm.horizontalAdvance(twoWords)), 1200.0);
    EXPECT_EQ(wide->height(), px(std::nearbyint(2 * platform::pixelsToTwips(fm.height()))));
    EXPECT_GE(wide->width(), px(platform::pixelsToTwips(fm.horizontalAdvance(twoWords)) / 2) - 1);
    EXPECT_LT(wide->width(), fm.horizontalAdvance(twoWords));
    EXPECT_EQ(wide->text(), QStringLiteral("Upload Everything\nImmediately"));
    // Without a blank, or where nothing holds the width, it stays on one line and grows
    // to the whole width ("Remove User" in a row of buttons).
    for (QPushButton *b : {wideNoBlank, wideFree}) {
        EXPECT_EQ(b->height(), px(375));
        EXPECT_GE(b->width(), fm.horizontalAdvance(b->text()) - 1);
        EXPECT_FALSE(b->text().contains(QLatin1Char('\n')));
    }

    // Running it again (a window's second load) gives the same sizes.
    const QSize before = wide->size();
    SetupForm(&form);
    EXPECT_EQ(wide->size(), before);
    EXPECT_EQ(wide->text(), QStringLiteral("Upload Everything\nImmediately"));
}

TEST_F(WindowTest, ApplyFontSettingsSkipsBrowseSlidersAndKeepsStyles)
{
    G().FontName = QStringLiteral("DejaVu Serif");
    G().FontSize = 14;
    QWidget form;
    auto *txtName = new QLineEdit(&form);
    txtName->setObjectName(QStringLiteral("txtName"));
    auto *lblBold = new QLineEdit(&form);
    lblBold->setObjectName(QStringLiteral("lblBold"));
    QFont bold(QStringLiteral("DejaVu Sans Mono"), 9);
    bold.setBold(true);
    lblBold->setFont(bold);
    auto *cmdBrowse = new QPushButton(QStringLiteral("Browse"), &form);
    cmdBrowse->setObjectName(QStringLiteral("cmdBROWSEFront"));
    auto *fraBrowse = new QGroupBox(&form);
    fraBrowse->setObjectName(QStringLiteral("fraBrowse"));
    auto *txtInside = new QLineEdit(fraBrowse);
    txtInside->setObjectName(QStringLiteral("txtInside"));
    auto *sld = new QSlider(&form);
    sld->setObjectName(QStringLiteral("sldRating"));
    const QFont original = cmdBrowse->font();

    ApplyFontSettings(&form);
    for (QWidget *w : std::initializer_list<QWidget *>{&form, txtName, lblBold, txtInside}) {
        EXPECT_EQ(w->font().family(), QStringLiteral("DejaVu Serif")) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSize(), 14) << w->objectName().toStdString();
    }
    EXPECT_TRUE(lblBold->font().bold());
    for (QWidget *w : std::initializer_list<QWidget *>{cmdBrowse, fraBrowse, sld}) {
        EXPECT_EQ(w->font().family(), original.family()) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSize(), original.pointSize()) << w->objectName().toStdString();
    }

    // The main window: only its picture box.
    auto *pic = new QWidget(mw.get());
    pic->setObjectName(QStringLiteral("pic"));
    const QFont mainFont = mw->font();
    ApplyFontSettings(mw.get());
    EXPECT_EQ(pic->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(mw->font(), mainFont);
    EXPECT_EQ(mw->panels[0]->font().family(), mainFont.family());
}

TEST_F(WindowTest, NumberStyleRejectsTypedLettersButNotPaste)
{
    QLineEdit box;
    box.show();
    SetNumberStyle(&box, true);
    QTest::keyClicks(&box, QStringLiteral("12a3 b-"));
    EXPECT_EQ(box.text(), QStringLiteral("123"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("x9"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("12x9"));
    SetNumberStyle(&box, true);  // twice is once
    SetNumberStyle(&box, false);
    QTest::keyClicks(&box, QStringLiteral("a"));
    EXPECT_EQ(box.text(), QStringLiteral("12x9a"));
}

namespace {
class FileOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
} // namespace

TEST_F(WindowTest, DisplayHelpOpensTheFileOrSaysWhy)
{
    FileOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    platform::ScriptedAnswerer answers;
    writeFile(QStringLiteral("my help;1/index.html"), "help");
    G().HelpFile = path(QStringLiteral("my help;1/index.html"));
    DisplayHelp(1011);
    DisplayHelp(0);
    ASSERT_EQ(opener.opened.size(), 2);
    // The topic's section, in a file path that stays a path whatever it holds.
    EXPECT_EQ(opener.opened.value(0).toLocalFile(), G().HelpFile);
    EXPECT_EQ(opener.opened.value(0).fragment(), QStringLiteral("topic-1011"));
    EXPECT_EQ(opener.opened.value(1), QUrl::fromLocalFile(G().HelpFile));
    EXPECT_TRUE(answers.asked().empty());

    // Without a path of its own the delivered guide is opened.
    G().HelpFile.clear();
    DisplayHelp(1005);
    ASSERT_EQ(opener.opened.size(), 3);
    EXPECT_TRUE(opener.opened.value(2).toLocalFile().endsWith(QStringLiteral("/share/vondrel/help/index.html")))
        << opener.opened.value(2).toString().toStdString();
    EXPECT_EQ(opener.opened.value(2).fragment(), QStringLiteral("topic-1005"));
    opener.opened.removeLast();

    // A missing file is named.
    G().HelpFile = path(QStringLiteral("missing.chm"));
    DisplayHelp(1000);
    EXPECT_EQ(opener.opened.size(), 2);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("Error opening help file...")));
    EXPECT_TRUE(answers.asked()[0].text.contains(G().HelpFile)) << answers.asked()[0].text.toStdString();
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Help Error"));
    EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).contains(QStringLiteral("ERROR: DisplayHelp:")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // No web browser opens it (no xdg-open, or one that fails): the page to open by hand,
    // with its section, is named.
    answers.clear();
    G().HelpFile = path(QStringLiteral("my help;1/index.html"));
    platform::SetUrlLauncher([](const QUrl &, std::function<void()> failed) { failed(); });
    DisplayHelp(1005);
    vntest::UseTestUrlLauncher();
    ASSERT_EQ(answers.asked().size(), 1u);
    const QString text = answers.asked()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error opening help file...")));
    EXPECT_TRUE(text.contains(HelpTopicUrl(G().HelpFile, 1005).toDisplayString())) << text.toStdString();
}

TEST_F(WindowTest, F1OpensHelpOnceFromTheInnermostWindowWithATopic)
{
    writeFile(QStringLiteral("help/index.html"), "help");
    G().HelpFile = path(QStringLiteral("help/index.html"));
    QStringList opened;  // the sections asked for
    platform::SetUrlLauncher([&opened](const QUrl &url, std::function<void()>) { opened << url.fragment(); });

    SetHelpContext(mw.get(), 1000);
    QWidget *search = makeForm(QStringLiteral("frmSearch"));
    auto *txt = new QLineEdit(search);
    SetHelpContext(search, 1011);
    SetHelpContext(search, 1011);  // twice is once
    ShowChildForm(search);
    QTest::keyClick(txt, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("topic-1011")});
    // Other keys, and F1 with a modifier, are the control's as before.
    QTest::keyClicks(txt, QStringLiteral("ab"));
    QTest::keyClick(txt, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(txt->text(), QStringLiteral("ab"));
    EXPECT_EQ(opened.size(), 1);

    // A window that sets no topic itself answers with its topic of the table.
    QWidget *log = makeForm(QStringLiteral("frmViewRunLog"));
    auto *logText = new QLineEdit(log);
    ShowChildForm(log);
    QTest::keyClick(logText, Qt::Key_F1);
    EXPECT_EQ(opened.value(1), QStringLiteral("topic-%1").arg(HelpContextOf(QStringLiteral("frmViewRunLog"))));

    // One the table does not know leaves F1 to the main window.
    QWidget *other = makeForm(QStringLiteral("frmScratch"));
    auto *otherText = new QLineEdit(other);
    ShowChildForm(other);
    QTest::keyClick(otherText, Qt::Key_F1);
    EXPECT_EQ(opened.value(2), QStringLiteral("topic-1000"));
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(WindowTest, FontListHoldsEveryFamilyInOrder)
{
    G().FontList = QStringList{QStringLiteral("stale"), QStringLiteral("names")};
    EnumerateFonts();
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        EXPECT_EQ(G().FontList, QStringList{QString()});
    else
        EXPECT_EQ(G().FontList, families);
}

// Every help topic the program's windows and menus name has its section in the delivered
// guide, so F1 never lands on the guide's start by mistake.
TEST(HelpGuide, EveryTopicTheProgramUsesHasItsSection)
{
    QFile guide(QStringLiteral(VN_SOURCE_DIR "/data/") + HelpFileName());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(guide.readAll());

    static const QRegularExpression use(QStringLiteral(
        R"((?:SetHelpContext\s*\([^,;]+,\s*|[dD]isplayHelp\s*\(\s*|kHelpTopic\s*=\s*)(\d+))"));
    QSet<int> topics;
    for (const char *folder : {"main_window", "movie_editor", "library_browser", "list_editor", "widgets", "app",
                               "report_generator", "movie_lookup"}) {
        QDirIterator it(QStringLiteral(VN_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto m = use.globalMatch(QString::fromUtf8(f.readAll()));
            while (m.hasNext())
                topics.insert(m.next().captured(1).toInt());
        }
    }
    // And every window's topic of the table.
    const auto table = HelpContextTable();
    for (const HelpContextEntry &e : table)
        topics.insert(e.topic);
    // The main window's F1 and the Help menu, at least, must have been found.
    EXPECT_TRUE(topics.contains(1000));
    EXPECT_TRUE(topics.contains(0));
    for (int topic : std::as_const(topics)) {
        if (topic == 0)
            continue;
        const QString anchor = HelpTopicUrl(QStringLiteral("/x"), topic).fragment();
        EXPECT_TRUE(html.contains(QStringLiteral("<section id=\"%1\">").arg(anchor))) << "no section for topic " << topic;
    }
}

#include "test_window_routines.moc"
