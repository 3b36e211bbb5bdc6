/*
 * Takes the process from its arguments to the event loop and back to an exit code. STARTUP_Run
 * fixes the order, because later steps use what earlier ones leave in the GLB_ globals: the forced
 * language is read before the language is chosen, and the temporary folder is set before the
 * window exists. Quit signals travel through a static pipe: the handler writes a byte, and a
 * notifier in the event loop reads it and ends the loop. Clean-up rests on destructors, so the
 * order of the locals in STARTUP_Run matters.
 */
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTranslator>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "globals.h"
#include "osal.h"
#include "phonesettings.h"
#include "presenter_qt.h"
#include "quillbox.h"
#include "strres.h"
#include "strres_ids.h"

u8 SpecialParseCommandLine(int argc, char** argv)
{
    u8 options = 0;
    // Only the character after the dash counts, and the first argument without a dash ends the
    // scan. For "-L de -I" the case 'L' also consumes "de", so the loop goes on at "-I".
    for (int i = 1; i < argc && argv[i] && argv[i][0] == '-'; ++i) {
        switch (argv[i][1]) {
        case 'I':
            options |= OPT_END_EARLY | OPT_APP_FOLDER;
            break;
        case 'L':
            options |= OPT_LANGUAGE;
            // As the last argument, "-L" still sets OPT_LANGUAGE but leaves GLB_nForcedLanguage as
            // it was.
            if (i + 1 < argc && argv[i + 1]) {
                ++i;
                GLB_nForcedLanguage = STRRES_GetLanguage(argv[i]);
            }
            break;
        default:
            break;
        }
    }
    return options;
}

STARTUP_LANGUAGE STARTUP_ChooseLanguage(int forcedLanguage, const QStringList& uiLanguages)
{
    STARTUP_LANGUAGE result{QString(), -1};
    if (forcedLanguage >= 0) {
        const char* code = STRRES_GetReadableLanguage(forcedLanguage);
        result.code = QString::fromUtf8(code ? code : "");
        result.id = forcedLanguage;
        return result;
    }
    if (!uiLanguages.isEmpty()) {
        // "de-DE" becomes "de". The code is kept whatever the table lookup gives, so translation
        // files can be tried for a language without a row there.
        result.code = uiLanguages.first().left(2);
        result.id = STRRES_GetLanguage(result.code.toUtf8().constData());
    }
    return result;
}

// Qt does not take ownership of installed translators, so the caller must keep both alive while
// texts are translated. Qt asks the one installed last first, so the application's texts win over
// Qt's own.
void STARTUP_InstallTranslators(const QString& code, QTranslator& qtTranslator, QTranslator& appTranslator)
{
    qtTranslator.load("qt_" + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(&qtTranslator);
    appTranslator.load("quillbox_" + code, QCoreApplication::applicationDirPath());
    QCoreApplication::installTranslator(&appTranslator);
}

void STARTUP_NameApplication()
{
    QCoreApplication::setApplicationName(APP_Product.productName);
    QCoreApplication::setOrganizationName(APP_Product.makerName);
    QIcon icon;
    icon.addFile(":/Quillbox/Resources/quillbox_24x24.png");
    icon.addFile(":/Quillbox/Resources/quillbox.png");
    QApplication::setWindowIcon(icon);
}

bool STARTUP_MakeFolders(QSettings& settings)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    GLB_oPath = settings.value("DefaultPath", data + "/Quillbox").toString();
    // With its parents: a new account may have no data folder yet.  A failure shows later,
    // when a file is used there.
    if (!QDir(GLB_oPath).exists())
        QDir().mkpath(GLB_oPath);

    GLB_oVirtualFolder = data + "/SyncFolder";
    GLB_oSWUpdateStorage = data + "/Updates/";
    GLB_oCloudFolder = data + "/Cloud/";
    GLB_oSWDownloadFolder = home + "/Downloads/";
    bool allMade = true;
    // A failure does not stop the loop: the remaining folders are still made, and one message
    // covers them all.
    for (const QString& folder : {GLB_oVirtualFolder, GLB_oSWUpdateStorage, GLB_oSWDownloadFolder, GLB_oCloudFolder}) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            allMade = false;
    }
    if (!allMade)
        OSAL_Report(STRRES_Global, MSGID_SOME_ALL_NECESSARY_PATHS, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
    return allMade;
}

