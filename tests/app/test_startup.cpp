// Start-up: the command line, the language, the folders and the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "child_program.h"
#include "globals.h"
#include "help.h"
#include "startup.h"
#include "strres.h"
#include "test_env.h"

namespace {

// Puts the program name in front, so that the caller's arguments start at argv[1] as in a real
// start. The pointers in argv point into args, which is this function's own copy and lives until
// the parser returns. No null pointer closes argv, so the count is the only end mark the parser
// gets.
u8 parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "quillbox");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    // The parser sets this global as a side effect. Resetting it here makes every case show what
    // its own arguments did and nothing left from the case before.
    GLB_nForcedLanguage = -1;
    return SpecialParseCommandLine(int(argv.size()), argv.data());
}

// Asks QStandardPaths anew on each call instead of keeping the answer, since a test below changes
// XDG_DATA_HOME while the program runs.
QString dataLocation() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

}  // namespace

TEST(Startup, CommandLineOptions)
{
    // language is the value expected in GLB_nForcedLanguage after the parse; -1 means that no
    // known language was given, which can happen although OPT_LANGUAGE is set.
    struct Case {
        std::vector<std::string> args;
        u8 options;
        int language;
    };
    // -L takes its code from the next argument and ignores letters attached to it: "-Lde" "fr"
    // gives 35, the id of fr. Unknown options and a lone "-" are passed over, but the first
    // argument without a dash ends the scan, so the -I behind file.qbd has no effect. Letters
    // after -I do not matter.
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
    // Leaves no forced language behind for tests that run later in the same process.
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
    // A forced id wins over the system's list: 39 with fr-FR gives de. With -1 the first system
    // entry decides, cut to its language part, so de-CH before en-US gives de and 39. An empty
    // list gives an empty code, and an entry without a known language keeps its code but gets the
    // id -1.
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

TEST(Startup, FoldersAreMadeAndAnUnmakableOneShowsMessage724Once)
{
    QSettings settings;
    // A DefaultPath left in the settings would replace the default database folder that is checked
    // below.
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
    // Both the update and the cloud folder fail in this call, yet the list must hold a single 724.
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{724});
    EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x403u);
    // The plain files have to go before the next call, which is expected to make every folder
    // again and return true.
    QFile::remove(dataLocation() + "/Updates");
    QFile::remove(dataLocation() + "/Cloud");

    // A stored database folder is used as it stands.
    qbtest::TempDir other;
    // The folder does not exist yet, so this also checks that a stored path is created, and that
    // no "/Quillbox" is added to it as it is to the default location.
    settings.setValue("DefaultPath", QString::fromStdString(other.file("dbs")));
    ASSERT_TRUE(STARTUP_MakeFolders(settings));
    EXPECT_EQ(GLB_oPath.toStdString(), other.file("dbs"));
    EXPECT_TRUE(QFileInfo(GLB_oPath).isDir());
    // Drops DefaultPath, so that later tests using the same settings start from the default folder
    // again.
    settings.clear();
}

TEST(Startup, SettingsDefaultsAndNonNumericValues)
{
    QSettings settings;
    settings.clear();
    // With no key stored, each value takes its default. GLB_nPhoneDevice is the one number here
    // whose default is 1 and not 0, which matters for the empty value stored below.
    STARTUP_ReadSettings(settings);
    EXPECT_EQ(GLB_nDeviceID, 0u);
    EXPECT_EQ(GLB_nOwnCountryCode, 0u);
    EXPECT_EQ(GLB_nConPartner, 0);
    EXPECT_EQ(GLB_nConMethod, 0);
    EXPECT_EQ(GLB_nPhoneDevice, 1);
    EXPECT_TRUE(GLB_oEmailSyncAddress.isEmpty());
    EXPECT_TRUE(GLB_oLDAPLogin.isEmpty());

    // 3735928559 is above 2147483647, the largest signed 32-bit number, so it only survives if it
    // is read as unsigned. Numbers are stored both as text and as an int to show that either form
    // is read.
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
    // The default of 1 is for a missing key only. A key that is present but holds no number gives
    // 0, as "two" does for ConDevice above.
    EXPECT_EQ(GLB_nPhoneDevice, 0);  // stored but empty: not a number
    EXPECT_EQ(GLB_oEmailSyncAddress, "a@b.c");
    EXPECT_EQ(GLB_oLDAPLogin, QByteArray("\x01\x02", 2));
    EXPECT_EQ(GLB_oIPPhoneIPAddress, "127.0.0.1:8080");
    settings.clear();
    // Reads the emptied settings once more, so that the globals do not carry the values above into
    // later tests.
    STARTUP_ReadSettings(settings);
}

