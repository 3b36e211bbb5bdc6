// The main window form, its icons, the about box and the help launcher.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QXmlStreamReader>

#include "about.h"
#include "box_recorder.h"
#include "fake_viewer.h"
#include "globals.h"
#include "help.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "startup.h"
#include "strres.h"
#include "test_env.h"

namespace {

// Compares the main window, the about box, the compiled-in images and the help launcher with fixed
// expectations. The window tests each get a fresh Quillbox from the fixture, then hold its actions
// against kActions and its menus and tool bar against name lists made by entries(). The help tests
// point CHelp at a fake viewer, whose log tells which arguments and input lines arrived. Message
// boxes are announced to and read back from a recorder, so an expected box has to be registered
// before the call that raises it.
struct ActionRow {
    // The Qt object name, by which findChild looks the action up.
    const char* name;
    const char* text;
    // Rows that keep the dots, such as actionExportCSV, therefore have an icon text of their own,
    // as do rows with another word, such as "edit" for "&Edit the selected record".
    const char* iconText;  // as Qt reports it: without one set, the text less a trailing "..."
    const char* toolTip;   // likewise
    // In the form QKeySequence::toString() gives; empty when the action must have no shortcut.
    const char* shortcut;
    // File name below :/Quillbox/Resources/; an empty one demands that the action has no icon.
    const char* icon;
    // The state in a window just made, with no database open.
    bool enabled;
};

// The form as the user sees it with the built-in English texts.
const ActionRow kActions[] = {
    {"actionNew", "&New...", "New", "Create new database", "Ctrl+N", "new.png", true},
    {"actionOpen", "&Open...", "Open", "Open existing database", "Ctrl+O", "open.png", true},
    {"actionSaveAs", "Save &As...", "Save As", "Save database under new name", "Ctrl+S", "save.png", false},
    {"actionExportCSV", "&Export to CSV file...", "Export to CSV file...", "Export a database to CSV file", "",
     "exportcsv.png", true},
    {"actionImportCSV", "&Import from CSV file...", "Import from CSV file...", "Import from CSV file into a new database",
     "", "importcsv.png", true},
    {"actionImportPDS", "Import from Public &Directory Services...", "Import from Public Directory Services",
     "Import from Public Directory Services", "", "exchange.png", true},
    {"actionExit", "E&xit", "Exit", "Exit the application", "", "exit.png", true},
    {"actionCut", "Cu&t", "Cut", "Cut the selection and copy it to the clipboard", "Ctrl+X", "cut.png", false},
    {"actionCopy", "&Copy", "Copy", "Copy the selection and put it on the clipboard", "Ctrl+C", "copy.png", false},
    {"actionPaste", "&Paste", "Paste", "Insert clipboard contents", "Ctrl+V", "paste.png", false},
    {"actionEdit", "&Edit the selected record", "edit", "Edit the selected record", "", "edit.png", false},
    {"actionCreate", "Create a &new record...", "create", "Create a new record in the open database", "", "add.png", false},
    {"actionReactivate", "&Reactivate the record...", "Reactivate", "An already deleted record can be reactivated", "",
     "reactivate.png", false},
    {"actionConnect", "&Connect to mobile device", "connect", "Connect to a mobile device", "", "connect.png", true},
    {"actionDisconnect", "&Disconnect from mobile device", "disconnect", "Disconnect from a mobile device", "",
     "disconnect.png", false},
    {"actionSynchronize", "&Synchronize databases...", "Synchronize", "Synchronize database files with mobile device", "",
     "syncpda.png", false},
    {"actionShow", "Show device &information", "Info", "Show mobile device information", "", "device.png", false},
    {"actionDeleted", "Show &deleted records", "Show deleted", "View deleted or overwritten records", "", "recycle.png",
     false},
    {"actionFirst", "List &first records", "First", "List from the first database record in an unsorted way", "",
     "play.png", false},
    {"actionNext", "List &next page", "forward", "List the next page of database records", "", "next.png", false},
    {"actionPrevious", "List &previous page", "previous", "List the previous page of database records", "",
     "previous.png", false},
    {"actionSort", "&Compress and sort...", "Sort", "Compress and sort the currently opened database", "", "sort.png",
     false},
    {"actionPassword", "Apply/change pass&word...", "Password", "Apply/change password of the currently opened database",
     "", "password.png", false},
    {"actionInstall", "&Install mobile device software...", "Install",
     "Install the mobile version of the device software", "", "install.png", false},
    {"actionDocumentation", "&Documentation", "Documentation", "Opens the local product documentation", "", "help.png",
     true},
    {"actionAbout", "&About Quillbox", "About", "Display product information, product ID and version", "", "about.png",
     true},
    {"actionPrint", "&Print...", "Print", "Print the database", "", "print.png", false},
    {"actionSearch", "Search", "Search", "Search", "", "", true},
    {"actionRemove", "", "", "", "Del", "", true},
    {"actionConSettings", "Connection se&ttings...", "Connection settings",
     "Choose the connection type and device type settings", "", "settings0.png", true},
    {"actionUpdate", "Check for &updates", "Check for updates", "Check for software updates", "", "update.png", true},
    {"actionPhoneSettings", "Telefony &dialing settings...", "Telefony dialing settings",
     "Telefony dialing settings", "", "", true},
};

// Turns a widget's actions into names in their order, so that one list comparison checks content,
// order and grouping. A separator becomes "-", and a submenu goes by the name of its QMenu. An
// action without a name leaves no entry.
QStringList entries(const QWidget* w)
{
    QStringList out;
    for (QAction* a : w->actions()) {
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << a->menu()->objectName();
        else if (!a->objectName().isEmpty())
            out << a->objectName();
    }
    return out;
}

// Gives each test its own window, so that a state changed in one, such as the closed window of the
// exit test, does not reach the next.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the window is made; the welcome test compares the record list's style sheet
        // with GLB_iBackImageR.
        STARTUP_BuildWelcomeStyle();
        window = new Quillbox;
    }
    // The window has no parent, so the fixture owns it and has to delete it.
    void TearDown() override { delete window; }
    Quillbox* window = nullptr;
};

}  // namespace

