#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/WebView.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Addresses go to a launcher that fails, as xdg-open does without a web browser.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUrlLauncher([this](const QUrl &url, std::function<void()> failed) {
            launched << url;
            failed();
        });
    }
    void TearDown() override
    {
        vntest::UseTestUrlLauncher();
    }
    QList<QUrl> launched;
};

} // namespace

TEST_F(OpenUrlTest, AnUnopenedPageIsNamedSoTheUserCanOpenItByHand)
{
    ScriptedAnswerer answers;
    const struct {
        QUrl url;
        const char *shown;
    } cases[] = {
        {QUrl(QStringLiteral("https://shop.example/search?k=Alien")), "https://shop.example/search?k=Alien"},
        {QUrl::fromLocalFile(QStringLiteral("/home/ann/Vondrel/Reports/All Movies.html")),
         "/home/ann/Vondrel/Reports/All Movies.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        answers.clear();
        OpenUrl(c.url);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Open Page"));
        EXPECT_EQ(answers.asked()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(answers.asked()[0].text.endsWith(QLatin1String("\n\n") + QString::fromUtf8(c.shown)))
            << answers.asked()[0].text.toStdString();
    }
    // A caller that says it in its own words is asked instead.
    answers.clear();
    int own = 0;
    OpenUrl(QUrl(QStringLiteral("https://example.org/")), [&own] { ++own; });
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(answers.asked().empty());
}

// "Buy It Now" and the other links of a page shown in the program.
TEST_F(OpenUrlTest, ALinkOfAPageThatDoesNotOpenIsReported)
{
    ScriptedAnswerer answers;
    WebView view;
    emit view.anchorClicked(QUrl(QStringLiteral("https://shop.example/buy?title=Alien")));
    ASSERT_EQ(launched.size(), 1);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("https://shop.example/buy?title=Alien")));
    // Links that are no web pages are never handed on.
    emit view.anchorClicked(QUrl(QStringLiteral("file:///usr/bin/xterm")));
    EXPECT_EQ(launched.size(), 1);
}

// The desktop's own launcher on a machine without xdg-open.
TEST(OpenUrlDesktop, WithoutXdgOpenTheUserIsTold)
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QDir(empty.path()).absolutePath().toLocal8Bit());
    int failed = 0;
    LaunchWithXdgOpen(QUrl(QStringLiteral("https://example.org/")), [&failed] { ++failed; });
    qputenv("PATH", path);
    EXPECT_EQ(failed, 1);
}
