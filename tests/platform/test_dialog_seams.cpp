#include "platform/FileChooser.h"
#include "platform/ModalDialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

using namespace platform;

namespace {

// A dialog whose OK button accepts, as the program's dialogs do.
struct OkDialog : QDialog {
    OkDialog()
    {
        setObjectName(QStringLiteral("dlgTest"));
        setWindowTitle(QStringLiteral("Vondrel - Test"));
        ok = new QPushButton(QStringLiteral("OK"), this);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(this, &QDialog::finished, this, [this](int r) { finished << r; });
    }
    QPushButton *ok;
    QList<int> finished;
};

} // namespace

TEST(ModalDialogSeam, AnswersWorkTheShownDialogAndCloseIt)
{
    ScriptedDialogs dialogs;
    // The answerer clicks OK: the dialog's own accept decides the result.
    dialogs.push([](QDialog &d) {
        EXPECT_TRUE(d.isVisible());
        d.findChild<QPushButton *>()->click();
        return int(QDialog::Rejected);
    });
    // The answerer only names a result: the still open dialog is closed with it.
    dialogs.push([](QDialog &) { return int(QDialog::Accepted); });
    for (int expected : {int(QDialog::Accepted), int(QDialog::Accepted), int(QDialog::Rejected)}) {
        OkDialog d;
        EXPECT_EQ(ModalDialog::exec(d), expected);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.finished, QList<int>{expected});  // closed once, through done()
    }
    // An empty queue closes the dialog as its title bar does.
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].name, QStringLiteral("dlgTest"));
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Vondrel - Test"));
}

TEST(FileChooserSeam, ScriptedAnswersAndRecordsRequests)
{
    ScriptedFileChooser files;
    files.push(QStringLiteral("/tmp/a;b/Vondrel.mdb"));
    EXPECT_EQ(FileChooser::openFile(nullptr, QStringLiteral("Select datafile to open..."), QStringLiteral("/home/x/"),
                                    QStringLiteral("Datafiles (*.mdb)")),
              QStringLiteral("/tmp/a;b/Vondrel.mdb"));
    // Nothing queued: the user cancelled.
    EXPECT_EQ(FileChooser::openFile(nullptr, QStringLiteral("Again"), QString(), QString()), QString());
    ASSERT_EQ(files.asked().size(), 2u);
    EXPECT_EQ(files.asked()[0].caption, QStringLiteral("Select datafile to open..."));
    EXPECT_EQ(files.asked()[0].folder, QStringLiteral("/home/x/"));
    EXPECT_EQ(files.asked()[0].filter, QStringLiteral("Datafiles (*.mdb)"));
}
