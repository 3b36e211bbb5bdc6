// A directory server that stops answering never freezes the window: Test, Next, Fetch,
// Browse, expanding a container and the entry pages wait on a worker thread behind the wait
// dialog, the event loop keeps running, and Cancel, Escape or closing the window end the wait
// at once, long before the source's time-out (30 s), with no message about the failure the
// user caused.  The stand-in (tests/support/ldap_standin.h) accepts and never answers, or
// passes connections on to the test slapd until it is told to stall.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "ldap_standin.h"
#include "ldap_wait.h"
#include "ldappicker.h"
#include "pdsdrive.h"

extern "C" const char* __asan_default_options()
{
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

// The source's own time-out stays as it is: a wait that ended before it was ended by the user.
constexpr qint64 kWellBeforeTheTimeOutMs = 10000;
// Event-loop passes seen while waiting before the user gives up.
constexpr int kTicksBeforeCancel = 10;

QWidget* WaitDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(LDAP_WAIT_DIALOG) && w->isVisible()) return w;
    return nullptr;
}

// How the user ends the wait.
enum class Way { CancelButton, EscapeInTheDialog, CloseTheWindow, EscapeInTheWindow };

struct WayCase {
    const char* what;
    Way way;
};
const WayCase kWays[] = {
    {"the Cancel button", Way::CancelButton},
    {"Escape in the wait dialog", Way::EscapeInTheDialog},
    {"closing the window", Way::CloseTheWindow},
    {"Escape in the window", Way::EscapeInTheWindow},
};

// Watches the event loop while a call waits; after a few passes with the wait dialog open it
// ends the wait the way given and notes the time.
class Watch {
public:
    Watch(QWidget* window, Way way) : m_window(window), m_way(way)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }
    // Milliseconds from the user's action to the end of the wait; -1 when it never came.
    qint64 Finish()
    {
        m_timer.stop();
        return m_acted ? m_since.elapsed() : -1;
    }
    int ticks = 0;

private:
    void Tick()
    {
        QWidget* dialog = WaitDialog();
        if (!dialog || m_acted) return;
        if (++ticks < kTicksBeforeCancel) return;
        m_acted = true;
        m_since.start();
        switch (m_way) {
        case Way::CancelButton:
            dialog->findChild<QPushButton*>(QLatin1String(LDAP_WAIT_CANCEL))->click();
            break;
        case Way::EscapeInTheDialog:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Way::CloseTheWindow:
            m_window->window()->close();
            break;
        case Way::EscapeInTheWindow: {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_window, &press);
            break;
        }
        }
    }

    QWidget* m_window;
    Way m_way;
    QTimer m_timer;
    QElapsedTimer m_since;
    bool m_acted = false;
};

