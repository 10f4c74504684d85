// The report colour settings: the colour texts, the sliders and what Apply, OK and Cancel
// write and rebuild.
#include "core/Registry.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"
#include "library_browser/frmReportSettings.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>

using namespace vntest;

namespace {

// Red is the lowest byte and stands last in the text: 0x0000FF is pure red. Bits above the lower
// 24 are dropped, so 0x1FF0000 gives FF0000 and -1 gives FFFFFF; the way back returns only those
// 24 bits.
TEST(ColorTextTest, BlueGreenRedInSixDigits)
{
    struct Case {
        qint32 colour;
        const char *text;
    };
    const Case cases[] = {{0xEEEEEE, "EEEEEE"}, {0x0000FF, "0000FF"}, {0x222222, "222222"}, {0, "000000"},
                          {0x7F000A, "7F000A"}, {0x1FF0000, "FF0000"}, {-1, "FFFFFF"}};
    for (const Case &c : cases) {
        EXPECT_EQ(ColorText(c.colour), QString::fromLatin1(c.text)) << c.colour;
        EXPECT_EQ(ColorFromText(QString::fromLatin1(c.text)), c.colour & 0xFFFFFF);
    }
    // Spaces around the digits and lower case are accepted, digits beyond the lower six are cut
    // off, and a text that is no number gives 0, which is black.
    EXPECT_EQ(ColorFromText(QStringLiteral(" 0000ff ")), 0xFF);
    EXPECT_EQ(ColorFromText(QStringLiteral("1FFFFFFF")), 0xFFFFFF);
    EXPECT_EQ(ColorFromText(QStringLiteral("no colour")), 0);
}

// One name serves a row throughout: with "txt" or "opt" before it for the controls, and alone for
// the stored value. The order fixes the positions used below, such as at(2) for CategoryBackColor
// and at(4) for SubItemBackColor.
const char *const kRowNames[] = {"BodyBackColor",     "BodyForeColor",    "CategoryBackColor",
                                 "CategoryForeColor", "SubItemBackColor", "SubItemForeColor"};

// Runs the real window inside a logged-in main window. The helpers read the three places a colour
// can be: the text boxes, the stored values and the style sheets on disk. The tests compare these
// with the values in G().
class ReportSettingsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base class has to set up first, since the steps after it build on its fixture. The
        // captions are loaded before the main window opens, as titles and button texts are
        // compared in English.
        MainWindowTest::SetUp();
        loadEnglishCaptions();
        openMain();
        logIn(kLevelAddMovie);
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. A test that must
    // not go on with a null pointer checks the result itself.
    frmReportSettings *open()
    {
        ShowReportSettings();
        auto *w = qobject_cast<frmReportSettings *>(LoadedForm(QStringLiteral("frmReportSettings")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    template <typename T>
    T *ctl(frmReportSettings *w, const QString &name)
    {
        T *c = w->findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    QStringList boxTexts(frmReportSettings *w)
    {
        QStringList out;
        for (const char *n : kRowNames)
            out << ctl<QLineEdit>(w, QStringLiteral("txt") + QLatin1String(n))->text();
        return out;
    }
    // The default of -7 marks a value that was never written, as none of the colours used here is
    // negative. Numbers come as plain hexadecimal without leading zeros, so 0xFF reads "ff".
    QStringList storedColors()
    {
        QStringList out;
        for (const char *n : kRowNames)
            out << QString::number(GetRegNumber(QLatin1String(n), QStringLiteral("Reports"), -7), 16);
        return out;
    }
    QByteArray sheet(const char *name) const { return readFile(QStringLiteral("Reports/") + QLatin1String(name)); }
    QSlider *slider(frmReportSettings *w, const char *name) { return ctl<QSlider>(w, QLatin1String(name)); }
    QPushButton *button(frmReportSettings *w, const char *name) { return ctl<QPushButton>(w, QLatin1String(name)); }
};

TEST_F(ReportSettingsTest, OpensOnTheStoredColoursWithApplyOff)
{
    win->runCommand(MDIMain::Command::ReportSettings, QStringLiteral("menu"));
    frmReportSettings *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Report Settings"));
    EXPECT_EQ(boxTexts(w), (QStringList{QStringLiteral("EEEEEE"), QStringLiteral("222222"), QStringLiteral("444444"),
                                        QStringLiteral("EEEEEE"), QStringLiteral("AAAAAA"), QStringLiteral("444444")}));
    // 238 is 0xEE: the sliders show the three bytes of the body background, the row chosen at the
    // start.
    EXPECT_EQ(slider(w, "sldRed")->value(), 238);
    EXPECT_EQ(slider(w, "sldGreen")->value(), 238);
    EXPECT_EQ(slider(w, "sldBlue")->value(), 238);
    EXPECT_FALSE(button(w, "cmdApply")->isEnabled());
    EXPECT_TRUE(button(w, "cmdOK")->isDefault());
    EXPECT_TRUE(ctl<QRadioButton>(w, QStringLiteral("optBodyBackColor"))->isChecked());
    // The caption may be broken over two lines, so a line break counts as a space here.
    EXPECT_EQ(button(w, "cmdRecreateXSL")->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), QStringLiteral("Re&build Style Sheets"));
}

// Follows a colour from the sliders into its text box and, on Apply, into G(), the stored values
// and the style sheets. Only the chosen row may change on the way.
TEST_F(ReportSettingsTest, SlidersChangeTheChosenRowAndApplyWritesAndRebuilds)
{
    frmReportSettings *w = open();
    ctl<QRadioButton>(w, QStringLiteral("optCategoryBackColor"))->click();
    EXPECT_EQ(slider(w, "sldRed")->value(), 0x44);
    EXPECT_FALSE(button(w, "cmdApply")->isEnabled());  // moved by the program, not the user
    // Set from outside the window, a slider's new value counts as a change by the user and
    // switches Apply on, unlike the moves the window makes itself when another row is chosen.
    slider(w, "sldRed")->setValue(255);
    slider(w, "sldGreen")->setValue(0);
    slider(w, "sldBlue")->setValue(0);
    EXPECT_EQ(boxTexts(w).at(2), QStringLiteral("0000FF"));
    EXPECT_EQ(boxTexts(w).at(0), QStringLiteral("EEEEEE"));
    EXPECT_TRUE(button(w, "cmdApply")->isEnabled());
    EXPECT_TRUE(button(w, "cmdApply")->isDefault());

    button(w, "cmdApply")->click();
    EXPECT_EQ(G().CategoryBackColor, 0xFF);
    // All six rows are written, not only the changed one.
    EXPECT_EQ(storedColors(), (QStringList{QStringLiteral("eeeeee"), QStringLiteral("222222"), QStringLiteral("ff"),
                                           QStringLiteral("eeeeee"), QStringLiteral("aaaaaa"), QStringLiteral("444444")}));
    // The style sheets take the colour in their own order: red first.
    EXPECT_TRUE(sheet("actors.xsl").contains("background-color: #FF0000")) << sheet("actors.xsl").left(900).constData();
    EXPECT_TRUE(sheet("report.xsl").size() > 0);
    // With nothing left to apply, the button goes off and gives up being the default, which OK
    // does not take back.
    EXPECT_FALSE(button(w, "cmdApply")->isEnabled());
    EXPECT_FALSE(button(w, "cmdApply")->isDefault());
    EXPECT_FALSE(button(w, "cmdOK")->isDefault());
    EXPECT_TRUE(button(w, "cmdRecreateXSL")->isEnabled());
    EXPECT_EQ(G().ProgramStatus, peReady);
}

// Cancel must leave G(), the stored values and the disk alone even after a slider has moved. OK
// writes and rebuilds without any change, and closes the window.
TEST_F(ReportSettingsTest, OkWritesEvenUnchangedColoursAndCancelWritesNothing)
{
    frmReportSettings *w = open();
    slider(w, "sldBlue")->setValue(0);
    button(w, "cmdCancel")->click();
    EXPECT_EQ(G().BodyBackColor, 0xEEEEEE);
    // Still the default for a missing value, so nothing was stored under this name.
    EXPECT_EQ(storedColors().at(0), QString::number(-7, 16));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Reports/actors.xsl"))));

    w = open();
    EXPECT_EQ(boxTexts(w).at(0), QStringLiteral("EEEEEE"));
    button(w, "cmdOK")->click();
    EXPECT_EQ(storedColors(), (QStringList{QStringLiteral("eeeeee"), QStringLiteral("222222"), QStringLiteral("444444"),
                                           QStringLiteral("eeeeee"), QStringLiteral("aaaaaa"), QStringLiteral("444444")}));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Reports/actors.xsl"))));
    EXPECT_FALSE(formOpen(QStringLiteral("frmReportSettings")));
}

TEST_F(ReportSettingsTest, AnotherRowAndAColourBeyondTwentyFourBits)
{
    // The seventh digit lies above the 24 bits of a colour. The box shows 123456, which splits
    // into blue 0x12, green 0x34 and red 0x56.
    G().SubItemBackColor = 0x1123456;
    frmReportSettings *w = open();
    EXPECT_EQ(boxTexts(w).at(4), QStringLiteral("123456"));
    ctl<QRadioButton>(w, QStringLiteral("optSubItemBackColor"))->click();
    EXPECT_EQ(slider(w, "sldRed")->value(), 0x56);
    EXPECT_EQ(slider(w, "sldBlue")->value(), 0x12);
    slider(w, "sldGreen")->setValue(0);
    EXPECT_EQ(boxTexts(w).at(4), QStringLiteral("120056"));
    EXPECT_EQ(boxTexts(w).at(5), QStringLiteral("444444"));
    button(w, "cmdOK")->click();
    // With green at 0 the colour is put together again from the three bytes, so the digit above
    // them is gone from G() and from the stored value.
    EXPECT_EQ(G().SubItemBackColor, 0x120056);
    EXPECT_EQ(GetRegNumber(QStringLiteral("SubItemBackColor"), QStringLiteral("Reports"), 0), 0x120056);
}

// Three sliders and six rows gain nothing from the whole area: the window keeps its own size
// over a maximised window, which stays maximised, and when it is made active again.
TEST_F(ReportSettingsTest, OpensAtItsOwnSizeOverAMaximisedWindow)
{
    frmReportSettings *w = open();
    // Measured while no other child window is maximised, as the size to compare with later.
    const QSize designed = ChildWindowOf(w)->size();
    const int sliderWidth = slider(w, "sldRed")->width();
    button(w, "cmdCancel")->click();

    auto *other = new QWidget;
    other->setObjectName(QStringLiteral("frmOther"));
    ShowChildForm(other);
    QMdiSubWindow *big = ChildWindowOf(other);
    ASSERT_NE(big, nullptr);
    big->showMaximized();
    // Deletes the big window however the test ends, also when an ASSERT leaves early.
    const auto cleanup = qScopeGuard([big] { delete big; });

    w = open();
    // Lets pending layout and resize events finish, so that the sizes compared are the final ones.
    QApplication::processEvents();
    QMdiSubWindow *sub = ChildWindowOf(w);
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->size(), designed);
    EXPECT_EQ(slider(w, "sldRed")->width(), sliderWidth);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(big->isMaximized());
    EXPECT_EQ(win->mdiArea()->activeSubWindow(), sub);

    // Going from a maximised window to another is when QMdiArea would by default maximise the
    // newly active one, so the switch is made there and back.
    win->mdiArea()->setActiveSubWindow(big);
    win->mdiArea()->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->size(), designed);

    // Other windows are placed as before: a window opened now is maximised.
    auto *third = new QWidget;
    third->setObjectName(QStringLiteral("frmThird"));
    // Maximised again so that the third window opens under the same condition as the report
    // settings did.
    big->showMaximized();
    ShowChildForm(third);
    EXPECT_TRUE(ChildWindowOf(third)->isMaximized());
    delete ChildWindowOf(third);
    button(w, "cmdCancel")->click();
}

} // namespace
