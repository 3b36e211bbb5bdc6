// Completion of a file name typed into a wizard's line edit.
#pragma once
#include <QString>

// The full path a wizard stores for a typed file name: blanks cut at both ends (blanks inside
// belong to the name), the extension appended unless the name already ends with it in any
// letter case, a name without a folder ('/') placed in the database folder GLB_oPath, and the
// result made absolute ("." and ".." resolved).  Blank input gives an empty path (no file).
QString UTIL_MakeFullPath(const QString& name, const char* extension);
