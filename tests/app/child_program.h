// Starting the real program (or this test program) in a child process.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <functional>

namespace qbtest {

// The environment for a program a test starts: this test's own, with HOME, TMPDIR and the
// XDG folders below root (made here), offscreen, and LeakSanitizer given the suppressions
// of the system libraries' leaks, which the application itself does not carry.
inline QProcessEnvironment childEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"home", "tmp", "config", "data", "cache", "runtime"}) {
        QDir().mkpath(root + "/" + folder);
        QFile::setPermissions(root + "/" + folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    env.insert("HOME", root + "/home");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QString lsan = env.value("LSAN_OPTIONS");
    if (!lsan.isEmpty())
        lsan += ':';
    lsan += QStringLiteral("suppressions=" QB_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0");
    env.insert("LSAN_OPTIONS", lsan);
    return env;
}

// The path of the application built with the tests.
inline QString applicationPath() { return QStringLiteral(QB_BINARY_DIR) + "/quillbox"; }

// Polls until done() holds or the child has ended, at most timeoutMs; true when done() held.
inline bool waitUntil(QProcess& child, const std::function<bool()>& done, int timeoutMs = 60000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done())
            return true;
        if (child.state() == QProcess::NotRunning)
            return done();
        QTest::qWait(20);
    }
    return done();
}

}  // namespace qbtest
