/*
 * Defines the storage behind the extern declarations of globals.h, with the values that hold until
 * other code assigns them.
 */
#include "globals.h"

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header gives this one external linkage.
const APP_PRODUCTINFO APP_Product = {
    {33307, 0, 10, 5},
    {3, 1, 1, 0},
    "Quillbox",
    "Brindlework",
    "Keep your records with you, on every desk and device.",
};

QString GLB_oTempDir;
QString GLB_oPath;
QString GLB_oVirtualFolder;
QString GLB_oSWUpdateStorage;
QString GLB_oCloudFolder;
QString GLB_oSWDownloadFolder;
QString GLB_oEmailSyncAddress;
u32 GLB_nDeviceID = 0;
QByteArray GLB_oLDAPLogin;
QString GLB_oIPPhoneIPAddress;
QString GLB_oIPPhoneUserName;
QString GLB_oIPPhonePassword;
QString GLB_oDialingPrefix;
QString GLB_oOwnPhoneNumber;
u32 GLB_nOwnCountryCode = 0;
int GLB_nConPartner = 0;
int GLB_nConMethod = 0;
int GLB_nPhoneDevice = 1;
int GLB_nForcedLanguage = -1;
const QString GLB_pClipBoardMIME = QStringLiteral("BW_QUILLBOX_RECORD");
CEngine* GLB_pEngine = nullptr;
char GLB_iBackImageR[256] = {0};
