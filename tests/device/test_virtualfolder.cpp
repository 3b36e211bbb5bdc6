// The virtual-folder window: adding and dropping databases (the database folder's own files,
// existing destinations, a file that is its own destination, unreadable sources), Remove and
// e-mail on the file selected at the time of the click, and what a drag may carry.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "device_fixture.h"
#include "recording_program.h"
#include "virtualfolder.h"

namespace {

using qbtest::readFile;
using qbtest::writeFile;

// Uses lstat, so a symbolic link counts as existing even when its target is gone. A path that
// cannot be examined for any reason counts as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Builds what the tests feed to the window and looks up what it shows. Lists and IndexOf ask the
// window's own model, so a file just written to disk is found only once the model has taken it in.
class VirtualFolder : public qbtest::DeviceTest {
protected:
    // The caller owns the result; the tests hold it in a QScopedPointer. The order of paths is
    // kept, and DropTable depends on it for the order of the questions.
    QMimeData* Urls(const std::vector<std::string>& paths)
    {
        QMimeData* data = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data->setUrls(urls);
        return data;
    }
    // Waits (bounded) until the view lists exactly count files.
    bool Lists(CVirtualFolder& window, int count)
    {
        // The wait runs the event loop, which lets the model pick up changes in the folder. It
        // gives false after five seconds, so a wrong count fails the test instead of hanging it.
        return QTest::qWaitFor(
            [&] { return window.m_pModel->rowCount(window.m_pFileView->rootIndex()) == count; }, 5000);
    }
    // Looks the file up by path on each call, so the row is the one it has now, after any sorting
    // or insertion.
    QModelIndex IndexOf(CVirtualFolder& window, const std::string& name)
    {
        return window.m_pModel->index(GLB_oVirtualFolder + QStringLiteral("/") + QString::fromStdString(name));
    }
};

TEST_F(VirtualFolder, AddTable)
{
    // A link to the database folder is the database folder; a folder whose name differs only
    // in case is another folder.
    ASSERT_EQ(symlink(GLB_oPath.toStdString().c_str(), Scratch("linked").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Scratch("quillbox"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Scratch("mail"))));
    // A folder with a database name passes as a source by its name but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Scratch("mail/dir.qbd"))));

    struct Row {
        const char* what;
        std::string source;        // written with "new" unless it is a folder
        const char* existing;      // what the destination holds before, null: nothing
        // Box number and scripted answer, in the order asked. An empty list means that no box may
        // appear, since the recorded numbers are compared as a whole.
        std::vector<std::pair<u32, u32>> questions;
        const char* after;         // the destination afterwards, null: none
        // True does not prove a copy: the file added onto itself keeps "old" and still counts as
        // added.
        bool added;                // what AddFile says
    } rows[] = {
        {"from elsewhere", Scratch("mail/a.qbd"), nullptr, {}, "new", true},
        {"from the database folder, Yes", DatabaseFile("b.qbd"), nullptr, {{755, OSAL_BTN_YES}}, "new", true},
        {"from the database folder, No", DatabaseFile("c.qbd"), nullptr, {{755, OSAL_BTN_NO}}, nullptr, false},
        {"through a link to the database folder", Scratch("linked/d.qbd"), nullptr, {{755, OSAL_BTN_NO}}, nullptr,
         false},
        {"from a folder named like it in another case", Scratch("quillbox/e.qbd"), nullptr, {}, "new", true},
        {"over an existing file, Yes", Scratch("mail/f.qbd"), "old", {{848, OSAL_BTN_YES}}, "new", true},
        {"over an existing file, No", Scratch("mail/g.qbd"), "old", {{848, OSAL_BTN_NO}}, "old", false},
        {"an unreadable source over an existing file", Scratch("mail/dir.qbd"), "old", {{848, OSAL_BTN_YES}}, "old",
         false},
        {"the file itself", VirtualFile("h.qbd"), "old", {}, "old", true},
    };
    CVirtualFolder window(nullptr);
    // One window and one folder serve all rows, so each row uses a file name of its own; a
    // repeated name would find the destination left by an earlier row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        qbtest::boxes().clear();
        const std::string name = row.source.substr(row.source.rfind('/') + 1);
        const std::string destination = VirtualFile(name);
        if (row.existing)
            writeFile(destination, row.existing);
        // For the row "the file itself", source and destination are one path, and writing "new"
        // here would destroy the "old" it must keep. The source dir.qbd is a folder and cannot be
        // written.
        if (row.source != destination && name != "dir.qbd")
            writeFile(row.source, "new");
        // The answers must be scripted before AddFile, which asks its questions while it runs.
        for (const auto& question : row.questions)
            qbtest::boxes().expect(question.first, question.second);
        const bool added = window.AddFile(QString::fromStdString(row.source));
        std::vector<u32> asked;
        for (const auto& question : row.questions)
            asked.push_back(question.first);
        EXPECT_EQ(qbtest::boxes().ids(), asked);
        for (const qbtest::Box& box : qbtest::boxes().log()) {
            EXPECT_EQ(box.argument, name);
            EXPECT_EQ(box.flags & 0xF, 2u);
        }
        EXPECT_EQ(Exists(destination), row.after != nullptr);
        if (row.after) {
            EXPECT_EQ(readFile(destination), row.after);
        }
        EXPECT_EQ(added, row.added);
    }
    // No partial file is left behind.
    QDir folder(GLB_oVirtualFolder);
    // Hidden and System are in the filter so that a leftover whose name starts with a dot, or a
    // broken link, is listed too.
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        EXPECT_TRUE(entry.endsWith(QLatin1String(".qbd"))) << entry.toStdString();
}