TEST(Startup, WelcomeStyleSheet)
{
    STARTUP_BuildWelcomeStyle();
    const std::string style = GLB_iBackImageR;
    EXPECT_EQ(style, "background-image: url(:/Quillbox/Resources/background_blur.png);background-repeat:no-repeat;"
                     "background-position:center center;");
    // The three declarations are 64, 28 and 34 characters long, 126 together, with nothing between
    // or after them.
    EXPECT_EQ(style.size(), 126u);
    // The style sheet merely names the picture, and a wrong resource path would pass the text
    // comparison. Loading it proves that the resource is built in and readable.
    EXPECT_FALSE(QPixmap(":/Quillbox/Resources/background_blur.png").isNull());
}

TEST(Startup, TheDatabaseFolderIsMadeWithItsParents)
{
    // A new account has no data folder yet.
    qbtest::TempDir fresh;
    // Between here and the restore at the end the checks are all EXPECT: a failing ASSERT would
    // leave the function at once, and later tests would work with the data folder below fresh.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(fresh.file("local/share")));
    QSettings settings;
    settings.clear();
    // Neither local nor local/share exists below fresh, so making the last folder alone would
    // fail.
    EXPECT_TRUE(STARTUP_MakeFolders(settings));
    EXPECT_EQ(GLB_oPath.toStdString(), fresh.file("local/share/Quillbox"));
    EXPECT_TRUE(QFileInfo(GLB_oPath).isDir());

    // A stored folder whose parents have gone.
    settings.setValue("DefaultPath", QString::fromStdString(fresh.file("moved/away/dbs")));
    EXPECT_TRUE(STARTUP_MakeFolders(settings));
    EXPECT_EQ(GLB_oPath.toStdString(), fresh.file("moved/away/dbs"));
    EXPECT_TRUE(QFileInfo(GLB_oPath).isDir());
    settings.clear();
    // If the variable was unset before, this sets it to an empty value, which the XDG rules treat
    // the same as unset.
    qputenv("XDG_DATA_HOME", savedData);
}

TEST(Startup, EveryWindowShowsTheApplicationIcon)
{
    // Clears any icon set earlier in this process, so that the one found below must come from
    // STARTUP_NameApplication.
    QApplication::setWindowIcon(QIcon());
    STARTUP_NameApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), "Quillbox");
    EXPECT_EQ(QCoreApplication::organizationName(), "Brindlework");
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(24, 24)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    // QImage's comparison also looks at the pixel format, so both sides are converted to the same
    // one first. Equality at 256 by 256 shows that the icon carries this picture unscaled.
    const QImage drawn = QImage(":/Quillbox/Resources/quillbox.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(icon.pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);

    // Windows set no icon of their own: the main window, the dialogs and wizards show it.
    QMainWindow window;
    QDialog dialog(&window);
    // QWidget::windowIcon falls back to the application's icon when a widget has none, which is
    // what makes one call at start-up enough for all windows.
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog)}) {
        EXPECT_FALSE(w->windowIcon().isNull());
        EXPECT_EQ(w->windowIcon().pixmap(256, 256).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
    }
}