u32 STARTUP_ReadNumber(QSettings& settings, const QString& key, u32 defaultValue)
{
    // For a default of 1, a missing key gives 1, a stored "12" gives 12, and "abc" or "-5" gives 0
    // because toUInt rejects them.
    if (!settings.contains(key))
        return defaultValue;
    bool ok = false;
    u32 value = settings.value(key).toUInt(&ok);
    return ok ? value : 0;
}

void STARTUP_ReadSettings(QSettings& settings)
{
    GLB_oEmailSyncAddress = settings.value("Settings/EmailSyncAddress", QString()).toString();
    GLB_nDeviceID = STARTUP_ReadNumber(settings, "Settings/DeviceID", 0);
    GLB_oLDAPLogin = settings.value("Settings/LDAPLoginProfiles", QByteArray()).toByteArray();
    GLB_oIPPhoneIPAddress = settings.value("Settings/IPPhoneAddress", QString()).toString();
    GLB_oIPPhoneUserName = settings.value("Settings/IPPhoneUserName", QString()).toString();
    GLB_oDialingPrefix = settings.value("Settings/DialingPrefix", QString()).toString();
    GLB_oOwnPhoneNumber = settings.value("Settings/OwnPhoneNumber", QString()).toString();
    GLB_nOwnCountryCode = STARTUP_ReadNumber(settings, "Settings/OwnCountryCode", 0);
    CPhoneSettings::decrypt();
    GLB_nConPartner = int(STARTUP_ReadNumber(settings, "Settings/ConDevice", 0));
    GLB_nConMethod = int(STARTUP_ReadNumber(settings, "Settings/ConMethod", 0));
    GLB_nPhoneDevice = int(STARTUP_ReadNumber(settings, "Settings/PhoneDevice", 1));
}

void STARTUP_BuildWelcomeStyle()
{
    snprintf(GLB_iBackImageR, sizeof GLB_iBackImageR,
             "background-image: url(:/Quillbox/Resources/background_blur%s%s.png);background-repeat:no-repeat;"
             "background-position:center center;",
             "", "");
}

// ---------------------------------------------------------------------------------------
// The private temporary folder

CPrivateTempDir::CPrivateTempDir(const QString& root)
    : m_oPath(QFile::decodeName(QByteArray::fromStdString(OSAL_MakeRunTempDir(QFile::encodeName(root).toStdString()))))
{
}

CPrivateTempDir::~CPrivateTempDir()
{
    // The path is empty when no folder was made, and then there is nothing to remove.
    if (!m_oPath.isEmpty())
        OSAL_RemoveTree(QFile::encodeName(m_oPath).toStdString());
}

pid_t STARTUP_TempDirOwner(const QString& name)
{
    return pid_t(OSAL_OwnerInName(QFile::encodeName(name).constData(), OSAL_RUN_TEMPDIR_PREFIX, 6, ""));
}

