#include "platform/Application.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace platform {

namespace {

UrlLauncher &launcher()
{
    static UrlLauncher l;
    return l;
}

// A failure reported later than this is a browser that xdg-open ran in the foreground
// ending badly, long after the page opened: nothing to tell the user then.
constexpr qint64 kReportFailureWithinMs = 15000;

} // namespace

void nameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Vondrel"));
    // Ties the windows to the installed menu entry "vondrel.desktop" and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vondrel"));
}

void SetUrlLauncher(UrlLauncher l)
{
    launcher() = std::move(l);
}

void LaunchWithXdgOpen(const QUrl &url, std::function<void()> failed)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty() || !QCoreApplication::instance()) {
        failed();
        return;
    }
    // Not parented and not deleted while it runs: a browser that xdg-open keeps in the
    // foreground must outlive the program, and deleting the process object would kill it.
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments({url.toString(QUrl::FullyEncoded)});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(p, &QProcess::errorOccurred, QCoreApplication::instance(), [p, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        failed();
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, QCoreApplication::instance(),
                     [p, failed, started](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && started->elapsed() < kReportFailureWithinMs)
                             failed();
                         p->deleteLater();
                     });
    p->start();
}

void OpenUrl(const QUrl &url, std::function<void()> failed)
{
    if (!failed)
        failed = [url] { ReportUnopenedUrl(url); };
    if (launcher())
        launcher()(url, std::move(failed));
    else
        LaunchWithXdgOpen(url, std::move(failed));
}

QString AddressForUser(const QUrl &url)
{
    // A path only when nothing is lost (a section of a page needs the whole address).
    return url.toDisplayString(QUrl::PreferLocalFile);
}

void ReportUnopenedUrl(const QUrl &url)
{
    MessageBox::show(QStringLiteral("No web browser opened this page. To see it, open it in your web browser "
                                    "by hand:\n\n%1")
                         .arg(AddressForUser(url)),
                     QStringLiteral("Vondrel - Open Page"), MsgIcon::Exclamation);
}

} // namespace platform
