// The telephony command of the main window: the desk-phone settings.
#include "phonesettings.h"
#include "quillbox.h"

void Quillbox::PhoneSettings()
{
    CPhoneSettings* settings = new CPhoneSettings(this);
    settings->exec();
    delete settings;
}
