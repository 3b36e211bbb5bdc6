/*
 * Writes a shell script into a temporary folder as a runnable program, and polls the log the
 * script appends to beside itself until enough lines have come.
 */
#include "fake_viewer.h"

#include <sys/stat.h>

#include <QFile>
#include <QTest>

namespace qbtest {

std::string FakeHelpViewer::recordingBody()
{
    return "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\" >> \"$log\"; done\n"
           "while IFS= read -r line; do printf 'in:%s\\n' \"$line\" >> \"$log\"; done\n";
}

FakeHelpViewer::FakeHelpViewer(const std::string& body)
{
    const std::string script = m_dir.file("assistant");
    writeFile(script, "#!/bin/sh\nlog=\"$(dirname \"$0\")/viewer.log\"\n" + body);
    chmod(script.c_str(), 0755);
}

QString FakeHelpViewer::path() const { return QString::fromStdString(m_dir.file("assistant")); }

QStringList FakeHelpViewer::log(int lines) const
{
    QStringList out;
    // 200 rounds of 25 ms make the 5 s. Each round reads the whole file anew, and on timeout the
    // lines found so far come back, possibly fewer than asked.
    for (int i = 0; i < 200; ++i) {
        QFile f(QString::fromStdString(m_dir.file("viewer.log")));
        if (f.open(QIODevice::ReadOnly)) {
            out = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            if (out.size() >= lines)
                break;
        }
        QTest::qWait(25);
    }
    return out;
}

}  // namespace qbtest
