/*
 * Puts a shell script first on PATH and reads back the argument vectors it was started with. The
 * script fills a ".part" file and renames it when complete; callFiles() lists only finished files,
 * calls() polls that list and splits the contents at NULs, and takeCall() deletes them so that
 * counting starts anew. The folder is the only link between script and object.
 */
#include "recording_program.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qbtest {

namespace {

const char kCallPrefix[] = "call.";

// "a\0b\0" -> {"a", "b"}.
std::vector<std::string> SplitAtNuls(const std::string& bytes)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            args.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    // Bytes after the last NUL are dropped, while two NULs in a row give an empty argument.
    return args;
}

}  // namespace

RecordingProgram::RecordingProgram(const std::string& name)
{
    // $$ is the process id of the shell, so calls running at the same time write to different
    // files.
    writeFile(m_dir.file(name), "#!/bin/sh\n"
                                "out='" + m_dir.file(kCallPrefix) + "'$$\n"
                                "for a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$out.part\"\n"
                                "mv \"$out.part\" \"$out\"\n");
    chmod(m_dir.file(name).c_str(), 0700);
    const char* path = getenv("PATH");
    m_oldPath = path ? path : "";
    setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
}

RecordingProgram::~RecordingProgram() { setenv("PATH", m_oldPath.c_str(), 1); }

std::vector<std::string> RecordingProgram::callFiles() const
{
    std::vector<std::string> names;
    if (DIR* d = opendir(m_dir.path().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            const bool part = n.size() >= 5 && n.compare(n.size() - 5, 5, ".part") == 0;
            if (n.compare(0, sizeof kCallPrefix - 1, kCallPrefix) == 0 && !part)
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir() promises no order. The sort is by text, so "call.1000" comes before "call.999".
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::vector<std::string>> RecordingProgram::calls(int count)
{
    std::vector<std::string> files;
    // After the last poll the list goes on even if it is shorter than count.
    for (int i = 0; i < 1000; ++i) {
        files = callFiles();
        if (static_cast<int>(files.size()) >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::vector<std::string>> out;
    for (const std::string& f : files)
        out.push_back(SplitAtNuls(readFile(m_dir.file(f))));
    return out;
}

std::vector<std::string> RecordingProgram::takeCall()
{
    const std::vector<std::vector<std::string>> all = calls(1);
    for (const std::string& f : callFiles())
        unlink(m_dir.file(f).c_str());
    return all.empty() ? std::vector<std::string>() : all.back();
}

bool RecordingProgram::called() const { return !callFiles().empty(); }

}  // namespace qbtest