class Stall : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdstest::FreshRun(dir.path());
        QSettings().remove("Settings/LDAPTimeout");  // the default: 30 s
        LDAP_SetWaitDelay(0);
        page.reset(new CPDSILDAPLogon(state, nullptr));
        page->show();
    }
    void TearDown() override
    {
        page.reset();
        state.TearDown();
        LDAP_SetWaitDelay(400);
    }
    void Aim(uint16_t port)
    {
        pdstest::FillLogon(page.get(), pdstest::Server() ? pdstest::People() : "ou=People,dc=example,dc=com");
        page->IDCHost->setText("127.0.0.1");
        page->IDCPort->setText(QString::number(port));
    }
    // Runs what while w watches; checks that the loop ran and the wait ended soon after the
    // user's action, with no box.
    void Expect(Watch& w, const std::function<void()>& what)
    {
        qbtest::boxes().clear();
        what();
        const qint64 ms = w.Finish();
        EXPECT_GE(w.ticks, kTicksBeforeCancel) << "the event loop did not run while waiting";
        EXPECT_GE(ms, 0) << "the wait dialog never showed";
        EXPECT_LT(ms, kWellBeforeTheTimeOutMs);
        EXPECT_TRUE(qbtest::boxes().log().empty()) << qbtest::boxes().log().front().id;
        EXPECT_EQ(WaitDialog(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    qbtest::TempDir dir;
    CPDSIState state;
    std::unique_ptr<CPDSILDAPLogon> page;
};

TEST_F(Stall, SilentServerTestAndNextEndOnEveryWayOfCancelling)
{
    qbtest::LDAPStandIn silent;
    ASSERT_NE(silent.port(), 0);
    Aim(silent.port());
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.what);
        {
            Watch w(page.get(), c.way);
            Expect(w, [&] { page->IDCTest->click(); });
        }
        {
            // Next: the page stays, the connection is torn down, and no 587 is shown.
            Watch w(page.get(), c.way);
            bool valid = true;
            Expect(w, [&] { valid = page->validatePage(); });
            EXPECT_FALSE(valid);
            EXPECT_EQ(state.m_pWrapper, nullptr);
        }
        // A window closed during a wait closes once the wait is over.
        QCoreApplication::processEvents();
        EXPECT_EQ(page->isVisible(), c.way != Way::CloseTheWindow);
        page->show();
    }
    // The page still works: Fetch after all that waits again and ends again.
    Watch w(page.get(), Way::CancelButton);
    Expect(w, [&] { page->IDCFetch->click(); });
    EXPECT_EQ(page->IDCBaseDNs->count(), 0);
}

// While a call waits, the windows open before it take no input, but a window opened during the
// wait - the box of a message or a question the worker shows - takes it as ever, Escape too.
TEST_F(Stall, AMessageShownDuringTheWaitTakesInput)
{
    QPushButton before("held");
    before.show();
    int heldClicks = 0, boxClicks = 0;
    QObject::connect(&before, &QPushButton::clicked, [&] { ++heldClicks; });
    std::atomic<bool> release{false};
    std::unique_ptr<QPushButton> box;
    QTimer::singleShot(20, [&] {
        box.reset(new QPushButton("a message of the worker's"));
        QObject::connect(box.get(), &QPushButton::clicked, [&] { ++boxClicks; });
        box->show();
        QTest::mouseClick(box.get(), Qt::LeftButton);
        QTest::keyClick(box.get(), Qt::Key_Escape);
        QTest::mouseClick(&before, Qt::LeftButton);
        release = true;
    });
    const bool ended = LDAP_Wait(page.get(), [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    EXPECT_TRUE(ended) << "Escape in the message cancelled the wait";
    EXPECT_EQ(boxClicks, 1);
    EXPECT_EQ(heldClicks, 0);
    QTest::mouseClick(&before, Qt::LeftButton);  // after the wait: as ever
    EXPECT_EQ(heldClicks, 1);
}

// The program quitting during the wait (a quit signal ends the event loops): the wait ends at
// once, and the program's own loop ends with the signal's code.
TEST_F(Stall, QuittingEndsTheWait)
{
    qbtest::LDAPStandIn silent;
    Aim(silent.port());
    QElapsedTimer sinceQuit;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (!WaitDialog() || sinceQuit.isValid()) return;
        sinceQuit.start();
        QCoreApplication::exit(128 + 15);
    });
    quit.start(20);
    qint64 ended = -1;
    QTimer::singleShot(0, [&] {
        qbtest::boxes().clear();
        page->IDCTest->click();
        ended = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
    });
    EXPECT_EQ(QApplication::exec(), 128 + 15);
    ASSERT_GE(ended, 0) << "the wait dialog never showed";
    EXPECT_LT(ended, kWellBeforeTheTimeOutMs);
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(WaitDialog(), nullptr);
}

