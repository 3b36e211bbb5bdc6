/*
 * Turns the partner and method buttons into the two global settings. setupUi() links the slots by
 * their names, so the constructor's setChecked() calls take the same path as a click. A partner
 * slot that lists methods passes them to OfferMethods(), which stores the partner, enables those
 * methods and may check a fallback button, whose own slot then stores the method. accept() writes
 * both numbers to QSettings.
 */
#include "consettings.h"

#include <QSettings>

#include "globals.h"
#include "hal.h"

CConSettings::CConSettings(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    IDCDropBox->setEnabled(false);

    if (GLB_nConPartner == CON_PARTNER_NONE) {
        cancelButton->setEnabled(false);
        IDCWinCE->setChecked(true);
    } else if (QRadioButton* partner = PartnerButton(GLB_nConPartner)) {
        partner->setChecked(true);  // its slot may change the method
    }

    // Read after the partner's slot has run, so the method may have just been replaced by that
    // partner's fallback. If it was kept, OfferMethods() did not check its button, and this does.
    if (GLB_nConMethod == CON_METHOD_NONE)
        cancelButton->setEnabled(false);
    else if (QRadioButton* method = MethodButton(GLB_nConMethod))
        method->setChecked(true);
}

QRadioButton* CConSettings::PartnerButton(int partner) const
{
    switch (partner) {
    case CON_PARTNER_WINCE: return IDCWinCE;
    case CON_PARTNER_IPHONE: return IDCiPhone;
    case CON_PARTNER_VIRTUALFOLDER: return IDCVirtualFolder;
    case CON_PARTNER_SYMBIAN: return IDCNokia;
    case CON_PARTNER_ANDROID: return IDCAndroid;
    case CON_PARTNER_WIN7: return IDCWin7;
    case CON_PARTNER_DROPBOX: return IDCDropBox;
    default: return nullptr;
    }
}

QRadioButton* CConSettings::MethodButton(int method) const
{
    switch (method) {
    case CON_METHOD_ACTIVESYNC: return IDCActiveSync;
    case CON_METHOD_WLAN: return IDCWLANSync;
    case CON_METHOD_LOCALFS: return IDCLocalFileSystem;
    case CON_METHOD_WAN: return IDCWANSync;
    case CON_METHOD_CLOUDFS: return IDCCloudFileSystem;
    default: return nullptr;
    }
}

// With the iPhone partner and the current method WAN, WLAN and WAN are enabled and WAN stays; with
// ActiveSync current, the fallback IDCWLANSync is checked and its slot changes GLB_nConMethod. The
// loop relies on MethodButton() having a button for each value in its range, so a method added
// there needs a case too.
void CConSettings::OfferMethods(int partner, std::initializer_list<int> allowed, QRadioButton* fallback)
{
    GLB_nConPartner = partner;
    bool current = false;
    for (int method = CON_METHOD_ACTIVESYNC; method <= int(CON_METHOD_CLOUDFS); ++method) {
        bool on = false;
        for (int ok : allowed)
            on = on || ok == method;
        MethodButton(method)->setEnabled(on);
        current = current || (on && GLB_nConMethod == method);
    }
    if (!current)
        fallback->setChecked(true);
}

void CConSettings::on_IDCWinCE_toggled(bool checked)
{
    // toggled() also arrives with false at the button that loses the check; only the newly checked
    // one may write the settings.
    if (checked)
        OfferMethods(CON_PARTNER_WINCE, {CON_METHOD_ACTIVESYNC}, IDCActiveSync);
}

void CConSettings::on_IDCiPhone_toggled(bool checked)
{
    if (checked)
        OfferMethods(CON_PARTNER_IPHONE, {CON_METHOD_WLAN, CON_METHOD_WAN}, IDCWLANSync);
}

void CConSettings::on_IDCVirtualFolder_toggled(bool checked)
{
    if (checked)
        OfferMethods(CON_PARTNER_VIRTUALFOLDER, {CON_METHOD_LOCALFS}, IDCLocalFileSystem);
}

void CConSettings::on_IDCAndroid_toggled(bool checked)
{
    if (checked)
        OfferMethods(CON_PARTNER_ANDROID, {CON_METHOD_WLAN, CON_METHOD_WAN}, IDCWLANSync);
}

void CConSettings::on_IDCDropBox_toggled(bool) {}
void CConSettings::on_IDCNokia_toggled(bool) {}
void CConSettings::on_IDCWin7_toggled(bool) {}

void CConSettings::on_IDCActiveSync_toggled(bool checked)
{
    if (checked)
        GLB_nConMethod = CON_METHOD_ACTIVESYNC;
}

void CConSettings::on_IDCWLANSync_toggled(bool checked)
{
    if (checked)
        GLB_nConMethod = CON_METHOD_WLAN;
}

void CConSettings::on_IDCWANSync_toggled(bool checked)
{
    if (checked)
        GLB_nConMethod = CON_METHOD_WAN;
}

void CConSettings::on_IDCLocalFileSystem_toggled(bool checked)
{
    if (checked)
        GLB_nConMethod = CON_METHOD_LOCALFS;
}

void CConSettings::on_IDCCloudFileSystem_toggled(bool checked)
{
    if (checked)
        GLB_nConMethod = CON_METHOD_CLOUDFS;
}

void CConSettings::accept()
{
    QSettings settings(APP_Product.makerName, APP_Product.productName);
    // Both are stored as plain numbers, so renumbering the enums would change the meaning of
    // settings already saved.
    settings.setValue("Settings/ConDevice", GLB_nConPartner);
    settings.setValue("Settings/ConMethod", GLB_nConMethod);
    QDialog::accept();
}
