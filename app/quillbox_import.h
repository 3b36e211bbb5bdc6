// The import and export commands of the main window.
#pragma once

// Whether the open database at openPath has the file name (without folder) name, compared
// without regard to case: an import that wrote such a database has replaced it, or made a
// namesake the user would confuse with it.  false for a null or empty name.
bool SameDatabaseName(const char* openPath, const char* name);
