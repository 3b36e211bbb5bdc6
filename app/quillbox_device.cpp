// The device commands of the main window: connect, disconnect, connection settings,
// synchronisation and the device information.
#include "quillbox.h"

void Quillbox::Connect() {}
void Quillbox::Disconnect() {}
void Quillbox::ConnectionSettings() {}
void Quillbox::Synchronize() {}
void Quillbox::ShowDeviceInfo() {}
void Quillbox::Disconnect(bool) {}
void Quillbox::ConTaskFinished() {}
