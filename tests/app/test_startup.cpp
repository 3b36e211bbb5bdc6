// Start-up: the command line, the language, the folders and the settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPixmap>
#include <QSettings>
#include <QTranslator>
#include <QCoreApplication>
#include <QStandardPaths>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "globals.h"
#include "startup.h"
#include "strres.h"
#include "test_env.h"

namespace {

u8 parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "quillbox");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    GLB_nForcedLanguage = -1;
    return SpecialParseCommandLine(int(argv.size()), argv.data());
}

QString dataLocation() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

}  // namespace

TEST(Startup, CommandLineOptions)
{
    struct Case {
        std::vector<std::string> args;
        u8 options;
        int language;
    };
    const Case cases[] = {
        {{}, 0, -1},
        {{"-L", "de"}, OPT_LANGUAGE, 39},
        {{"-L"}, OPT_LANGUAGE, -1},
        {{"-Lde", "fr"}, OPT_LANGUAGE, 35},
        {{"-L", "xx"}, OPT_LANGUAGE, -1},
        {{"-L", "-I"}, OPT_LANGUAGE, -1},  // the code is consumed, never read as an option
        {{"-Ixyz"}, OPT_END_EARLY | OPT_APP_FOLDER, -1},
        {{"-I"}, OPT_END_EARLY | OPT_APP_FOLDER, -1},
        {{"file.qbd", "-I"}, 0, -1},
        {{"-X", "-L", "de"}, OPT_LANGUAGE, 39},
        {{"-L", "en", "-I"}, OPT_LANGUAGE | OPT_END_EARLY | OPT_APP_FOLDER, 29},
        {{"-", "-I"}, OPT_END_EARLY | OPT_APP_FOLDER, -1},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name);
        EXPECT_EQ(parse(c.args), c.options);
        EXPECT_EQ(GLB_nForcedLanguage, c.language);
    }
    GLB_nForcedLanguage = -1;
}

TEST(Startup, LanguageChoice)
{
    struct Case {
        int forced;
        QStringList system;
        QString code;
        int id;
    };
    const Case cases[] = {
        {39, {"fr-FR"}, "de", 39},
        {29, {"de-CH"}, "en", 29},
        {-1, {"de-CH", "en-US"}, "de", 39},
        {-1, {"fr-FR"}, "fr", 35},
        {-1, {}, "", -1},
        {-1, {"x"}, "x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.join(",").toStdString());
        STARTUP_LANGUAGE l = STARTUP_ChooseLanguage(c.forced, c.system);
        EXPECT_EQ(l.code, c.code);
        EXPECT_EQ(l.id, c.id);
    }
}

TEST(Startup, GermanTranslatorsAreFoundBesideTheProgram)
{
    QTranslator qt, app;
    STARTUP_InstallTranslators("de", qt, app);
    // The form translations are built next to the executable, not the tests; look there.
    QTranslator forms;
    ASSERT_TRUE(forms.load("quillbox_de", QB_BINARY_DIR));
    EXPECT_EQ(forms.translate("QuillboxClass", "Open..."), QString::fromUtf8("Öffnen..."));
    EXPECT_EQ(forms.translate("QuillboxClass", "Telefony dialing settings..."),
              QString::fromUtf8("Telefon-Wähleinstellungen..."));
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&app);
}