// A server behind a link that drops every packet: the connection is never completed.  Cancel
// ends that wait too, and without Cancel the time-out ends it as before.
TEST_F(Stall, AConnectionNeverCompletedEndsOnCancelAndAtTheTimeOut)
{
    qbtest::UnreachablePort unreachable;
    ASSERT_NE(unreachable.port(), 0);
    Aim(unreachable.port());
    {
        Watch w(page.get(), Way::CancelButton);
        Expect(w, [&] { page->IDCTest->click(); });
    }

    QSettings().setValue("Settings/LDAPTimeout", "0.3");
    CLDAPWrapper wrapper;
    CLDAPProfile* profile = page->CreateLogonProfile(false);
    qbtest::boxes().expect(767);
    EXPECT_FALSE(wrapper.Logon(profile));
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, std::to_string(LDAP_TIMEOUT) + " (" + ldap_err2string(LDAP_TIMEOUT) + ")");
    wrapper.End();
}

TEST_F(Stall, AStalledServerDuringFetchBrowseExpandAndThePages)
{
    PDS_NEED_SLAPD();
    qbtest::LDAPStandIn standIn(static_cast<uint16_t>(pdstest::Server()->port));
    Aim(standIn.port());

    // Through the stand-in while it passes things on, Test works as ever.
    qbtest::boxes().expect(592);
    page->IDCTest->click();
    ASSERT_TRUE(qbtest::boxes().log().size() == 1);

    standIn.stall();
    {
        Watch w(page.get(), Way::CancelButton);
        Expect(w, [&] { page->IDCFetch->click(); });
        EXPECT_EQ(page->IDCBaseDNs->count(), 0);
    }
    {
        // Browse: the logon waits, is cancelled, and no picker opens.
        Watch w(page.get(), Way::EscapeInTheDialog);
        Expect(w, [&] { page->IDCBrowse->click(); });
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // The picker's first listing and a later expansion.
    standIn.stall(false);
    CLDAPWrapper wrapper;
    CLDAPProfile* profile = pdstest::Profile("", "(objectClass=*)", 0);
    profile->m_nPort = standIn.port();
    ASSERT_TRUE(wrapper.Logon(profile));
    {
        CLDAPPicker picker(pdstest::Server()->base.c_str(), page.get());
        CLDAPTreeModel* model = picker.Model();
        ASSERT_GT(model->rowCount(), 0);
        QModelIndex people;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == "ou=People") people = model->index(row, 0);
        ASSERT_TRUE(people.isValid());
        picker.show();
        standIn.stall();
        Watch w(&picker, Way::CancelButton);
        Expect(w, [&] { picker.IDCTree->expand(people); });
        EXPECT_FALSE(picker.IDCTree->isExpanded(people));
        ASSERT_EQ(model->rowCount(people), 1);  // the placeholder stays: it can be expanded again
        EXPECT_TRUE(static_cast<CLDAPTreeItem*>(model->NodeOf(model->index(0, 0, people)))->IsPlaceholder());
    }
    wrapper.End();

    standIn.stall(false);
    profile = pdstest::Profile("", "(objectClass=*)", 0);
    profile->m_nPort = standIn.port();
    ASSERT_TRUE(wrapper.Logon(profile));
    standIn.stall();
    {
        Watch w(page.get(), Way::CloseTheWindow);
        std::unique_ptr<CLDAPPicker> picker;
        Expect(w, [&] { picker.reset(new CLDAPPicker(pdstest::Server()->base.c_str(), page.get())); });
        EXPECT_TRUE(picker->Cancelled());
        EXPECT_EQ(picker->Model()->rowCount(), 0);
    }
    wrapper.End();

    // The entry pages of the Fields page.
    standIn.stall(false);
    profile = pdstest::Profile(pdstest::People());
    profile->m_nPort = standIn.port();
    ASSERT_TRUE(wrapper.Logon(profile));
    standIn.stall();
    {
        auto* list = new CLDAPObjectList;
        list->Create(nullptr);
        state.m_pObjectList = list;
        state.m_bListBuilt = true;
        CPDSIFields fields(state, nullptr);
        fields.show();
        Watch w(&fields, Way::EscapeInTheWindow);
        Expect(w, [&] { fields.DeployFolderContent(0); });
        EXPECT_EQ(fields.IDCList->count(), 0);
        state.ReleaseEntries();
        delete state.m_pObjectList;
        state.m_pObjectList = nullptr;
    }
    wrapper.End();
}

}  // namespace