TEST_F(MainWindow, ActionsAsTheFormGivesThem)
{
    // Counts the rows that got through the whole loop body.
    int n = 0;
    for (const ActionRow& row : kActions) {
        // Adds the action's name to a failure message, which would otherwise not tell the row.
        SCOPED_TRACE(row.name);
        QAction* a = window->findChild<QAction*>(row.name);
        // Ends the test here when the name is unknown, as the checks below dereference the
        // pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), row.text);
        EXPECT_EQ(a->iconText(), row.iconText);
        EXPECT_EQ(a->toolTip(), row.toolTip);
        // toString() uses the portable format by default, so "Ctrl+N" is expected on every
        // platform and in every language.
        EXPECT_EQ(a->shortcut().toString(), row.shortcut);
        EXPECT_EQ(a->isEnabled(), row.enabled);
        EXPECT_EQ(a->icon().isNull(), row.icon[0] == 0);
        if (row.icon[0]) {
            // Loads the image itself, because a QIcon with a file name can be non-null even when
            // the file cannot be read.
            EXPECT_FALSE(QPixmap(QString(":/Quillbox/Resources/") + row.icon).isNull());
        }
        ++n;
    }
    // Must be changed along with kActions when an action is added or removed.
    EXPECT_EQ(n, 32);
    QAction* deleted = window->form().actionDeleted;
    EXPECT_TRUE(deleted->isCheckable());
    EXPECT_FALSE(deleted->isChecked());
    // Status tips have no column in kActions. This one is a text of its own, while that of
    // actionNew equals its tool tip.
    EXPECT_EQ(window->form().actionUpdate->statusTip(),
              "Checks whether there is an update of this software available (background task)");
    EXPECT_EQ(window->form().actionNew->statusTip(), "Create new database");
    EXPECT_EQ(window->windowTitle(), "Quillbox");
    // actionRemove is in none of the menus or the tool bar. A shortcut works only for an action
    // that belongs to some widget, so the window itself has to hold it for Del to work.
    EXPECT_TRUE(window->actions().contains(window->form().actionRemove));
}