TEST(Startup, FoldersAreMadeAndAnUnmakableOneShowsMessage724Once)
{
    QSettings settings;
    settings.clear();
    ASSERT_TRUE(STARTUP_MakeFolders(settings));
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(GLB_oPath, dataLocation() + "/Quillbox");
    for (const QString& f : {GLB_oPath, GLB_oVirtualFolder, GLB_oSWUpdateStorage, GLB_oCloudFolder, GLB_oSWDownloadFolder})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
    EXPECT_EQ(GLB_oVirtualFolder, dataLocation() + "/SyncFolder");
    EXPECT_EQ(GLB_oSWUpdateStorage, dataLocation() + "/Updates/");
    EXPECT_EQ(GLB_oCloudFolder, dataLocation() + "/Cloud/");
    EXPECT_TRUE(GLB_oSWDownloadFolder.endsWith("/Downloads/"));

    // Two of the four cannot be made (their parent is a plain file): one message.
    QDir(GLB_oSWUpdateStorage).removeRecursively();
    QDir(GLB_oCloudFolder).removeRecursively();
    // Put a file where the update folder would go.
    QFile plain(dataLocation() + "/Updates");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile plain2(dataLocation() + "/Cloud");
    ASSERT_TRUE(plain2.open(QIODevice::WriteOnly));
    plain2.close();
    qbtest::boxes().expect(724);
    EXPECT_FALSE(STARTUP_MakeFolders(settings));
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{724});
    EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x403u);
    QFile::remove(dataLocation() + "/Updates");
    QFile::remove(dataLocation() + "/Cloud");

    // A stored database folder is used as it stands.
    qbtest::TempDir other;
    settings.setValue("DefaultPath", QString::fromStdString(other.file("dbs")));
    ASSERT_TRUE(STARTUP_MakeFolders(settings));
    EXPECT_EQ(GLB_oPath.toStdString(), other.file("dbs"));
    EXPECT_TRUE(QFileInfo(GLB_oPath).isDir());
    settings.clear();
}

TEST(Startup, SettingsDefaultsAndNonNumericValues)
{
    QSettings settings;
    settings.clear();
    STARTUP_ReadSettings(settings);
    EXPECT_EQ(GLB_nDeviceID, 0u);
    EXPECT_EQ(GLB_nOwnCountryCode, 0u);
    EXPECT_EQ(GLB_nConPartner, 0);
    EXPECT_EQ(GLB_nConMethod, 0);
    EXPECT_EQ(GLB_nPhoneDevice, 1);
    EXPECT_TRUE(GLB_oEmailSyncAddress.isEmpty());
    EXPECT_TRUE(GLB_oLDAPLogin.isEmpty());

    settings.setValue("Settings/DeviceID", "3735928559");
    settings.setValue("Settings/OwnCountryCode", "49");
    settings.setValue("Settings/ConDevice", "two");
    settings.setValue("Settings/ConMethod", 3);
    settings.setValue("Settings/PhoneDevice", "");
    settings.setValue("Settings/EmailSyncAddress", "a@b.c");
    settings.setValue("Settings/LDAPLoginProfiles", QByteArray("\x01\x02", 2));
    settings.setValue("Settings/IPPhoneAddress", "127.0.0.1:8080");
    STARTUP_ReadSettings(settings);
    EXPECT_EQ(GLB_nDeviceID, 3735928559u);
    EXPECT_EQ(GLB_nOwnCountryCode, 49u);
    EXPECT_EQ(GLB_nConPartner, 0);  // not a number
    EXPECT_EQ(GLB_nConMethod, 3);
    EXPECT_EQ(GLB_nPhoneDevice, 0);  // stored but empty: not a number
    EXPECT_EQ(GLB_oEmailSyncAddress, "a@b.c");
    EXPECT_EQ(GLB_oLDAPLogin, QByteArray("\x01\x02", 2));
    EXPECT_EQ(GLB_oIPPhoneIPAddress, "127.0.0.1:8080");
    settings.clear();
    STARTUP_ReadSettings(settings);
}

TEST(Startup, WelcomeStyleSheet)
{
    STARTUP_BuildWelcomeStyle();
    const std::string style = GLB_iBackImageR;
    EXPECT_EQ(style, "background-image: url(:/Quillbox/Resources/background_blur.png);background-repeat:no-repeat;"
                     "background-position:center center;");
    EXPECT_EQ(style.size(), 126u);
    EXPECT_FALSE(QPixmap(":/Quillbox/Resources/background_blur.png").isNull());
}

TEST(Startup, EndEarlyOptionExitsBeforeAnyFolderOrWindow)
{
    const QString exe = QStringLiteral(QB_BINARY_DIR) + "/quillbox";
    ASSERT_TRUE(QFileInfo(exe).isExecutable());
    qbtest::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.file("data")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QStringList& args : {QStringList{"-I"}, QStringList{"-L", "de", "-Ixyz"}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QDir(QString::fromStdString(home.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}
