#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "globals.h"
#include "osal.h"
#include "presenter_qt.h"
#include "quillbox.h"
#include "strres.h"

u8 SpecialParseCommandLine(int argc, char** argv)
{
    u8 options = 0;
    for (int i = 1; i < argc && argv[i] && argv[i][0] == '-'; ++i) {
        switch (argv[i][1]) {
        case 'I':
            options |= OPT_END_EARLY | OPT_APP_FOLDER;
            break;
        case 'L':
            options |= OPT_LANGUAGE;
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
        result.code = uiLanguages.first().left(2);
        result.id = STRRES_GetLanguage(result.code.toUtf8().constData());
    }
    return result;
}

void STARTUP_InstallTranslators(const QString& code, QTranslator& qtTranslator, QTranslator& appTranslator)
{
    qtTranslator.load("qt_" + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(&qtTranslator);
    appTranslator.load("quillbox_" + code, QCoreApplication::applicationDirPath());
    QCoreApplication::installTranslator(&appTranslator);
}

bool STARTUP_MakeFolders(QSettings& settings)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    GLB_oPath = settings.value("DefaultPath", data + "/Quillbox").toString();
    QDir dbFolder(GLB_oPath);
    if (!dbFolder.exists())
        QDir().mkdir(GLB_oPath);  // one level only; a failure shows later, when a file is used

    GLB_oVirtualFolder = data + "/SyncFolder";
    GLB_oSWUpdateStorage = data + "/Updates/";
    GLB_oCloudFolder = data + "/Cloud/";
    GLB_oSWDownloadFolder = home + "/Downloads/";
    bool allMade = true;
    for (const QString& folder : {GLB_oVirtualFolder, GLB_oSWUpdateStorage, GLB_oSWDownloadFolder, GLB_oCloudFolder}) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            allMade = false;
    }
    if (!allMade)
        OSAL_Report(STRRES_Global, 724, nullptr, 0x403);
    return allMade;
}

u32 STARTUP_ReadNumber(QSettings& settings, const QString& key, u32 defaultValue)
{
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
    // The desk-phone password is restored by the telephony settings once they exist.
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

int STARTUP_Run(int argc, char** argv)
{
    QApplication app(argc, argv);

    // The private folder for the engines' temporary files (mode 0700, removed at exit).
    const char* tempDir = OSAL_GetPrivateTempDir();
    GLB_oTempDir = tempDir ? QString::fromUtf8(tempDir) : QDir::tempPath();

    QCoreApplication::setApplicationName(APP_Product.productName);
    QCoreApplication::setOrganizationName(APP_Product.makerName);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    PRESENTER_InstallQt();

    QSettings settings(QSettings::UserScope, APP_Product.makerName, APP_Product.productName);
    const u8 options = SpecialParseCommandLine(argc, argv);

    const STARTUP_LANGUAGE language = STARTUP_ChooseLanguage(GLB_nForcedLanguage, QLocale::system().uiLanguages());
    if (language.id >= 0)
        STRRES_SetLocale(language.id);

    if (options & OPT_APP_FOLDER)
        QDir::setCurrent(QCoreApplication::applicationDirPath());

    QTranslator qtTranslator;
    QTranslator appTranslator;
    STARTUP_InstallTranslators(language.code, qtTranslator, appTranslator);
    if (options & OPT_END_EARLY)
        return 0;

    STARTUP_MakeFolders(settings);
    STARTUP_ReadSettings(settings);
    STARTUP_BuildWelcomeStyle();

    int rc;
    {
        Quillbox window;
        window.setWindowIcon(QIcon(":/Quillbox/Resources/quillbox.png"));
        window.show();
        rc = app.exec();
    }
    return rc;
}