int STARTUP_RemoveStaleTempDirs(const QString& root)
{
    const QByteArray rootName = QFile::encodeName(root);
    DIR* dir = opendir(rootName.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        const pid_t owner = STARTUP_TempDirOwner(QFile::decodeName(entry->d_name));
        // Owner 0 must not get as far as kill, where pid 0 means the caller's whole process group
        // instead of one process.
        if (owner == 0 || owner == getpid())
            continue;
        const std::string path = rootName.toStdString() + "/" + entry->d_name;
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link with a matching name is not a
        // directory here and is passed over.
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        // Alive (or someone else's process): its folder stays.
        if (kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        OSAL_RemoveTree(path);
        // Looks again after the removal, so that a folder which could not be removed is not
        // counted.
        if (lstat(path.c_str(), &st) != 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

// ---------------------------------------------------------------------------------------
// Ending on SIGTERM, SIGINT and SIGHUP

static const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Static because a signal handler gets no object pointer; for the same reason only one
// CQuitOnSignals may live at a time. -1 marks a closed end.
static int s_signalPipe[2] = {-1, -1};
// Runs parallel to kQuitSignals: entry i is true while this code's handler is installed for signal
// i. A signal added there needs an entry here.
static bool s_signalCaught[3] = {false, false, false};

// Runs inside the signal: only an async-signal-safe write into the pipe, which the event
// loop reads.
static void startup_OnQuitSignal(int signo)
{
    // The handler may interrupt code that is about to test errno, so the value is put back after
    // write.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // The pipe does not block: when it is full the byte is dropped, and the bytes already waiting
    // still wake the notifier.
    ssize_t written = write(s_signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

static void startup_RestoreQuitSignals()
{
    for (size_t i = 0; i < sizeof kQuitSignals / sizeof kQuitSignals[0]; ++i) {
        // Touches only the signals caught here, so one that was ignored at the start stays
        // ignored.
        if (s_signalCaught[i])
            signal(kQuitSignals[i], SIG_DFL);
        s_signalCaught[i] = false;
    }
}

CQuitOnSignals::CQuitOnSignals()
{
    // O_NONBLOCK keeps both the handler and the reader from hanging, and O_CLOEXEC closes the pipe
    // in programs started with exec.
    if (pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_signalPipe[0] = s_signalPipe[1] = -1;
        return;  // the signals keep their default action
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(s_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char signo = 0;
        if (read(s_signalPipe[0], &signo, 1) != 1)
            return;
        // Comes before the windows are told, so that a second signal can end the process even if
        // storing a record hangs. The notifier goes off as well, and further bytes in the pipe are
        // not acted on.
        startup_RestoreQuitSignals();
        m_pNotifier->setEnabled(false);
        m_nSignal = signo;
        // The windows learn first, so that what they still hold (a record the editor saved)
        // is stored while the loops unwind.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (Quillbox* window = qobject_cast<Quillbox*>(widget))
                window->EndSession();
        // SIGTERM, which is 15, gives the exit code 143, and SIGINT, which is 2, gives 130.
        QCoreApplication::exit(128 + signo);
    });
    for (size_t i = 0; i < sizeof kQuitSignals / sizeof kQuitSignals[0]; ++i) {
        struct sigaction previous;
        // With a null new action, sigaction only reports the current one, so an ignored signal is
        // found without being changed.
        if (sigaction(kQuitSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = startup_OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets interrupted system calls that support it resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        s_signalCaught[i] = sigaction(kQuitSignals[i], &action, nullptr) == 0;
    }
}

CQuitOnSignals::~CQuitOnSignals()
{
    // The handlers go first, since a signal arriving after the close would write into a closed or
    // reused descriptor. The notifier goes before the descriptor it watches.
    startup_RestoreQuitSignals();
    m_pNotifier.reset();
    for (int& fd : s_signalPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// ---------------------------------------------------------------------------------------

int STARTUP_Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared after the application because its notifier needs the event dispatcher, and so
    // destroyed before it.
    CQuitOnSignals quitOnSignals;

    STARTUP_NameApplication();
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    PRESENTER_InstallQt();

    QSettings settings(QSettings::UserScope, APP_Product.makerName, APP_Product.productName);
    // QApplication has already taken the options it knows out of argc and argv, so they are not
    // seen here.
    const u8 options = SpecialParseCommandLine(argc, argv);

    const STARTUP_LANGUAGE language = STARTUP_ChooseLanguage(GLB_nForcedLanguage, QLocale::system().uiLanguages());
    // A negative id leaves the locale of the string table unchanged.
    if (language.id >= 0)
        STRRES_SetLocale(language.id);

    if (options & OPT_APP_FOLDER)
        QDir::setCurrent(QCoreApplication::applicationDirPath());

    QTranslator qtTranslator;
    QTranslator appTranslator;
    STARTUP_InstallTranslators(language.code, qtTranslator, appTranslator);
    if (options & OPT_END_EARLY)
        return 0;

    // The private folder for the engines' temporary files, and away with those of runs that
    // were killed outright.
    const QString tempRoot = QDir::tempPath();
    STARTUP_RemoveStaleTempDirs(tempRoot);
    CPrivateTempDir tempDir(tempRoot);
    // Without a private folder the run goes on in the shared temporary folder.
    GLB_oTempDir = tempDir.path().isEmpty() ? tempRoot : tempDir.path();

    STARTUP_MakeFolders(settings);
    STARTUP_ReadSettings(settings);
    STARTUP_BuildWelcomeStyle();

    int rc;
    {
        // The block destroys the window while the temporary folder, the translators and the
        // application still exist.
        Quillbox window;
        window.show();
        // A signal taken in a message box before the loop ran has ended that box's loop only.
        rc = quitOnSignals.Received() ? 128 + quitOnSignals.Received() : app.exec();
    }
    return rc;
}
