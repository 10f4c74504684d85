#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageBoxSeam, ScriptedAnswersAndRecordsRequests)
{
    ScriptedAnswerer answers;
    answers.push(MsgAnswer::No);
    answers.setDefault(MsgAnswer::Yes);
    EXPECT_EQ(MessageBox::show(QStringLiteral("Quit?"), QStringLiteral("Vondrel - Quit"), MsgIcon::Question, MsgButtons::YesNo),
              MsgAnswer::No);
    EXPECT_EQ(MessageBox::show(QStringLiteral("Again?")), MsgAnswer::Yes);
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Quit"));
    EXPECT_EQ(answers.asked()[0].icon, MsgIcon::Question);
    // A box given no title shows the product title.
    EXPECT_EQ(answers.asked()[1].title, MessageBox::productTitle());
}

// Qt appends a fixed display name to every title that does not end with it ("Vondrel -
// Quit — Vondrel"). The program's name must leave the display name unset: then it simply
// follows the application name, which this probe shows.
TEST(ApplicationName, LeavesTitlesAsTheyAre)
{
    const QString before = QCoreApplication::applicationName();
    nameApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vondrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Probe"));
    QCoreApplication::setApplicationName(before);
}

// Window managers draw titles bold between the window's icon and its buttons: a box sized
// for its text alone cut "Vondrel - Confirm Command" to "Vondrel - C... Command".
TEST(MessageBoxLook, WideEnoughForItsTitle)
{
    for (const char *title : {"Vondrel - Confirm Command", "Vondrel - Confirm Name", "Vondrel - Logged Incident Report"}) {
        SCOPED_TRACE(title);
        QMessageBox box(QMessageBox::Information, QString::fromLatin1(title), QStringLiteral("Proceed?"),
                        QMessageBox::Yes | QMessageBox::No);
        MessageBox::fitTitle(box);
        box.show();
        EXPECT_GE(box.width(), MessageBox::titleRoom(box.windowTitle()));
        // The text still shows on one line and the box stays a sensible size.
        EXPECT_LT(box.width(), 700);
        box.close();
    }
}
