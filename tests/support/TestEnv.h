#pragma once
// Every test case runs in its own application folder with its own settings file.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vntest {

// Addresses go to the URL handlers the tests install (QDesktopServices::setUrlHandler), never
// through xdg-open to a browser of the machine; without a handler the offscreen platform
// opens nothing, which the caller hears about. Installed for every test program and again
// after every case.
void UseTestUrlLauncher();

class Env : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The case's application folder (also $VONDREL_HOME).
    QString home() const;
    QString path(const QString &relative) const;
    // Writes a file (CRLF kept as given) below the application folder, creating folders.
    void writeFile(const QString &relative, const QByteArray &data) const;
    QByteArray readFile(const QString &relative) const;
    // Catalogue connections opened from now on wait this long for another's lock, not the
    // program's five seconds; for cases that run into a held lock on purpose. Reset after
    // the case.
    static void shortBusyWait(int milliseconds = 100);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace vntest
