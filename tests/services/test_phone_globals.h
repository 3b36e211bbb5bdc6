// The telephony globals of the tests: one call sets every one of them, so that no test
// depends on what an earlier one left behind.
#pragma once
#include <QString>

#include "globals.h"

namespace phonetest {

struct Telephony {
    int device = 1;
    QString address;
    QString user;
    QString password;
    QString prefix;
    QString ownNumber;
    unsigned country = 0;
};

inline void SetTelephony(const Telephony& t)
{
    GLB_nPhoneDevice = t.device;
    GLB_oIPPhoneIPAddress = t.address;
    GLB_oIPPhoneUserName = t.user;
    GLB_oIPPhonePassword = t.password;
    GLB_oDialingPrefix = t.prefix;
    GLB_oOwnPhoneNumber = t.ownNumber;
    GLB_nOwnCountryCode = t.country;
}

}  // namespace phonetest
