// The telephony command of the main window: the desk-phone settings.
#include "quillbox.h"

void Quillbox::PhoneSettings() {}
