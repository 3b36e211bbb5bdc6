// The connection behind a HAL_HANDLE: known to the dispatch of the device file access only
// (not part of its interface; callers ask hal.h).
#pragma once
#include "hal_types.h"

struct NC_CONTEXT;
class VC_CONTEXT;

// One device connection.
struct HAL_CONTEXT {
    HAL_CALLBACK connect;     // stored here only for ActiveSync (no backend here)
    HAL_CALLBACK disconnect;  // stored here only for ActiveSync
    u32 method;               // CON_METHOD
    u32 partner;              // CON_PARTNER
    s64 argument;             // the value both callbacks get
    NC_CONTEXT* nc;           // network methods
    VC_CONTEXT* vc;           // virtual folder and cloud file system
    u8 closing;               // set while HALUninitMobile runs (a callback may re-enter it)
};
