// The product record and the application-wide globals filled at start-up.
#pragma once
#include <QByteArray>
#include <QString>

#include "qbtypes.h"

// Only a pointer to it is declared below, so the full type is not needed here.
class CEngine;

// The text members are bare pointers that own nothing: they must point to text that outlives the
// record, as the string literals in globals.cpp do.
struct APP_PRODUCTINFO {
    u16 productId[4];
    u16 version[4];
    const char* productName;
    const char* makerName;
    const char* notice;
};

extern const APP_PRODUCTINFO APP_Product;

// The order in which objects of different source files are constructed is not fixed, so static
// initialisers elsewhere must not read these.
extern QString GLB_oTempDir;
extern QString GLB_oPath;
extern QString GLB_oVirtualFolder;
extern QString GLB_oSWUpdateStorage;
extern QString GLB_oCloudFolder;
extern QString GLB_oSWDownloadFolder;
extern QString GLB_oEmailSyncAddress;
extern u32 GLB_nDeviceID;
extern QByteArray GLB_oLDAPLogin;
extern QString GLB_oIPPhoneIPAddress;
extern QString GLB_oIPPhoneUserName;
extern QString GLB_oIPPhonePassword;
extern QString GLB_oDialingPrefix;
extern QString GLB_oOwnPhoneNumber;
extern u32 GLB_nOwnCountryCode;
extern int GLB_nConPartner;
extern int GLB_nConMethod;
extern int GLB_nPhoneDevice;
extern int GLB_nForcedLanguage;
extern const QString GLB_pClipBoardMIME;
extern CEngine* GLB_pEngine;
extern char GLB_iBackImageR[256];
