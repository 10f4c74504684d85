#pragma once
// Every test case runs in its own application folder with its own settings file.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace vntest {

// Addresses go to the URL handlers the tests install (QDesktopServices::setUrlHandler), never
// through xdg-open to a browser of the machine; without a handler the offscreen platform
// opens nothing, which the caller hears about. Installed for every test program and again
// after every case.
void UseTestUrlLauncher();

// Files that take long to make (a catalogue by the builder costs hundreds of disk syncs) are
// made once per build of a test program and copied into each case's folder. `make` runs the
// first time a template is asked for by `name`, in a folder below the temporary folder kept
// for the program's later runs and cases, with $VONDREL_HOME and the application folder
// pointed there; it returns false when it failed (nothing is kept then). Every file it leaves is copied into `folder`. False, with nothing
// copied, when making failed or when `folder` already holds a file (which could change what
// making does): the caller then makes them itself, as before.
bool CopyTemplate(const QString &name, const std::function<bool()> &make, const QString &folder);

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
