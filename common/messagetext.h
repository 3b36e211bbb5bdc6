// Texts of the active message table as QStrings, and the window layers' own notices.
#pragma once
#include <QString>

#include "qbtypes.h"

QString APP_Message(u32 id);

// Boxes whose texts come from the translations rather than the message tables.  They go
// through the message presenter like every other box (an information box with OK), under
// ids of their own beyond the tables' range, so that a test's recorder can tell them apart.
// Each area keeps its ids in one hundred of its own: 9000 the CSV wizards, 9100 the
// directory import, 9200 secrets, 9300.. the engine's (ENG_NOTICE_* of engine/failure.h,
// whose texts enginecall.cpp hands in), 9400 the device, 9500 the main window, 9600 the
// update check and telephony.
enum : u32 {
    APP_NOTICE_CSV_OPEN_QUOTE = 9004,      // a quote of the CSV file runs to its end: the text is kept
    APP_NOTICE_CSV_QUOTE_TOO_LONG = 9005,  // a quote of the CSV file runs past the line limit
    APP_NOTICE_SECRET_NOT_KEPT = 9201,  // the key ring refused a secret: kept for this run only
    APP_NOTICE_PHONE_ADDRESS = 9601,    // the telephony settings' phone address can never dial
};
void APP_Notice(u32 id, const QString& text);

// Says, once in a run, that a secret (a pairing number, a logon profile's password, the desk
// phone's password) could not be handed to the desktop's key ring and is kept only until the
// program ends.  Later calls in the same run show nothing.
void APP_TellSecretNotKept();