TEST_F(MainWindow, MenusAndToolBarInOrder)
{
    Ui_QuillboxClass& f = window->form();
    EXPECT_EQ(entries(f.menuBar), QStringList({"menuFile", "menuEdit", "menuSynchronize", "menuView", "menuTools", "menuHelp"}));
    EXPECT_EQ(f.menuFile->title(), "&File");
    EXPECT_EQ(f.menuRecent->title(), "&Recent files");
    EXPECT_FALSE(f.menuRecent->icon().isNull());
    QStringList file = entries(f.menuFile);
    // The submenu stands among the actions under its own name, menuRecent, as entries() reports
    // it.
    EXPECT_EQ(file, QStringList({"actionNew", "actionOpen", "menuRecent", "actionSaveAs", "actionPrint", "-",
                                 "actionExportCSV", "actionImportCSV", "actionImportPDS", "-", "actionExit"}));
    EXPECT_EQ(entries(f.menuEdit), QStringList({"actionCut", "actionCopy", "actionPaste", "-", "actionEdit",
                                                "actionCreate", "actionReactivate"}));
    EXPECT_EQ(entries(f.menuSynchronize), QStringList({"actionConnect", "actionDisconnect", "-", "actionSynchronize",
                                                       "actionShow", "-", "actionConSettings"}));
    EXPECT_EQ(entries(f.menuView), QStringList({"actionDeleted"}));
    EXPECT_EQ(entries(f.menuTools), QStringList({"actionFirst", "actionNext", "actionPrevious", "-", "actionSort",
                                                 "actionPassword", "-", "actionInstall", "actionPhoneSettings"}));
    EXPECT_EQ(entries(f.menuHelp), QStringList({"actionDocumentation", "actionAbout", "actionUpdate"}));
    // All five slots exist from the start and are hidden, not missing, in a new window.
    EXPECT_EQ(f.menuRecent->actions().size(), 5);
    for (QAction* a : f.menuRecent->actions())
        EXPECT_FALSE(a->isVisible());

    // The list ends in "-" although one more action follows: that of the search field has no
    // object name, so entries() passes over it. The check below fetches its widget instead.
    QStringList tools = entries(f.mainToolBar);
    EXPECT_EQ(tools, QStringList({"actionNew", "actionOpen", "-", "actionCut", "actionCopy", "actionPaste", "-",
                                  "actionPrint", "-", "actionConnect", "actionDisconnect", "actionSynchronize", "-",
                                  "actionImportPDS", "-", "actionCreate", "actionEdit", "-", "actionPrevious",
                                  "actionFirst", "actionNext", "actionDeleted", "-", "actionDocumentation", "-"}));
    // The search field follows the last separator.
    QWidget* last = f.mainToolBar->widgetForAction(f.mainToolBar->actions().last());
    EXPECT_EQ(last, window->searchField());
    EXPECT_FALSE(window->searchField()->isEnabled());
    EXPECT_EQ(window->searchField()->maxLength(), 32);
    EXPECT_EQ(f.mainToolBar->parentWidget(), window);
    EXPECT_EQ(window->toolBarArea(f.mainToolBar), Qt::TopToolBarArea);
}

TEST_F(MainWindow, OpensWithTheWelcomeBackgroundAndNoDatabase)
{
    window->show();
    EXPECT_EQ(GLB_pEngine, nullptr);
    CQuillboxView* view = window->recordList();
    EXPECT_EQ(window->centralWidget(), view);
    // With no database open the list has a single column, whose heading carries the welcome
    // message, and no rows.
    EXPECT_EQ(view->columnCount(), 1);
    EXPECT_EQ(view->headerItem()->text(0), "Welcome to Quillbox. No database open.");
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_EQ(view->styleSheet(), QString::fromUtf8(GLB_iBackImageR));
    // Qt offers a drop to the nearest parent that accepts drops, so a file dropped on the list
    // reaches the window only while the list itself refuses it.
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->size(), QSize(1081, 625));
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    window->show();
    // Without this, a window that never showed would pass the last check.
    ASSERT_TRUE(window->isVisible());
    // The window must be hidden when trigger() returns, as no events are processed in between. It
    // must not delete itself on closing either, since TearDown() still does that.
    window->form().actionExit->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST(Resources, EveryIconTheFormUsesIsCompiledIn)
{
    // Reads the form from the source tree at run time, so an icon added there is checked without a
    // change here.
    QFile ui(QStringLiteral(QB_SOURCE_DIR) + "/app/quillbox.ui");
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ui);
    int icons = 0;
    while (!xml.atEnd()) {
        // In a .ui file this element holds the path of an icon's normal, unchecked image.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("normaloff")) {
            QString path = xml.readElementText();
            EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
            ++icons;
        }
    }
    // Keeps the test from passing on a form in which few or no icons were found; the loop also
    // ends early on malformed XML. kActions alone has 29 rows with an icon: 32 less actionSearch,
    // actionRemove and actionPhoneSettings.
    EXPECT_GE(icons, 29);
    // These images are checked by name, whether or not the form refers to them.
    for (const char* extra : {":/Quillbox/Resources/aboutBKGND.png", ":/Quillbox/Resources/background_blur.png",
                              ":/Quillbox/Resources/quillbox.png", ":/Quillbox/Resources/detail_viewall.png"})
        EXPECT_FALSE(QPixmap(extra).isNull()) << extra;
}

