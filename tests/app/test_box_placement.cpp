// Where message boxes open: over the window that asks (the modal dialog or wizard, else the
// active window), centred on it and holding the keyboard, also the box a wizard's Finish asks.
// These tests run the program's own presenter (real QMessageBoxes), each box closed from a
// timer, and put the recorder back afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWizard>
#include <functional>
#include <memory>

#include "about.h"
#include "box_recorder.h"
#include "exportcsv.h"
#include "globals.h"
#include "presenter_qt.h"
#include "quillbox.h"
#include "refformat.h"
#include "strres.h"
#include "support_window.h"

namespace {

// What a box looked like when it was up.
struct SeenBox {
    bool shown = false;
    QWidget* parent = nullptr;
    bool active = false;       // the application's active window
    bool hasFocus = false;     // the keyboard focus lies on one of its buttons
    bool overParent = false;   // its centre lies on its parent
};

class BoxPlacement : public qbwin::WindowTest {
protected:
    void SetUp() override
    {
        qbwin::WindowTest::SetUp();
        PRESENTER_InstallQt();
        QApplication::setActiveWindow(window);
    }
    void TearDown() override
    {
        qbtest::installBoxRecorder();
        qbwin::WindowTest::TearDown();
    }
    // The next message box is looked at and closed with its Escape button.
    void LookAtNextBox(qbwin::ModalDriver& driver, SeenBox& seen)
    {
        auto waited = std::make_shared<int>(0);
        driver.then([&seen, waited](QWidget* modal) {
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            // The window system activates a window that was shown with its next events.
            if (QApplication::activeWindow() != box && ++*waited < 50)
                return false;
            seen.shown = true;
            seen.parent = box->parentWidget();
            seen.active = QApplication::activeWindow() == box;
            QWidget* focus = QApplication::focusWidget();
            seen.hasFocus = focus && box->isAncestorOf(focus) && qobject_cast<QAbstractButton*>(focus);
            if (seen.parent)
                seen.overParent = seen.parent->frameGeometry().contains(box->frameGeometry().center());
            box->reject();
            return true;
        });
    }
};

}  // namespace

TEST_F(BoxPlacement, ABoxOpensOverTheWindowThatAsks)
{
    // Over the main window.
    {
        qbwin::ModalDriver driver;
        SeenBox seen;
        LookAtNextBox(driver, seen);
        OSAL_Report(STRRES_Global, 517, nullptr, OSAL_KIND_WARNING);
        EXPECT_EQ(driver.left(), 0u);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, window);
        EXPECT_TRUE(seen.overParent);
        EXPECT_TRUE(seen.active);
        EXPECT_TRUE(seen.hasFocus);
    }
    // Over a dialog the main window opened, which asks while it is open.
    {
        qbwin::ModalDriver driver;
        SeenBox seen;
        CAbout* about = nullptr;
        driver.then(qbwin::On<CAbout>([&about](CAbout* d) {
            about = d;
            QTimer::singleShot(0, d, [] { OSAL_Report(STRRES_Global, 517, nullptr, OSAL_KIND_WARNING); });
        }));
        LookAtNextBox(driver, seen);
        driver.then(qbwin::On<CAbout>([](CAbout* d) { d->accept(); }));
        window->About();
        EXPECT_EQ(driver.left(), 0u);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, about);
        EXPECT_TRUE(seen.active);
        EXPECT_TRUE(seen.hasFocus);
    }
}

TEST_F(BoxPlacement, TheQuestionOfAWizardsFinishHasTheKeyboard)
{
    const std::string database = Path("people.qbd");
    qbwin::MakeNumbered(database, 3);
    const std::string target = Path("people.csv");
    qbref::writeFile(target, "old,csv\r\n");

    qbwin::ModalDriver driver;
    SeenBox seen;
    QWizard* wizard = nullptr;
    driver.then(qbwin::On<QWizard>([&](QWizard* w) {
        wizard = w;
        for (;;) {
            if (QLineEdit* edit = w->currentPage()->findChild<QLineEdit*>("IDCSource"))
                edit->setText(QString::fromStdString(database));
            if (QLineEdit* edit = w->currentPage()->findChild<QLineEdit*>("IDCFileName"))
                edit->setText(QString::fromStdString(target));
            if (w->currentId() == w->pageIds().last())
                break;
            const int before = w->currentId();
            w->next();
            if (w->currentId() == before)
                break;  // a page refused: the test fails below
        }
        ASSERT_EQ(w->currentId(), w->pageIds().last());
        // Finish by the keyboard, as a user does: the question about the existing file follows.
        QTimer::singleShot(0, w->button(QWizard::FinishButton), &QAbstractButton::click);
    }));
    LookAtNextBox(driver, seen);  // question 688, answered No: the wizard stays
    driver.then(qbwin::On<QWizard>([](QWizard* w) { w->reject(); }));
    window->ExportCSV();
    EXPECT_EQ(driver.left(), 0u);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.parent, wizard);
    EXPECT_TRUE(seen.overParent);
    EXPECT_TRUE(seen.active) << "the box is not the active window";
    EXPECT_TRUE(seen.hasFocus) << "the box has not the keyboard";
    EXPECT_EQ(qbref::readFile(target), "old,csv\r\n");
}
