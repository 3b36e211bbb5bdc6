// The steps of start-up, each callable on its own (main runs them in order).
#pragma once
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

#include "qbtypes.h"

class QSettings;
class QSocketNotifier;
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

// The application and organisation names of the product record, and the compiled-in
// application icon, which every window of the run shows.
void STARTUP_NameApplication();

// The database folder and the four application folders, each with its missing parents;
// message MSGID_SOME_ALL_NECESSARY_PATHS once when any of the four cannot be made.  Returns false in that case.
bool STARTUP_MakeFolders(QSettings& settings);

// Reads the settings keys into the application globals.
void STARTUP_ReadSettings(QSettings& settings);

// A settings value as an unsigned number: missing gives the default, not a number gives 0.
u32 STARTUP_ReadNumber(QSettings& settings, const QString& key, u32 defaultValue);

// Fills GLB_iBackImageR with the welcome style sheet.
void STARTUP_BuildWelcomeStyle();

// The private temporary folder of a run: "quillbox-<pid>-XXXXXX" (mkdtemp, mode 0700) inside
// the system's temporary folder, removed with its contents when the object goes.  The pid
// in the name tells a folder left behind by a run that was killed outright.
class CPrivateTempDir {
public:
    explicit CPrivateTempDir(const QString& root);
    ~CPrivateTempDir();
    CPrivateTempDir(const CPrivateTempDir&) = delete;
    CPrivateTempDir& operator=(const CPrivateTempDir&) = delete;
    // Empty when the folder could not be made.
    const QString& path() const { return m_oPath; }

private:
    QString m_oPath;
};

// The pid in the name of a private temporary folder, or 0 when the name is not one.
pid_t STARTUP_TempDirOwner(const QString& name);
// Removes the private temporary folders in root that belong to this user and whose process
// is gone (symbolic links are removed, never followed); returns how many were removed.
int STARTUP_RemoveStaleTempDirs(const QString& root);

// While it lives, SIGTERM, SIGINT and SIGHUP end the event loop with the exit code 128 + the
// signal, so that the run ends as after Exit (the window and the temporary folder are
// removed); the main windows are told first (Quillbox::EndSession), so that a record the
// editor saved is stored.  A second such signal ends the process at once.  A signal that was ignored when
// the program started (nohup) stays ignored.
class CQuitOnSignals {
public:
    CQuitOnSignals();
    ~CQuitOnSignals();
    CQuitOnSignals(const CQuitOnSignals&) = delete;
    CQuitOnSignals& operator=(const CQuitOnSignals&) = delete;
    // The signal that ended the run, 0 while none came.
    int Received() const { return m_nSignal; }

private:
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    int m_nSignal = 0;
};

// The whole start-up and the event loop; the process's exit code.
int STARTUP_Run(int argc, char** argv);
