// The steps of start-up, each callable on its own (main runs them in order).
#pragma once
#include <QString>
#include <QStringList>

#include "qbtypes.h"

class QSettings;
class QTranslator;

enum : u8 {
    OPT_END_EARLY = 1,      // "-I": stop after the translations are installed
    OPT_LANGUAGE = 2,       // "-L" was given
    OPT_APP_FOLDER = 4,     // "-I": make the application's folder current
};

// Reads the options (from the second argument on, while they begin with '-'); sets
// GLB_nForcedLanguage for "-L code".
u8 SpecialParseCommandLine(int argc, char** argv);

struct STARTUP_LANGUAGE {
    QString code;  // two letters, or empty
    int id;        // row of the language table, or -1
};
// The language of the run: the forced one, else the first user-interface language of the
// system locale (its first two characters).
STARTUP_LANGUAGE STARTUP_ChooseLanguage(int forcedLanguage, const QStringList& uiLanguages);

// Loads and installs "qt_<code>" from Qt's translations folder and "quillbox_<code>" from the
// application's folder (installed even when no file was found).
void STARTUP_InstallTranslators(const QString& code, QTranslator& qtTranslator, QTranslator& appTranslator);

// The database folder (one level) and the four application folders; message 724 once
// when any of the four cannot be made.  Returns false in that case.
bool STARTUP_MakeFolders(QSettings& settings);

// Reads the settings keys into the application globals.
void STARTUP_ReadSettings(QSettings& settings);

// A settings value as an unsigned number: missing gives the default, not a number gives 0.
u32 STARTUP_ReadNumber(QSettings& settings, const QString& key, u32 defaultValue);

// Fills GLB_iBackImageR with the welcome style sheet.
void STARTUP_BuildWelcomeStyle();

// The whole start-up and the event loop; the process's exit code.
int STARTUP_Run(int argc, char** argv);