TEST(Startup, EndEarlyOptionExitsBeforeAnyFolderOrWindow)
{
    const QString exe = qbtest::applicationPath();
    ASSERT_TRUE(QFileInfo(exe).isExecutable());
    // The second list shows that -I still ends the run when a language option with its code comes
    // before it and letters are attached to it.
    for (const QStringList& args : {QStringList{"-I"}, QStringList{"-L", "de", "-Ixyz"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        qbtest::TempDir root;
        const QString rootPath = QString::fromStdString(root.path());
        QProcess p;
        p.setProcessEnvironment(qbtest::childEnvironment(rootPath));
        p.start(exe, args);
        // Also false when the program could not be started, so the exit status and code below are
        // those of a real run.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Neither the application's folders nor a temporary folder.
        for (const char* folder : {"home", "data", "config", "tmp"})
            EXPECT_TRUE(QDir(rootPath + "/" + folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty())
                << folder;
    }
}

// ---------------------------------------------------------------------------------------
// The installed layout: the build installed into a temporary prefix, and a copy of this test
// program beside the installed executable, so that what start-up and the help launcher look
// up in the program's own folder is looked up as in the installed program.  The copy runs
// the InstalledChild tests below, which run only there.

class InstalledLayout : public ::testing::Test {
protected:
    // Runs once for the whole suite, because installing the build is slow and the tests can share
    // the result. A problem is noted in s_problem rather than reported here, and SetUp then fails
    // each test with that text.
    static void SetUpTestSuite()
    {
        s_prefix = new qbtest::TempDir;
        const QString prefix = QString::fromStdString(s_prefix->path());
        const QString cmake = QStandardPaths::findExecutable("cmake");
        if (cmake.isEmpty()) {
            s_problem = "cmake not found";
            return;
        }
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {"--install", QB_BINARY_DIR, "--prefix", prefix});
        if (!install.waitForFinished(120000) || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
            s_problem = "cmake --install failed: " + install.readAll();
            return;
        }
        s_program = prefix + "/bin/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // QFile::copy keeps the permissions, so the copy can be executed, and it refuses to
        // overwrite, so an installed file of the same name would be reported as a problem.
        if (!QFile::copy(QCoreApplication::applicationFilePath(), s_program))
            s_problem = "cannot copy the test program into the installed layout";
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_problem.isEmpty()) << s_problem.toStdString(); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, as it dereferences s_prefix without
    // a check.
    static QString prefix() { return QString::fromStdString(s_prefix->path()); }

    // Runs one InstalledChild test in the copy; its output, or a failure.
    static ::testing::AssertionResult runChild(const char* test, const QProcessEnvironment& env)
    {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(prefix());  // nothing to find there by chance
        child.start(s_program, {QString("--gtest_filter=InstalledChild.DISABLED_%1").arg(test),
                                "--gtest_also_run_disabled_tests"});
        // On a timeout the return destroys child, and QProcess kills a process that is still
        // running when it is destroyed.
        if (!child.waitForFinished(120000))
            return ::testing::AssertionFailure() << test << " did not end";
        const QByteArray output = child.readAll();
        // The exit code alone is not enough: gtest also ends with 0 when the filter matches no
        // test or the test was skipped. The OK line proves that the named test ran and passed.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            !output.contains(QByteArray("[       OK ] InstalledChild.DISABLED_") + test))
            return ::testing::AssertionFailure() << output.toStdString();
        return ::testing::AssertionSuccess();
    }

private:
    // Static because gtest makes a new fixture object for each test, while the installed prefix
    // has to outlive them all.
    static qbtest::TempDir* s_prefix;
    static QString s_problem;
    static QString s_program;
};

qbtest::TempDir* InstalledLayout::s_prefix = nullptr;
QString InstalledLayout::s_problem;
QString InstalledLayout::s_program;

TEST_F(InstalledLayout, GermanTranslatorsAreInstalledFromTheProgramFolder)
{
    EXPECT_TRUE(runChild("Translators", QProcessEnvironment::systemEnvironment()));
}

TEST_F(InstalledLayout, HelpStartsTheViewerOnTheInstalledCollection)
{
    for (const char* lang : {"en", "de"})
        if (!QFileInfo(QString(QB_BINARY_DIR) + "/quillbox_300_" + lang + ".qhc").isFile())
            GTEST_SKIP() << "the help collections were not built (no qhelpgenerator)";
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        GTEST_SKIP() << "sqlite3 (which the stand-in viewer reads the collection with) is not installed";

    // A stand-in for Qt Assistant beside the installed program, where the help launcher looks
    // first: it checks its command line, that the collection exists, that the collection
    // registers the documentation set of the page's namespace, that every file registered for
    // it exists (a relative path is relative to the collection), and that the page is in it.
    const QString viewer = prefix() + "/bin/assistant";
    qbtest::writeFile(viewer.toStdString(), R"sh(#!/bin/sh
report=$QB_VIEWER_REPORT
fail() { echo "FAIL $*" >> "$report"; exit 1; }
[ $# -eq 5 ] && [ "$1" = -collectionFile ] && [ "$3" = -enableRemoteControl ] && [ "$4" = -showUrl ]   || fail "arguments: $*"
collection=$2
url=$5
[ -f "$collection" ] || fail "no collection $collection"
folder=$(dirname "$collection")
namespace=${url#qthelp://}
namespace=${namespace%%/*}
page=${url#qthelp://$namespace/doc/}
sets=$(sqlite3 "$collection" "select FilePath from NamespaceTable where Name = '$namespace'")   || fail "unreadable collection $collection"
[ -n "$sets" ] || fail "$collection registers no documentation set for $namespace"
echo "$sets" | while IFS= read -r set; do
  case $set in /*) file=$set ;; *) file=$folder/$set ;; esac
  [ -f "$file" ] || fail "$collection registers $set: $file is missing"
  found=$(sqlite3 "$file" "select count(*) from FileNameTable where Name = '$page'") || fail "unreadable $file"
  [ "$found" -ge 1 ] || fail "no page $page in $file"
done || exit 1
echo "OK $collection $page" >> "$report"
)sh");
    // The launcher starts the script as a program, so it needs the execute permission.
    chmod(viewer.toLocal8Bit().constData(), 0755);

    const QString report = prefix() + "/viewer.report";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable passes from the test program's copy to the viewer it starts, which inherits its
    // environment.
    env.insert("QB_VIEWER_REPORT", report);
    EXPECT_TRUE(runChild("Help", env));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the viewer was never started";
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Both sides of the comparison below are canonical, so a symbolic link or a ".." in either
    // path makes no difference.
    const QString share = QDir(prefix() + "/share/quillbox").canonicalPath();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString lang = i == 0 ? "en" : "de";
        const QStringList words = lines[i].split(' ');
        // Exactly three words also means that the prefix path must hold no spaces, since the line
        // is split at them.
        ASSERT_EQ(words.size(), 3) << lines[i].toStdString();
        EXPECT_EQ(words[0], "OK") << lines[i].toStdString();
        EXPECT_EQ(QFileInfo(words[1]).canonicalFilePath(), share + "/quillbox_300_" + lang + ".qhc");
        EXPECT_EQ(words[2], lang + "/index.html");
    }
}

// Run only by InstalledLayout, in the copy beside the installed program.
TEST(InstalledChild, DISABLED_Translators)
{
    {
        // The inner block matters: a QTranslator removes itself from the application when
        // destroyed, so no German text is left when French is tried below.
        QTranslator qt, app;
        STARTUP_InstallTranslators("de", qt, app);
        EXPECT_FALSE(qt.isEmpty());
        EXPECT_FALSE(app.isEmpty());
        EXPECT_EQ(QCoreApplication::translate("QuillboxClass", "&Open..."), QString::fromUtf8("Ö&ffnen..."));
        EXPECT_EQ(QCoreApplication::translate("QuillboxClass", "Telefony &dialing settings..."),
                  QString::fromUtf8("&Telefon-Wähleinstellungen..."));
        // This text belongs to Qt itself, so it shows that the qt translator works, while the two
        // above come from the program's own translation.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    }
    // No form translation in that language: both are installed and translate nothing of ours.
    QTranslator qt, app;
    STARTUP_InstallTranslators("fr", qt, app);
    EXPECT_TRUE(app.isEmpty());
    // translate returns the source text when no installed translator knows it.
    EXPECT_EQ(QCoreApplication::translate("QuillboxClass", "&Open..."), "&Open...");
}

TEST(InstalledChild, DISABLED_Help)
{
    for (int language : {29, 39}) {
        STRRES_SetLocale(language);
        // STRRES_Language follows the locale set just before, giving en/index.html and then
        // de/index.html, the pages that the parent test looks for in the report.
        GLB_oHelp.Help((std::string(STRRES_Language) + "/index.html").c_str());
        ASSERT_TRUE(GLB_oHelp.IsRunning());
        // Waits at most 4800 times 25 ms, which is 120 s, and stops as soon as the viewer has
        // ended. qWait keeps handling events meanwhile, which a plain sleep would not.
        for (int i = 0; i < 4800 && GLB_oHelp.IsRunning(); ++i)
            QTest::qWait(25);
        EXPECT_FALSE(GLB_oHelp.IsRunning());
    }
    STRRES_SetLocale(29);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}