TEST(About, ProductLineAndFixedSize)
{
    // Date and time are passed in, so the whole text can be compared. The two spaces before the 9
    // follow the __DATE__ format, which pads a one-digit day.
    EXPECT_EQ(CAbout::ProductText("Dec  9 2026", "07:05:03"),
              QString("Brindlework, Quillbox, Version: 3.1.1.0, PID: 33307.00.10.5, Notice: ") + APP_Product.notice +
                  "\nBuild: Dec  9 2026, 07:05:03");
    CAbout about(nullptr);
    EXPECT_EQ(about.windowTitle(), "Product Information");
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(about.minimumSize(), QSize(600, 280));
    EXPECT_EQ(about.maximumSize(), QSize(600, 280));
    // Only the start is compared, as the build date and time after it change with each build.
    EXPECT_TRUE(about.form().IDCLabel->text().startsWith("Brindlework, Quillbox, Version: 3.1.1.0, PID: 33307.00.10.5"));
    EXPECT_TRUE(about.form().IDCLabel->wordWrap());
    EXPECT_EQ(about.form().IDCLabel->geometry(), QRect(10, 0, 581, 61));
    EXPECT_EQ(about.form().cancelButton->text(), "&Close");
    EXPECT_EQ(about.form().IDCLabel->palette().color(QPalette::Active, QPalette::WindowText), QColor(127, 0, 127));
    EXPECT_EQ(about.form().IDCLabel->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(115, 108, 87));
    about.show();
    QTest::mouseClick(about.form().cancelButton, Qt::LeftButton);
    // Rejected is 0, the value a new dialog starts with, so it is the visibility check that shows
    // the click closed it.
    EXPECT_EQ(about.result(), int(QDialog::Rejected));
    EXPECT_FALSE(about.isVisible());
}

TEST(Help, StartsTheViewerThenSendsFurtherPagesToItsInput)
{
    // Declared before CHelp, so that CHelp is destroyed first, while the fake viewer still exists.
    qbtest::FakeHelpViewer viewer;
    CHelp help;
    help.SetViewer(viewer.path());
    STRRES_SetLocale(39);
    help.Help("de/index.html");
    // The second page can only go to the viewer's input if the first call left a running process.
    ASSERT_TRUE(help.IsRunning());
    help.Help("de/csvimport.html");
    // Six lines are due: five arguments from the start, marked "arg:", and one line read from
    // standard input, marked "in:".
    QStringList log = viewer.log(6);
    // Comes before the size check, which would leave the test at once on failure and let later
    // tests run under locale 39.
    STRRES_SetLocale(29);
    ASSERT_EQ(log.size(), 6) << log.join("|").toStdString();
    EXPECT_EQ(log[0], "arg:-collectionFile");
    EXPECT_TRUE(log[1].endsWith("/quillbox_300_de.qhc")) << log[1].toStdString();
    EXPECT_EQ(log[2], "arg:-enableRemoteControl");
    EXPECT_EQ(log[3], "arg:-showUrl");
    EXPECT_EQ(log[4], "arg:qthelp://com.brindlework.quillbox.300/doc/de/index.html");
    EXPECT_EQ(log[5], "in:setSource qthelp://com.brindlework.quillbox.300/doc/de/csvimport.html");
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST(Help, AViewerThatEndedIsStartedAgain)
{
    // This script logs one line per start and ends at once, so that CHelp is left with a finished
    // process.
    qbtest::FakeHelpViewer viewer("echo started >> \"$log\"\nexit 0\n");
    CHelp help;
    help.SetViewer(viewer.path());
    help.Help("en/index.html");
    // Waits at most 200 times 25 ms, 5 seconds. qWait() runs the event loop, through which Qt
    // reports the end of a process.
    for (int i = 0; i < 200 && help.IsRunning(); ++i)
        QTest::qWait(25);
    EXPECT_FALSE(help.IsRunning());
    help.Help("en/index.html");
    // One "started" line per process: two lines mean the second call launched a new viewer instead
    // of writing to the ended one.
    EXPECT_EQ(viewer.log(2).size(), 2);
}

TEST(Help, AMissingViewerShows690)
{
    CHelp help;
    help.SetViewer("/nonexistent/assistant");
    // Registered first, because the box comes up inside the Help() call.
    qbtest::boxes().expect(690);
    help.Help("en/index.html");
    EXPECT_FALSE(help.IsRunning());
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    // The presenter tests show these flags as a critical box with an OK button.
    EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x403u);
}

TEST(Help, CollectionsAreBuiltBesideTheProgram)
{
    // The file names have the pattern the viewer test expects after -collectionFile, one
    // collection per language.
    for (const char* lang : {"en", "de"})
        EXPECT_TRUE(QFileInfo(QString(QB_BINARY_DIR) + "/quillbox_300_" + lang + ".qhc").isFile()) << lang;
}
