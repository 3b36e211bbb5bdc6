// The Qt presenter: boxes of every kind, Escape, and questions asked from a worker thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "presenter_qt.h"
#include "strres.h"

namespace {

// Puts questions through the Qt presenter and answers the boxes without a user. answerNextBox()
// has to be called before the question, since OSAL_Query() returns only after the answer; its
// timer fires in the event loop meanwhile, copies the box into a Seen and closes it. The fixture
// installs the Qt presenter and puts the former one back. A question from a worker thread also
// needs the main thread to keep processing events.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title;
    QString text;
    bool onGuiThread = false;
};

// Answers the next message box, once it shows, by a button or by the Escape key.
void answerNextBox(Seen& seen, QMessageBox::StandardButton button, bool escape = false)
{
    auto* poll = new QTimer;
    // Holds seen by reference, so the caller's Seen has to live until the box is answered.
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, button, escape]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the answer, so that no later tick touches another box. deleteLater() is
        // needed because the timer is still emitting the signal that runs this code.
        poll->stop();
        poll->deleteLater();
        // Copied before the click or key closes the box.
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.onGuiThread = QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread();
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
    poll->start(10);
}

class Presenter : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = OSAL_GetPresenter();
        PRESENTER_InstallQt();
    }
    void TearDown() override { OSAL_SetPresenter(saved); }
    OSAL_PRESENTER saved = nullptr;
};

}  // namespace

TEST_F(Presenter, KindsButtonsAndEscape)
{
    struct Case {
        u32 flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // When true, press is ignored and result is what Escape must give: OK for a lone OK
        // button, No for Yes and No, Cancel for OK and Cancel.
        bool escape;
        QMessageBox::StandardButton press;
        u32 result;
    };
    // In these rows the last hex digit goes with the icon: 3 critical, 2 warning, 4 question, 0
    // and 1 information. Flags without higher bits, such as 0x3, still get an OK button.
    const Case cases[] = {
        {0x403, QMessageBox::Critical, QMessageBox::Ok, false, QMessageBox::Ok, OSAL_BTN_OK},
        {0x3, QMessageBox::Critical, QMessageBox::Ok, true, QMessageBox::Ok, OSAL_BTN_OK},
        {0x2, QMessageBox::Warning, QMessageBox::Ok, false, QMessageBox::Ok, OSAL_BTN_OK},
        {0x1, QMessageBox::Information, QMessageBox::Ok, false, QMessageBox::Ok, OSAL_BTN_OK},
        {0x14000, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, false, QMessageBox::Yes, OSAL_BTN_YES},
        {0x14004, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, true, QMessageBox::Yes, OSAL_BTN_NO},
        {0x14003, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, false, QMessageBox::No, OSAL_BTN_NO},
        {0x400402, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, true, QMessageBox::Ok, OSAL_BTN_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Seen seen;
        answerNextBox(seen, c.press, c.escape);
        EXPECT_EQ(OSAL_Query(STRRES_Global, 848, "a.qbd", c.flags), c.result);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.title, "Quillbox Information");
        EXPECT_EQ(seen.text, "The database a.qbd already exists! Overwrite?");
    }
}

TEST_F(Presenter, QuestionFromAWorkerIsShownByTheGuiThreadWhileTheWorkerWaits)
{
    Seen seen;
    answerNextBox(seen, QMessageBox::No);
    std::atomic<bool> done{false};
    std::atomic<u32> answer{0};
    std::thread worker([&]() {
        // The answer is stored before done, so whoever sees done set also sees the answer.
        answer = OSAL_Query(STRRES_Global, 508, nullptr, 0x14004);
        done = true;
    });
    // Runs the event loop for up to about 10 seconds. Joining at once would block the very thread
    // that has to show the box.
    for (int i = 0; i < 1000 && !done; ++i)
        QTest::qWait(10);
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(answer.load(), OSAL_BTN_NO);
    EXPECT_TRUE(seen.onGuiThread);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_TRUE(seen.text.startsWith("In order to continue this operation"));
}

TEST_F(Presenter, UnknownIdShowsNoBoxFromAnyThread)
{
    // Starts at 1, so that the 0 expected below must come from the query.
    std::atomic<u32> answer{1};
    std::thread worker([&]() { answer = OSAL_Query(STRRES_Global, 567, nullptr, 0x14004); });
    // No events are processed while joining, so the query has to return without help from the GUI
    // thread.
    worker.join();
    EXPECT_EQ(answer.load(), 0u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
