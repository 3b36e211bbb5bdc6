// The names the device file access shares with its back ends (the sync protocol client of
// nc.h and the virtual folder of vc.h): how a device is reached, what kind it is, the
// connection handle and the callbacks.  The back ends include this, never the dispatcher
// hal.h above them.
#pragma once
#include "qbtypes.h"

// How the device is reached.
typedef u32 CON_METHOD;
enum : u32 {
    CON_METHOD_NONE = 0,
    CON_METHOD_ACTIVESYNC = 1,
    CON_METHOD_WLAN = 2,
    CON_METHOD_LOCALFS = 3,  // the virtual folder
    CON_METHOD_WAN = 4,      // WLAN in corporate networks (device entered by address)
    CON_METHOD_CLOUDFS = 5,
};

// The kind of device.
typedef u32 CON_PARTNER;
enum : u32 {
    CON_PARTNER_NONE = 0,
    CON_PARTNER_WINCE = 1,
    CON_PARTNER_IPHONE = 2,
    CON_PARTNER_VIRTUALFOLDER = 3,
    CON_PARTNER_SYMBIAN = 4,
    CON_PARTNER_ANDROID = 5,
    CON_PARTNER_WIN7 = 6,
    CON_PARTNER_DROPBOX = 7,
};

// Connect and disconnect callbacks get the argument registered with them.
typedef void (*HAL_CALLBACK)(long long argument);

// A connection handle as handed out by HALInitMobile (null = the local file system).  It is
// opaque: what a caller may know of it, hal.h tells (HALConnectionMethod and the like).
typedef void volatile* HAL_HANDLE;
