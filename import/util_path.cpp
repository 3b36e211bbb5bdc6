#include "util_path.h"

#include <QDir>
#include <QFileInfo>

#include "globals.h"

QString UTIL_MakeFullPath(const QString& name, const char* extension)
{
    // Only the ends are trimmed: a real folder or file name may hold runs of blanks.
    QString result = name.trimmed();
    if (result.isEmpty())
        return QString();
    const QString ext = QString::fromUtf8(extension ? extension : "");
    if (!result.endsWith(ext, Qt::CaseInsensitive))
        result += ext;
    // '/' is the only folder separator here; a '\' is a character of a file name.
    if (!result.contains(QLatin1Char('/')))
        result = GLB_oPath + QLatin1Char('/') + result;
    return QDir::cleanPath(QFileInfo(result).absoluteFilePath());
}
