// The end of a run: the private temporary folder goes when the desktop or the terminal ends
// the program with a signal, the folders of runs that were killed outright go at the next
// start, and a record the editor saved is stored when a signal ends the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "child_program.h"
#include "detail.h"
#include "globals.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "refformat.h"
#include "startup.h"
#include "support_window.h"
#include "test_env.h"

namespace {

// The private temporary folders of runs in tmp.
QStringList runFolders(const QString& tmp)
{
    return QDir(tmp).entryList({"quillbox-*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A pid whose process has ended (and been reaped).
pid_t deadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// The real program, started with private folders below root and SIGTERM, SIGINT and SIGHUP
// at their default action (a shell gives background jobs SIGINT ignored), or SIGHUP ignored
// as under nohup; waits until it made its private temporary folder, whose path is returned
// (empty when it never appeared).
QString startProgram(QProcess& p, const QString& root, bool hangUpIgnored = false)
{
    p.setProcessEnvironment(qbtest::childEnvironment(root));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child takes its signal actions from this process.
    const int actions[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction saved[3];
    for (int i = 0; i < 3; ++i) {
        struct sigaction action = {};
        action.sa_handler = actions[i] == SIGHUP && hangUpIgnored ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(actions[i], &action, &saved[i]);
    }
    p.start(qbtest::applicationPath(), QStringList());
    const bool started = p.waitForStarted(60000);
    for (int i = 0; i < 3; ++i)
        sigaction(actions[i], &saved[i], nullptr);
    if (!started)
        return QString();
    const QString prefix = QString("quillbox-%1-").arg(p.processId());
    QString folder;
    qbtest::waitUntil(p, [&] {
        for (const QString& name : runFolders(root + "/tmp"))
            if (name.startsWith(prefix))
                folder = root + "/tmp/" + name;
        return !folder.isEmpty();
    });
    return folder;
}

void makeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

}  // namespace

TEST(Shutdown, SignalsEndTheRunAndRemoveItsTemporaryFolder)
{
    struct Case {
        std::vector<int> sent;
        bool hangUpIgnored;
        int exitCode;
    };
    const Case cases[] = {
        {{SIGTERM}, false, 128 + SIGTERM},
        {{SIGINT}, false, 128 + SIGINT},
        {{SIGHUP}, false, 128 + SIGHUP},
        // Started under nohup: the hang-up stays ignored, the SIGTERM behind it ends the run.
        {{SIGHUP, SIGTERM}, true, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sent[0]) + std::string(c.hangUpIgnored ? " (ignored at start)" : ""));
        qbtest::TempDir root;
        const QString rootPath = QString::fromStdString(root.path());
        QProcess p;
        const QString folder = startProgram(p, rootPath, c.hangUpIgnored);
        ASSERT_FALSE(folder.isEmpty()) << "the program made no private temporary folder";
        EXPECT_EQ(int(QFileInfo(folder).permissions() & 0x0077), 0) << "the folder is not private";
        // What an engine leaves there while it works.
        QDir().mkpath(folder + "/sub");
        makeFile(folder + "/sub/partial.tmp");

        for (int signo : c.sent)
            ASSERT_EQ(kill(pid_t(p.processId()), signo), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "killed by the signal";
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(runFolders(rootPath + "/tmp").isEmpty()) << runFolders(rootPath + "/tmp").join(' ').toStdString();
    }
}

TEST(Shutdown, TheNextStartRemovesTheFolderOfARunKilledOutright)
{
    qbtest::TempDir root;
    const QString rootPath = QString::fromStdString(root.path());
    const QString tmp = rootPath + "/tmp";

    QProcess killed;
    const QString leftOver = startProgram(killed, rootPath);
    ASSERT_FALSE(leftOver.isEmpty());
    makeFile(leftOver + "/partial.tmp");
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo(leftOver).isDir()) << "SIGKILL leaves the folder behind";

    // The folder of a run that still lives stays.
    const QString living = tmp + QString("/quillbox-%1-Ab12Cd").arg(getppid());
    ASSERT_TRUE(QDir().mkpath(living));

    QProcess next;
    const QString own = startProgram(next, rootPath);
    ASSERT_FALSE(own.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    EXPECT_TRUE(QFileInfo(living).isDir());
    kill(pid_t(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo(living).isDir());
}

TEST(Shutdown, OnlyFoldersOfThisUsersEndedRunsAreRemoved)
{
    qbtest::TempDir root;
    qbtest::TempDir outside;
    const QString tmp = QString::fromStdString(root.path());
    const QString canary = QString::fromStdString(outside.file("keep"));
    makeFile(canary);
    const QString dead = QString::number(deadPid());

    struct Case {
        QString name;
        enum { Folder, File, Link } kind;
        bool removed;
    };
    const Case cases[] = {
        {"quillbox-" + dead + "-aB3xY9", Case::Folder, true},
        {"quillbox-" + dead + "-Zz0000", Case::Folder, true},
        {QString("quillbox-%1-aB3xY9").arg(getpid()), Case::Folder, false},   // this run
        {QString("quillbox-%1-aB3xY9").arg(getppid()), Case::Folder, false},  // a living run
        {"quillbox-aB3xY9", Case::Folder, false},                            // no pid in the name
        {"quillbox-" + dead + "-aB3x", Case::Folder, false},
        {"quillbox-0" + dead + "-aB3xY9", Case::Folder, false},
        {"quillbox-" + dead + "-aB3-Y9", Case::Folder, false},
        {"quillbox-99999999999-aB3xY9", Case::Folder, false},
        {"other-" + dead + "-aB3xY9", Case::Folder, false},
        {"quillbox-" + dead + "-file00", Case::File, false},
        {"quillbox-" + dead + "-link00", Case::Link, false},
    };
    for (const Case& c : cases) {
        const QString path = tmp + "/" + c.name;
        if (c.kind == Case::Folder) {
            ASSERT_TRUE(QDir().mkpath(path + "/deep/er"));
            makeFile(path + "/deep/er/data.tmp");
            // A link inside a stale folder is removed, never followed.
            ASSERT_EQ(symlink(QFile::encodeName(QString::fromStdString(outside.path())).constData(),
                              QFile::encodeName(path + "/deep/outside").constData()),
                      0);
        } else if (c.kind == Case::File) {
            makeFile(path);
        } else {
            ASSERT_EQ(symlink(QFile::encodeName(QString::fromStdString(outside.path())).constData(),
                              QFile::encodeName(path).constData()),
                      0);
        }
    }

    EXPECT_EQ(STARTUP_RemoveStaleTempDirs(tmp), 2);
    for (const Case& c : cases) {
        struct stat st;
        const bool exists = lstat(QFile::encodeName(tmp + "/" + c.name).constData(), &st) == 0;
        EXPECT_EQ(exists, !c.removed) << c.name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(canary).isFile()) << "a link was followed";
    EXPECT_EQ(STARTUP_RemoveStaleTempDirs(tmp + "/missing"), 0);
}

TEST(Shutdown, TheTemporaryFolderIsNamedAfterItsRunAndGoesWithIt)
{
    qbtest::TempDir root;
    const QString tmp = QString::fromStdString(root.path());
    QString path;
    {
        CPrivateTempDir dir(tmp + "/");
        path = dir.path();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(QFileInfo(path).path(), tmp);
        EXPECT_EQ(STARTUP_TempDirOwner(QFileInfo(path).fileName()), getpid());
        EXPECT_EQ(int(QFileInfo(path).permissions() & 0x0077), 0);
        QDir().mkpath(path + "/a/b");
        makeFile(path + "/a/b/c");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    CPrivateTempDir none(tmp + "/missing");
    EXPECT_TRUE(none.path().isEmpty());
}

namespace {

// The main window with a database of three records, its first page listed.
class SessionEnd : public qbwin::WindowTest {
protected:
    void SetUp() override
    {
        qbwin::WindowTest::SetUp();
        path = Path("end.qbd");
        qbwin::MakeDatabase(path, {"Name", "Phone"}, {{"Ada", "+1 555"}, {"Bob", "+2 666"}, {"Cy", "+3 777"}});
        ASSERT_TRUE(window->OpenFile(QString::fromStdString(path)));
        window->ListDown();
        ASSERT_EQ(window->recordList()->topLevelItemCount(), 3);
    }

    // Runs command (which opens the record editor) inside the application's event loop, as
    // the program does, with the quit signals caught as the program catches them; act works
    // the editor and raises signo.  Returns the loop's exit code.
    int RunUntilSignal(const std::function<void()>& command, const std::function<void(CDetail*)>& act, int signo)
    {
        // Whatever this test program was started with, the signal reaches the handler.
        struct sigaction plain = {}, saved;
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(signo, &plain, &saved);
        int rc = 0;
        {
            CQuitOnSignals quit;
            qbwin::ModalDriver driver;
            driver.then(qbwin::On<CDetail>([&](CDetail* editor) {
                act(editor);
                raise(signo);
            }));
            QTimer::singleShot(0, window, command);
            // Bounds the run should the signal never end it.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
            guard.start(60000);
            rc = QApplication::exec();
            EXPECT_EQ(driver.left(), 0u);
        }
        sigaction(signo, &saved, nullptr);
        return rc;
    }

    std::string path;
};

}  // namespace

TEST_F(SessionEnd, AQuitSignalStoresWhatTheEditorsLastSaveBuilt)
{
    const qbref::File before = qbref::parseFile(path);
    ASSERT_EQ(before.records.size(), 3u);

    // Edited and saved, then changed again without a save: the saved record is stored, the
    // later change is not, and nobody is asked.
    window->recordList()->setCurrentItem(window->recordList()->topLevelItem(1));
    const int rc = RunUntilSignal([this] { window->EditRecord(); },
                                  [](CDetail* editor) {
                                      editor->model()->item(0, 1)->setText("Robert");
                                      editor->on_IDCSave_clicked();
                                      editor->model()->item(0, 1)->setText("Bobby");
                                  },
                                  SIGTERM);
    EXPECT_EQ(rc, 128 + SIGTERM);
    qbref::File db = qbref::parseFile(path);
    ASSERT_EQ(db.records.size(), 4u);
    EXPECT_EQ(db.header.count, 4u);
    EXPECT_EQ(db.records[1].flag, 1) << "the old copy stays as a deleted record";
    EXPECT_EQ(db.records[3].flag, 0);
    EXPECT_EQ(db.records[3].id, before.records[1].id);
    EXPECT_EQ(qbref::plainTexts(db.records[3]), qbwin::Texts({"Robert", "+2 666"}));
    EXPECT_TRUE(db.hashMatches);
    EXPECT_EQ(window->recordList()->topLevelItem(1)->text(0), "Robert");
    EXPECT_TRUE(qbtest::boxes().log().empty());

    // A new record saved in the editor when the terminal hangs up.
    const int rc2 = RunUntilSignal([this] { window->NewRecord(); },
                                   [](CDetail* editor) {
                                       editor->model()->item(0, 1)->setText("Dora");
                                       editor->on_IDCSave_clicked();
                                   },
                                   SIGHUP);
    EXPECT_EQ(rc2, 128 + SIGHUP);
    db = qbref::parseFile(path);
    ASSERT_EQ(db.records.size(), 5u);
    EXPECT_EQ(qbref::plainTexts(db.records[4]), qbwin::Texts({"Dora", ""}));
    EXPECT_TRUE(db.hashMatches);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST_F(SessionEnd, AQuitSignalStoresNothingTheEditorNeverSaved)
{
    const std::string bytes = qbref::readFile(path);
    window->recordList()->setCurrentItem(window->recordList()->topLevelItem(0));
    const int rc = RunUntilSignal([this] { window->EditRecord(); },
                                  [](CDetail* editor) { editor->model()->item(0, 1)->setText("Changed"); }, SIGTERM);
    EXPECT_EQ(rc, 128 + SIGTERM);
    EXPECT_EQ(qbref::readFile(path), bytes);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}
