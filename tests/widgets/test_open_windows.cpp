#include "widgets/OpenWindows.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

TEST(OpenWindows, IsFormLoadedComparesTheExactName)
{
    QWidget w;
    w.setObjectName(QStringLiteral("frmOptions"));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmOptions")));
    MarkFormLoaded(&w, true);
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmOptions")));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmoptions")));
    MarkFormLoaded(&w, false);
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmOptions")));
}

TEST(OpenWindows, IsFormLoadedForOneWindow)
{
    QWidget w, twin;
    w.setObjectName(QStringLiteral("frmIssues"));
    twin.setObjectName(QStringLiteral("frmIssues"));
    EXPECT_FALSE(IsFormLoaded(&w));
    MarkFormLoaded(&twin, true);  // another window of the same name does not count
    EXPECT_FALSE(IsFormLoaded(&w));
    MarkFormLoaded(&w, true);
    EXPECT_TRUE(IsFormLoaded(&w));
    MarkFormLoaded(&w, false);  // closed, awaiting deletion
    EXPECT_FALSE(IsFormLoaded(&w));
    EXPECT_FALSE(IsFormLoaded(static_cast<const QWidget *>(nullptr)));
}

// A window that closed and waits for deletion under the same name as its successor: a
// lookup by name finds the loaded one; the closed one is still known until it goes.
TEST(OpenWindows, LookupByNamePrefersTheLoadedWindowAndForgetsDestroyedOnes)
{
    auto closing = std::make_unique<QWidget>();
    closing->setObjectName(QStringLiteral("frmSearch"));
    MarkFormLoaded(closing.get(), true);
    MarkFormLoaded(closing.get(), false);
    EXPECT_EQ(LoadedForm(QStringLiteral("frmSearch")), nullptr);
    EXPECT_EQ(KnownForm(QStringLiteral("frmSearch")), closing.get());

    QWidget next;
    next.setObjectName(QStringLiteral("frmSearch"));
    MarkFormLoaded(&next, true);
    EXPECT_EQ(LoadedForm(QStringLiteral("frmSearch")), &next);
    EXPECT_TRUE(LoadedForms().contains(&next));
    EXPECT_FALSE(LoadedForms().contains(closing.get()));

    MarkFormLoaded(&next, false);
    closing.reset();
    EXPECT_EQ(KnownForm(QStringLiteral("frmSearch")), &next);
    // A window renamed after it registered is found under its new name.
    next.setObjectName(QStringLiteral("frmBorrowed"));
    EXPECT_EQ(KnownForm(QStringLiteral("frmSearch")), nullptr);
    EXPECT_EQ(KnownForm(QStringLiteral("frmBorrowed")), &next);
}
