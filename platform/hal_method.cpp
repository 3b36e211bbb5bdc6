// Device file access: what kind of connection a handle is.
#include "hal.h"
#include "hal_internal.h"

// Classifies a handle by the method stored in its context; a null handle reads as CON_METHOD_NONE
// and so counts as local.
CON_METHOD HALConnectionMethod(HAL_HANDLE connection)
{
    const volatile HAL_CONTEXT* context = static_cast<const volatile HAL_CONTEXT*>(connection);
    return context ? context->method : CON_METHOD_NONE;
}

bool HALIsLocal(HAL_HANDLE connection)
{
    const CON_METHOD method = HALConnectionMethod(connection);
    return method == CON_METHOD_NONE || method == CON_METHOD_LOCALFS;
}

// Not the opposite of HALIsLocal: for CON_METHOD_ACTIVESYNC and CON_METHOD_CLOUDFS both return
// false.
bool HALIsNetwork(HAL_HANDLE connection)
{
    const CON_METHOD method = HALConnectionMethod(connection);
    return method == CON_METHOD_WLAN || method == CON_METHOD_WAN;
}