// The steps build on each other: the files one drop leaves in the folder decide which questions
// the next one raises.
TEST_F(VirtualFolder, DropTable)
{
    CVirtualFolder window(nullptr);
    writeFile(Scratch("a.qbd"), "new a");
    writeFile(Scratch("b.qbd"), "new b");
    writeFile(Scratch("c.qbd"), "new c");
    writeFile(VirtualFile("b.qbd"), "old b");
    const std::vector<std::string> three = {Scratch("a.qbd"), Scratch("b.qbd"), Scratch("c.qbd")};
    QScopedPointer<QMimeData> data(Urls(three));

    // Checked from the last to the first: 848 for the second; No refuses the whole drop.
    qbtest::boxes().expect(848, OSAL_BTN_NO);
    // Row and column -1 with an invalid parent name no item: the drop is on the folder as a whole.
    EXPECT_FALSE(window.m_pModel->dropMimeData(data.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, "b.qbd");
    EXPECT_FALSE(Exists(VirtualFile("a.qbd")));
    // c.qbd is checked before b.qbd and raises no question. That it is still missing shows that
    // nothing is copied until every file has passed.
    EXPECT_FALSE(Exists(VirtualFile("c.qbd")));
    EXPECT_EQ(readFile(VirtualFile("b.qbd")), "old b");

    // With the first from the database folder the questions come third-to-first: 848, then 755.
    writeFile(DatabaseFile("a.qbd"), "db a");
    QScopedPointer<QMimeData> mixed(Urls({DatabaseFile("a.qbd"), Scratch("b.qbd"), Scratch("c.qbd")}));
    qbtest::boxes().clear();
    qbtest::boxes().expect(848, OSAL_BTN_YES);
    qbtest::boxes().expect(755, OSAL_BTN_NO);
    // c.qbd raises no question, b.qbd gets Yes, then a.qbd gets No. The earlier Yes must not have
    // replaced b.qbd by then.
    EXPECT_FALSE(window.m_pModel->dropMimeData(mixed.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(readFile(VirtualFile("b.qbd")), "old b");
    EXPECT_FALSE(Exists(VirtualFile("c.qbd")));

    // Yes: all three copied, the second replaced.
    qbtest::boxes().clear();
    qbtest::boxes().expect(848, OSAL_BTN_YES);
    // The same data as in the first drop. Only b.qbd exists in the folder, so a single answer is
    // enough for three files.
    EXPECT_TRUE(window.m_pModel->dropMimeData(data.data(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(readFile(VirtualFile("a.qbd")), "new a");
    EXPECT_EQ(readFile(VirtualFile("b.qbd")), "new b");
    EXPECT_EQ(readFile(VirtualFile("c.qbd")), "new c");
    EXPECT_TRUE(Exists(Scratch("a.qbd")));
    EXPECT_TRUE(Lists(window, 3));

    // Moved: the source goes, the existing destination is replaced in one step.
    writeFile(Scratch("m.qbd"), "moved");
    writeFile(VirtualFile("m.qbd"), "old m");
    QScopedPointer<QMimeData> move(Urls({Scratch("m.qbd")}));
    qbtest::boxes().clear();
    qbtest::boxes().expect(848, OSAL_BTN_YES);
    EXPECT_TRUE(window.m_pModel->dropMimeData(move.data(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(Exists(Scratch("m.qbd")));
    EXPECT_EQ(readFile(VirtualFile("m.qbd")), "moved");

    // Linked.
    writeFile(Scratch("l.qbd"), "linked");
    QScopedPointer<QMimeData> link(Urls({Scratch("l.qbd")}));
    // No answer is scripted because l.qbd is new to the folder and comes from outside the database
    // folder.
    EXPECT_TRUE(window.m_pModel->dropMimeData(link.data(), Qt::LinkAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(VirtualFile("l.qbd"))).isSymLink());
    EXPECT_EQ(readFile(VirtualFile("l.qbd")), "linked");

    // The folder's own files dropped onto it stay as they are; other actions are refused.
    QScopedPointer<QMimeData> own(Urls({VirtualFile("a.qbd"), VirtualFile("c.qbd")}));
    // Source and destination are the same file here. A move or link that cleared the destination
    // first would lose the content, so one check after the three actions covers them all.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        EXPECT_TRUE(window.m_pModel->dropMimeData(own.data(), action, -1, -1, QModelIndex()));
    EXPECT_EQ(readFile(VirtualFile("a.qbd")), "new a");
    EXPECT_EQ(readFile(VirtualFile("c.qbd")), "new c");
    // This data was accepted as a copy above, so the refusal is due to the action alone.
    EXPECT_FALSE(window.m_pModel->dropMimeData(data.data(), Qt::IgnoreAction, -1, -1, QModelIndex()));
    QMimeData text;
    text.setText("a.qbd");
    // Text that reads like a file name is not enough; the data holds no URLs.
    EXPECT_FALSE(window.m_pModel->dropMimeData(&text, Qt::CopyAction, -1, -1, QModelIndex()));
}

TEST_F(VirtualFolder, DragsCarryingOtherFilesAreRefused)
{
    CVirtualFolder window(nullptr);
    // The test creates none of these files, so the names must decide: the extension in either case
    // passes, and one other file refuses the whole drag.
    struct Row {
        std::vector<std::string> files;
        Qt::DropActions actions;
        bool accepted;
    } rows[] = {
        {{"/x/a.qbd", "/x/B.QBD"}, Qt::CopyAction, true},
        {{"/x/a.qbd"}, Qt::MoveAction, true},
        {{"/x/a.qbd", "/x/notes.txt"}, Qt::CopyAction, false},
        {{"/x/a.qbd"}, Qt::IgnoreAction, false},
    };
    for (const Row& row : rows) {
        QScopedPointer<QMimeData> data(Urls(row.files));
        QDragEnterEvent event(QPoint(5, 5), row.actions, data.data(), Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event can only be the view's doing.
        event.setAccepted(false);
        // Item views receive their drag events through the viewport, so the event is sent there
        // and not to the view.
        QCoreApplication::sendEvent(window.m_pFileView->viewport(), &event);
        EXPECT_EQ(event.isAccepted(), row.accepted) << row.files.back();
    }
}

TEST_F(VirtualFolder, RemoveAndMailActOnTheFileSelectedAtTheClick)
{
    writeFile(VirtualFile("a.qbd"), "a");
    writeFile(VirtualFile("c.qbd"), "c");
    CVirtualFolder window(nullptr);
    window.show();
    ASSERT_TRUE(Lists(window, 2));
    EXPECT_FALSE(window.IDCDelete->isEnabled());
    window.m_pFileView->setCurrentIndex(IndexOf(window, "c.qbd"));
    EXPECT_TRUE(window.IDCDelete->isEnabled());
    EXPECT_FALSE(window.IDCEmail->isEnabled());  // "Enter valid email address" is no address

    // The folder changes: a file sorted before the selection comes in.
    writeFile(VirtualFile("0.qbd"), "0");
    ASSERT_TRUE(Lists(window, 3));
    window.m_pModel->sort(0, Qt::AscendingOrder);
    // Sorted, the files are 0, a, c: the selected one has moved from row 1 to row 2. A window that
    // remembered the row number would now act on a.qbd.
    ASSERT_EQ(IndexOf(window, "c.qbd").row(), 2);

    // The mail carries the selected file (a stub mail program records its arguments).
    {
        // The stub has to be in place before the click and lasts to the end of this block.
        qbtest::RecordingProgram mailer("xdg-email");
        window.IDCAddress->setText(QStringLiteral("sync@example.org"));
        ASSERT_TRUE(window.IDCEmail->isEnabled());
        window.IDCEmail->click();
        EXPECT_EQ(mailer.takeCall(),
                  std::vector<std::string>({"--utf8", "--subject", "Quillbox E-Mail", "--body",
                                            "Quillbox Database for synchronization: \n", "--attach",
                                            VirtualFile("c.qbd"), "mailto:sync@example.org"}));
    }
    EXPECT_EQ(GLB_oEmailSyncAddress.toStdString(), "sync@example.org");
    // Brings in what was stored through another settings object before the value is read.
    Settings().sync();
    EXPECT_EQ(Settings().value("Settings/EmailSyncAddress").toString().toStdString(), "sync@example.org");

    window.IDCDelete->click();
    EXPECT_FALSE(Exists(VirtualFile("c.qbd")));
    EXPECT_TRUE(Exists(VirtualFile("a.qbd")));
    EXPECT_TRUE(Exists(VirtualFile("0.qbd")));
    ASSERT_TRUE(Lists(window, 2));
    // The view selects a neighbour of the removed file; the buttons follow the selection.
    if (window.m_oSelected.isValid()) {
        // Which neighbour gets selected is left open, as is whether there is one; a valid
        // selection must match the view and not be the removed file.
        EXPECT_TRUE(window.m_pFileView->selectionModel()->isSelected(window.m_oSelected));
        EXPECT_NE(window.m_pModel->fileName(window.m_oSelected).toStdString(), "c.qbd");
    }
    window.m_pFileView->clearSelection();
    EXPECT_FALSE(window.m_oSelected.isValid());
    EXPECT_FALSE(window.IDCDelete->isEnabled());
    // The address is still valid here, so the missing selection alone disables the button. Above
    // it was the reverse: a file selected but no valid address.
    EXPECT_FALSE(window.IDCEmail->isEnabled());

    // A stored address is shown when the window opens.
    CVirtualFolder again(nullptr);
    EXPECT_EQ(again.IDCAddress->text().toStdString(), "sync@example.org");
}

TEST_F(VirtualFolder, AddThroughTheFileDialog)
{
    writeFile(Scratch("chosen.qbd"), "chosen");
    CVirtualFolder window(nullptr);
    bool driven = false;
    // Set up before the click, because the click does not return while the modal dialog is open;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the test; driven then stays false and is
        // caught after the click.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Open Database File");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), "/");
        dialog->selectFile(QString::fromStdString(Scratch("chosen.qbd")));
        driven = true;
        // QFileDialog::accept is protected, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window.IDCAdd->click();
    EXPECT_TRUE(driven);
    EXPECT_EQ(readFile(VirtualFile("chosen.qbd")), "chosen");
}

}  // namespace
