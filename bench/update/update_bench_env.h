// What the update benchmarks share: private folders, so that the settings the update dialog
// writes never reach the user's own, and the application set up for the dialog.
#pragma once
#include <QApplication>
#include <QString>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "globals.h"
#include "httpstub.h"

namespace updbench {

// A fresh root "<name>.XXXXXX" with HOME, the XDG folders and the update and download folders
// below it, set in the environment (offscreen unless a platform is chosen); empty when it
// cannot be made.  Called before the QApplication is made.
inline std::string PrivateFolders(const char* name)
{
    return bench::MakePrivateHome(name, {"updates", "downloads"});
}

// After the QApplication: its names, every box a failure, the update and download folders.
inline void SetUpApplication(const std::string& root)
{
    QCoreApplication::setOrganizationName(APP_Product.makerName);
    QCoreApplication::setApplicationName(APP_Product.productName);
    OSAL_SetPresenter(&bench::SilentPresenter);
    GLB_oSWUpdateStorage = QString::fromStdString(root + "/updates/");
    GLB_oSWDownloadFolder = QString::fromStdString(root + "/downloads/");
}

// What both update benchmarks stand on: the private folders, the application set up for the
// update dialog and the loopback server in a thread of its own.  ok() is false (said on
// stderr) when one of them cannot be had; root is removed with the benchmark's files.
struct Stand {
    Stand(const char* name, char** argv) : root(PrivateFolders(name)), app(argc, argv)
    {
        SetUpApplication(root);
        if (!server.listening()) std::fprintf(stderr, "the loopback server cannot listen\n");
    }
    bool ok() const { return !root.empty() && server.listening(); }

    int argc = 1;
    std::string root;
    QApplication app;
    qbtest::HttpStubThread server;
};

}  // namespace updbench
