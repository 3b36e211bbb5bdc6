// Settings keys built from outside names (a device record name, a profile name): the name is
// percent-encoded, so a '/' or '\' in it never splits the key into groups.
#pragma once
#include <QString>

QString APP_EncodeKeyPart(const QString& name);
QString APP_DecodeKeyPart(const QString& encoded);
