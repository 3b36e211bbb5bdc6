// The pairing store: the pairing number last used with a device, per record name
// (devrecord.h), and at the same time the list of devices connected before.  Used by the
// device selection (bonjour.h), the address dialog (wan.h) and the connection controller.
//
// One settings key "Pairing/" + the encoded record name per device connected before, holding
// 0; the number itself is kept in the credential store under the record name.  A non-zero
// key is a number an earlier version kept there in the clear: it is moved into the
// credential store once and the key set to 0.
//
// A number the credential store refuses (no key ring reachable) is kept in memory until the
// program ends, so that the same run does not ask for it again, and the user is told once in
// the run that it will not be remembered (APP_TellSecretNotKept).  It is never written to the
// settings.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPalette>

class CPairingStore {
public:
    // The number of the device (kept for the run, else stored), 0 when there is none (or the
    // name is no record name).
    static unsigned ReadPairing(const char* recordName);
    // Keeps the number the device accepted (0, no pairing needed, is not kept as a secret)
    // and lists the device among those connected before.
    static void WritePairing(const char* recordName, unsigned pairing);
    // Whether the number passes the pairing check of the record name.
    static bool VerifyPairing(const char* recordName, unsigned pairing);
    // The record names of the devices connected before, each once, in the settings' order.
    static QList<QByteArray> KnownDevices();
};

// The palettes of a pairing field in both dialogs: green for a number that passes, red for
// one that does not (white text on both), made from the field's own.
void PAIRING_FieldPalettes(const QPalette& plain, QPalette* green, QPalette* red);
