/*
 * Converts a name to percent-encoded UTF-8 and back: "a/b" becomes "a%2Fb".
 */
#include "settingskey.h"

#include <QUrl>

QString APP_EncodeKeyPart(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString APP_DecodeKeyPart(const QString& encoded)
{
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}
