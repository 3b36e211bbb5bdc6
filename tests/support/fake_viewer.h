// A stand-in for the help viewer (Qt Assistant) in a folder of its own: a script that records
// each argument ("arg:<argument>") and each line of its input ("in:<line>") in viewer.log
// beside it, so a test sees how the help launcher started it and what it sent it later.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

#include "test_env.h"

namespace qbtest {

class FakeHelpViewer {
public:
    // body: the script after "#!/bin/sh", with $log naming the log file; the default records
    // the arguments and the input as above.
    explicit FakeHelpViewer(const std::string& body = recordingBody());

    // The script, for CHelp::SetViewer.
    QString path() const;
    // The lines of the log once it holds at least `lines` of them (5 s at most), the event
    // loop running meanwhile.
    QStringList log(int lines) const;

    static std::string recordingBody();

private:
    TempDir m_dir;
};

}  // namespace qbtest
