#include "widgets/AdvProgressBar.h"
#include "widgets/frmProgressVN.h"
#include "platform/Twips.h"
#include "tests/widgets/FakeMainWindow.h"
#include "tests/support/TestEnv.h"

#include <QCloseEvent>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

namespace {

const QColor kFore(255, 0, 0);
const QColor kBack(255, 255, 255);

// A 200 x 20 bar with known colours; 200 pixels over a scale of 100 are 0.5 per column.
class BarTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        QPalette p = bar.palette();
        p.setColor(bar.foregroundRole(), kFore);
        p.setColor(bar.backgroundRole(), kBack);
        bar.setPalette(p);
        bar.resize(200, 20);
        bar.setMin(0);
        bar.setMax(100);
    }
    QImage picture() { return bar.grab().toImage(); }
    // The colour of a pixel column (checked to be the same from top to bottom).
    QColor column(const QImage &img, int x)
    {
        const QColor top = img.pixelColor(x, 0);
        EXPECT_EQ(top, img.pixelColor(x, img.height() - 1)) << x;
        return top;
    }
    AdvProgressBar bar;
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST_F(BarTest, HalfValueFillsTheLeftHalf)
{
    bar.setValue(50);
    QImage img = picture();
    EXPECT_EQ(column(img, 0), kFore);
    EXPECT_EQ(column(img, 99), kFore);
    EXPECT_EQ(column(img, 101), kBack);
    EXPECT_EQ(column(img, 199), kBack);

    // Every value is drawn from scratch: nothing of a longer bar remains.
    bar.setValue(20);
    img = picture();
    EXPECT_EQ(column(img, 39), kFore);
    EXPECT_EQ(column(img, 41), kBack);
    EXPECT_EQ(column(img, 99), kBack);

    // The minimum draws one line at the left edge; below it nothing.
    bar.setValue(0);
    img = picture();
    EXPECT_EQ(column(img, 0), kFore);
    EXPECT_EQ(column(img, 1), kBack);
    bar.setValue(-5);
    EXPECT_EQ(column(picture(), 0), kBack);

    bar.setValue(100);
    EXPECT_EQ(column(picture(), 199), kFore);
    bar.setValue(1000);  // beyond the maximum: full, never outside the control
    EXPECT_EQ(column(picture(), 199), kFore);
}

TEST_F(BarTest, TheScaleRunsFromMinToMax)
{
    bar.setMin(10);
    bar.setMax(100);
    bar.setValue(100);
    EXPECT_EQ(column(picture(), 199), kFore);
    bar.setValue(55);  // half way between 10 and 100
    const QImage img = picture();
    EXPECT_EQ(column(img, 98), kFore);
    EXPECT_EQ(column(img, 102), kBack);
    // Max equal to Min: a scale of one.
    bar.setMax(10);
    bar.setValue(10.5f);
    EXPECT_EQ(column(picture(), 99), kFore);
    EXPECT_EQ(column(picture(), 101), kBack);
}

TEST_F(BarTest, GradientDeepensTowardsTheValue)
{
    bar.setGradient(true);
    EXPECT_EQ(bar.gradientLevelAt(0), 1);
    EXPECT_EQ(bar.gradientLevelAt(1.45), 2);
    EXPECT_EQ(bar.gradientLevelAt(1.5), 3);
    EXPECT_EQ(bar.gradientLevelAt(2.5), 4);  // 2.5 is an even number plus a half: no step
    EXPECT_EQ(bar.gradientLevelAt(100), 151);
    EXPECT_EQ(bar.gradientLevelAt(-1), 0);

    bar.setValue(100);
    QImage img = picture();
    EXPECT_EQ(column(img, 0), QColor(0, 0, 1));
    EXPECT_EQ(column(img, 3), QColor(0, 0, bar.gradientLevelAt(1.95)));
    EXPECT_EQ(column(img, 199), QColor(0, 0, 150));
    for (int x = 1; x < 200; ++x)
        EXPECT_GE(column(img, x).blue(), column(img, x - 1).blue()) << x;

    bar.setValue(0);
    img = picture();
    EXPECT_EQ(column(img, 0), QColor(0, 0, 1));
    EXPECT_EQ(column(img, 1), kBack);

    // A long scale stays cheap and saturates at 255.
    bar.setMax(1e9f);
    bar.setValue(1e9f);
    img = picture();
    EXPECT_EQ(column(img, 199), QColor(0, 0, 255));
}

