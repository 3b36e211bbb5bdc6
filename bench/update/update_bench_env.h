// What the update benchmarks share: private folders, so that the settings the update dialog
// writes never reach the user's own, and the application set up for the dialog.
#pragma once
#include <QApplication>
#include <QString>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "globals.h"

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

}  // namespace updbench
