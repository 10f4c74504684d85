// Not part of ctest: pictures of the main window holding the list editor on its Studios and
// Genres pages, written into $VN_SHOT_DIR (default /tmp).
#include "tests/list_editor/ListEditorFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>

using namespace listtest;

TEST_F(ListEditorTest, StudiosAndGenresPages)
{
    const QString out = qEnvironmentVariable("VN_SHOT_DIR", QStringLiteral("/tmp"));
    addOwner();
    frmEditListings *f = open();
    ASSERT_NE(f, nullptr);
    win->resize(1100, 700);
    win->show();
    if (QMdiSubWindow *sub = ChildWindowOf(f))
        sub->resize(800, 480);

    f->setDefaultItem(QStringLiteral("Studios"));
    add(f, Studios, QStringLiteral("Aardvark Films"), true);
    select(f, Studios, QStringLiteral("Columbia"));
    category(f, Studios).txt->setText(QStringLiteral("Northern Lights"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(win->grab().save(out + QStringLiteral("/list_editor_studios.png")));

    f->setDefaultItem(QStringLiteral("Genres"));
    edit(f, Genres, QStringLiteral("Drama"));
    descriptionBox(f)->setText(QStringLiteral("Serious stories"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(win->grab().save(out + QStringLiteral("/list_editor_genres.png")));
}