TEST_F(BarTest, ValueChangesArePaintedTogether)
{
    bar.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    bar.installEventFilter(&counter);
    for (int v = 0; v <= 100; ++v)
        bar.setValue(float(v));
    EXPECT_EQ(counter.paints, 0);  // nothing painted while the loop runs
    QCoreApplication::processEvents();
    EXPECT_LE(counter.paints, 1);
    bar.removeEventFilter(&counter);
}

TEST_F(BarTest, LiesOverAStatusBarPanelAndReportsClicks)
{
    FakeMainWindow mw;
    mw.show();
    QCoreApplication::processEvents();
    AdvProgressBar *pb = new AdvProgressBar;
    pb->setMyParent(mw.statusBar());
    EXPECT_EQ(pb->MyParent(), mw.statusBar());
    pb->setStatusBarPanelIndex(1);
    EXPECT_EQ(pb->StatusBarPanelIndex(), 1);
    EXPECT_EQ(pb->geometry(), mw.panels[0]->geometry());
    pb->setStatusBarPanelIndex(2);
    EXPECT_EQ(pb->geometry(), mw.panels[1]->geometry());

    // It follows the panel when the window changes size.
    mw.resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(pb->geometry(), mw.panels[1]->geometry());

    pb->show();
    QSignalSpy clicks(pb, &AdvProgressBar::Click);
    QTest::mouseClick(pb, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    pb->setPercent(42);
    EXPECT_EQ(pb->Percent(), 42);
}

TEST_F(BarTest, ProgressWindowMembers)
{
    FakeMainWindow mw;
    frmProgressVN w;
    w.setTitle(QStringLiteral("Uploading"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Uploading"));
    w.setProgress1Min(5);
    w.setProgress1Max(500);
    w.setProgress1Value(250);
    EXPECT_EQ(w.Progress1Min(), 5);
    EXPECT_EQ(w.Progress1Max(), 500);
    EXPECT_EQ(w.Progress1Value(), 250);
    w.setProgress2Max(0);
    EXPECT_EQ(w.Progress2Max(), 1);
    w.setProgress2Max(10);
    w.setProgress2Value(7);
    w.setProgress2Value(11);  // above the maximum: ignored
    EXPECT_EQ(w.Progress2Value(), 7);
    w.setProgress2Min(2);
    EXPECT_EQ(w.Progress2Min(), 2);

    w.show();
    EXPECT_TRUE(mw.property("ProgressShowing").toBool());
    EXPECT_TRUE(w.tmr.isActive());
    EXPECT_EQ(w.tmr.interval(), 500);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

    // The close box is refused; the window only leaves the topmost band.
    QCloseEvent box;
    QSpontaneKeyEvent::setSpontaneous(&box);
    static_cast<QObject &>(w).event(&box);
    EXPECT_FALSE(box.isAccepted());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(mw.property("ProgressShowing").toBool());

    w.unload();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(mw.property("ProgressShowing").toBool());
    EXPECT_FALSE(w.tmr.isActive());
}

TEST_F(BarTest, ProgressWindowLaysOutTwoBars)
{
    frmProgressVN w;
    w.resize(platform::twipsToPixels(4800), platform::twipsToPixels(1500));
    w.show();
    auto px = [](double t) { return platform::twipsToPixels(t); };
    // Bars 75 twips from the edges, each half of the height less the margins.
    EXPECT_EQ(w.pb1->geometry(), QRect(px(75), px(75), px(4650), px(600)));
    EXPECT_EQ(w.pb2->geometry(), QRect(px(75), px(750), px(4650), px(600)));
    w.unload();
}
