// The whole-database dialogs of the main window (password, sort) and the auto-logoff.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QTest>
#include <algorithm>
#include <set>

#include "box_recorder.h"
#include "detail.h"
#include <QStandardItemModel>
#include "engine.h"
#include "enterpwd.h"
#include "glb.h"
#include "globals.h"
#include "presenter_qt.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "refformat.h"
#include "setpassword.h"
#include "sort.h"
#include "strres.h"
#include "support_window.h"

using qbwin::ModalDriver;
using qbwin::On;
using qbwin::Texts;

namespace {

// Shared fixture for the dialog tests. A test builds a database file, opens it in the real window,
// queues its answers to dialogs (ModalDriver steps) and to message boxes (boxes().expect), and
// then starts the action, because the action blocks until its modal dialog has closed. Afterwards
// driver.left() must be 0, which shows that each queued step met its dialog, and the file is read
// back with qbref.
class WindowDialogs : public qbwin::WindowTest {
protected:
    Ui_QuillboxClass& ui() const { return window->form(); }
    CQuillboxView* view() const { return window->recordList(); }
    // ASSERT_TRUE returns from this helper alone, so after a failed open the calling test runs on
    // with the failure recorded. No step is queued for a password prompt, so it suits unprotected
    // files.
    void Open(const std::string& path) { ASSERT_TRUE(window->OpenFile(QString::fromStdString(path))); }
    // Opens a protected file. The prompt appears inside OpenFile, so its step is queued first; the
    // minutes go in before the click on OK because that click ends the prompt. With 0 minutes no
    // auto-logoff is started.
    void OpenWith(const std::string& path, const char* password, int minutes = 0)
    {
        ModalDriver driver;
        driver.then(On<CEnterPwd>([&](CEnterPwd* prompt) {
            prompt->form().IDCSetTime->setValue(minutes);
            prompt->form().IDCPassword->setText(password);
            QTest::mouseClick(prompt->form().okButton, Qt::LeftButton);
        }));
        EXPECT_TRUE(window->OpenFile(QString::fromStdString(path)));
        EXPECT_EQ(driver.left(), 0u);
    }
};

// Replaces the text of a field by key presses, which pass through the field's input handling,
// whereas setText skips validators and emits no textEdited. Without clear() the second password
// would be added to the first: "KiimhSvTQ" rather than "SvTQ".
void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// A step that cancels the progress dialog once it shows at least percent (and, when given,
// the label).
ModalDriver::Step CancelAt(int percent, const QString& label = QString())
{
    return [percent, label](QWidget* w) {
        QProgressDialog* progress = qobject_cast<QProgressDialog*>(w);
        // Returning false leaves the step waiting, so it is tried again as the progress grows. The
        // label matters where one run shows two stages: without it a cancel at 50 could hit the
        // sorting instead of the writing.
        if (!progress || progress->value() < percent || (!label.isEmpty() && progress->labelText() != label))
            return false;
        progress->cancel();
        return true;
    };
}

// Damages the field sequence of record index of a plain database.
void Damage(const std::string& path, size_t index)
{
    qbref::File db = qbref::parseFile(path);
    ASSERT_GT(db.records.size(), index);
    std::string bytes = qbref::readFile(path);
    // One byte is overwritten in place, so the file keeps its length and the other records their
    // offsets.
    bytes[db.records[index].offset + 30] = '\xff';
    qbtest::writeFile(path, bytes);
}

}  // namespace

// Takes one file through plain, password P, password Q and plain again. Each stage opens what the
// one before wrote, so their order cannot be changed. The same driver is refilled for the next
// stage once its earlier steps have run.
TEST_F(WindowDialogs, PasswordSetThenReopenChangeAndRemoveThroughTheDialogs)
{
    const std::string path = Path("secret.qbd");
    qbwin::MakeNumbered(path, 300);
    Open(path);
    ui().actionFirst->trigger();
    // Pins the two sample passwords to both sides of the limit: with quality 29 Apply stays
    // disabled even though both fields match, with 30 it is enabled. If the quality measure
    // changes, these lines fail first and new samples are needed.
    ASSERT_EQ(GLB_CheckPassWordQuality("Kiimh", 16), 29);
    ASSERT_EQ(GLB_CheckPassWordQuality("SvTQ", 16), 30);

    // Set P.
    ModalDriver driver;
    driver.then(On<CSetPassWord>([](CSetPassWord* d) {
        Ui::IDDSetPwd& f = d->form();
        EXPECT_EQ(d->windowTitle(), "Set, reset database passwords");
        EXPECT_FALSE(f.IDCOldPwd->isEnabled());
        EXPECT_FALSE(f.IDCApply->isEnabled());
        EXPECT_FALSE(f.IDCDeletePwd->isEnabled());
        Type(f.IDCNewPwd, "Kiimh");
        Type(f.IDCConfPwd, "Kiimh");
        EXPECT_EQ(f.IDCQuality->value(), 29);
        EXPECT_FALSE(f.IDCApply->isEnabled());
        Type(f.IDCNewPwd, "SvTQ");
        EXPECT_FALSE(f.IDCApply->isEnabled());
        Type(f.IDCConfPwd, "svtq");
        EXPECT_FALSE(f.IDCApply->isEnabled());
        Type(f.IDCConfPwd, "SvTQ");
        EXPECT_TRUE(f.IDCApply->isEnabled());
        EXPECT_FALSE(f.IDCDeletePwd->isEnabled());
        // A password that could never be entered again cannot be typed.
        Type(f.IDCNewPwd, "Abcdefgh#1234567x");
        // The kept text has 8 + 1 + 7 = 16 characters; the x is the 17th and is dropped. The
        // old-password field is disabled at this stage, so its limit is read from maxLength
        // instead of being typed against.
        EXPECT_EQ(f.IDCNewPwd->text(), "Abcdefgh#1234567");
        Type(f.IDCConfPwd, "Abcdefgh#1234567x");
        EXPECT_EQ(f.IDCConfPwd->text(), "Abcdefgh#1234567");
        EXPECT_EQ(f.IDCOldPwd->maxLength(), 16);
        Type(f.IDCNewPwd, "Pa55#word");
        Type(f.IDCConfPwd, "Pa55#word");
        QTest::mouseClick(f.IDCApply, Qt::LeftButton);
    }));
    // The question comes up inside the blocked trigger(), during the click on Apply, so its answer
    // has to be registered beforehand.
    qbtest::boxes().expect(522, OSAL_BTN_YES);
    ui().actionPassword->trigger();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbtest::boxes().log().at(0).flags, 0x14002u);
    EXPECT_EQ(view()->topLevelItemCount(), 0);
    EXPECT_FALSE(ui().actionNext->isEnabled());
    EXPECT_TRUE(GLB_pEngine->HasPassword());
    qbref::File db = qbref::parseFile(path);
    EXPECT_EQ(db.header.security, 0x02000030u);
    EXPECT_EQ(db.header.count, 300u);
    ASSERT_EQ(db.records.size(), 300u);
    EXPECT_TRUE(qbref::plainTexts(db.records[0]).empty());  // cipher text
    EXPECT_EQ(db.records[0].data.size() % 16, 0u);

    // Reopen with P; change it to Q (no question, the old password needed).
    qbtest::boxes().clear();
    OpenWith(path, "Pa55#word");
    ui().actionFirst->trigger();
    EXPECT_EQ(view()->topLevelItem(0)->text(0), "Name 0");
    driver.then(On<CSetPassWord>([](CSetPassWord* d) {
        Ui::IDDSetPwd& f = d->form();
        EXPECT_TRUE(f.IDCOldPwd->isEnabled());
        Type(f.IDCNewPwd, "Qu1et!Lake");
        Type(f.IDCConfPwd, "Qu1et!Lake");
        EXPECT_FALSE(f.IDCApply->isEnabled());  // no old password yet
        Type(f.IDCOldPwd, "Pa55#word");
        EXPECT_TRUE(f.IDCApply->isEnabled());
        QTest::mouseClick(f.IDCApply, Qt::LeftButton);
    }));
    window->Password();
    EXPECT_EQ(driver.left(), 0u);
    // The log was cleared before this stage, so an empty log shows that changing a password asks
    // no question 522, unlike setting the first one or removing it.
    EXPECT_TRUE(qbtest::boxes().log().empty());
    qbtest::boxes().expect(667);
    ModalDriver wrong;
    wrong.then(On<CEnterPwd>([](CEnterPwd* p) {
        p->form().IDCPassword->setText("Pa55#word");
        QTest::mouseClick(p->form().okButton, Qt::LeftButton);
    }));
    EXPECT_FALSE(window->OpenFile(QString::fromStdString(path)));
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({667}));
    OpenWith(path, "Qu1et!Lake");

    // Remove with Q.
    qbtest::boxes().clear();
    // Removal needs the old password alone: with the two new fields empty, Delete is enabled and
    // Apply is not.
    driver.then(On<CSetPassWord>([](CSetPassWord* d) {
        Ui::IDDSetPwd& f = d->form();
        Type(f.IDCOldPwd, "Qu1et!Lake");
        EXPECT_TRUE(f.IDCDeletePwd->isEnabled());
        EXPECT_FALSE(f.IDCApply->isEnabled());
        qbtest::boxes().expect(522, OSAL_BTN_YES);
        QTest::mouseClick(f.IDCDeletePwd, Qt::LeftButton);
    }));
    window->Password();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_FALSE(GLB_pEngine->HasPassword());
    db = qbref::parseFile(path);
    EXPECT_EQ(db.header.security, 0u);
    EXPECT_TRUE(db.hashMatches);
    ASSERT_EQ(db.records.size(), 300u);
    // Record 299 is the last of 300 numbered from 0, so readable texts here show that the
    // decryption reached the end of the file.
    EXPECT_EQ(qbref::plainTexts(db.records[299]), Texts({"Name 299", "Phone 299", "Note 299"}));
    Open(path);  // no password prompt any more
}

// Checks that a rewrite which does not finish has no effect: the file keeps its bytes, the engine
// its password state, the list its rows, and the dialog stays open. The causes are a cancel, a No
// to the question and a damaged record.
TEST_F(WindowDialogs, APasswordRewriteCancelledOrFailedLeavesTheFileAndTheDialog)
{
    const std::string path = Path("cancel.qbd");
    qbwin::MakeNumbered(path, 300);
    const std::string plain = qbref::readFile(path);
    Open(path);
    ui().actionFirst->trigger();
    // Encryption cancelled at the start and in the middle; the dialog stays, the list too.
    for (int percent : {1, 50}) {
        SCOPED_TRACE(percent);
        ModalDriver driver;
        // The steps follow the screen: Apply starts the rewrite, CancelAt waits for its progress
        // dialog, and the third step finds the password dialog still visible and closes it.
        // Without that last click Password() would not return.
        driver.then(On<CSetPassWord>([](CSetPassWord* d) {
                  Type(d->form().IDCNewPwd, "Pa55#word");
                  Type(d->form().IDCConfPwd, "Pa55#word");
                  QTest::mouseClick(d->form().IDCApply, Qt::LeftButton);
              }))
            .then(CancelAt(percent))
            .then(On<CSetPassWord>([](CSetPassWord* d) {
                EXPECT_TRUE(d->isVisible());
                QTest::mouseClick(d->form().cancelButton, Qt::LeftButton);
            }));
        qbtest::boxes().clear();
        qbtest::boxes().expect(522, OSAL_BTN_YES);
        window->Password();
        EXPECT_EQ(driver.left(), 0u);
        EXPECT_EQ(qbref::readFile(path), plain);
        EXPECT_FALSE(GLB_pEngine->HasPassword());
        // 51 rows are the first page of the 300 records. An accepted rewrite would have left 0, so
        // the unchanged count shows that the cancel was not treated as success.
        EXPECT_EQ(view()->topLevelItemCount(), 51);
    }

    // Decryption cancelled in the middle, and answered No at its question.
    qbwin::Protect(path, "Pa55#word");
    const std::string locked = qbref::readFile(path);
    OpenWith(path, "Pa55#word");
    ui().actionFirst->trigger();
    ModalDriver driver;
    driver.then(On<CSetPassWord>([](CSetPassWord* d) {
              Type(d->form().IDCOldPwd, "Pa55#word");
              // The same question is answered twice in one dialog: No leaves the dialog open with
              // nothing done, Yes starts the decryption that CancelAt(50) then stops. Each answer
              // is registered just before its click.
              qbtest::boxes().expect(522, OSAL_BTN_NO);
              QTest::mouseClick(d->form().IDCDeletePwd, Qt::LeftButton);
              EXPECT_TRUE(d->isVisible());
              qbtest::boxes().expect(522, OSAL_BTN_YES);
              QTest::mouseClick(d->form().IDCDeletePwd, Qt::LeftButton);
          }))
        .then(CancelAt(50))
        .then(On<CSetPassWord>([](CSetPassWord* d) { QTest::mouseClick(d->form().cancelButton, Qt::LeftButton); }));
    window->Password();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbref::readFile(path), locked);
    EXPECT_TRUE(GLB_pEngine->HasPassword());
    EXPECT_EQ(view()->topLevelItemCount(), 51);

    // A failure of the engine is not taken for success: the dialog stays, the list is kept.
    const std::string damaged = Path("damaged.qbd");
    qbwin::MakeNumbered(damaged, 60);
    // Index 57 of 60 lies beyond the first page (rows 0 to 50), so First can still fill the list,
    // and the damage sits near the end of what the rewrite has to read. The file must stay
    // unchanged even then.
    Damage(damaged, 57);
    const std::string bytes = qbref::readFile(damaged);
    Open(damaged);
    ui().actionFirst->trigger();
    qbtest::boxes().clear();
    driver.then(On<CSetPassWord>([](CSetPassWord* d) {
        Type(d->form().IDCNewPwd, "Pa55#word");
        Type(d->form().IDCConfPwd, "Pa55#word");
        qbtest::boxes().expect(643);
        QTest::mouseClick(d->form().IDCApply, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        QTest::mouseClick(d->form().cancelButton, Qt::LeftButton);
    }));
    // Registered before Password() and so ahead of box 643, which the step adds once it runs:
    // question 522 is answered first, then the engine reports the failure.
    qbtest::boxes().expect(522, OSAL_BTN_YES);
    window->Password();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbref::readFile(damaged), bytes);
    EXPECT_FALSE(GLB_pEngine->HasPassword());
    EXPECT_EQ(view()->topLevelItemCount(), 51);
}

namespace {

// One run of the sort dialog. The keys are column numbers from 0, purge is the state of the delete
// check box, and name labels a failure in the trace.
struct SortCase {
    const char* name;
    int key1;
    bool descending1;
    int key2;
    bool descending2;
    bool purge;
};

// The (Last, First) pairs of the valid and, unless purged, invalidated records, in file order.
std::vector<std::string> Order(const qbref::File& db)
{
    std::vector<std::string> out;
    for (const qbref::Record& r : db.records) {
        const std::vector<std::string> texts = qbref::plainTexts(r);
        out.push_back(texts.at(0) + "," + texts.at(1) + (r.flag ? "*" : ""));
    }
    return out;
}

}  // namespace

// Compares the sorted file with an order computed here by std::stable_sort. In the third case,
// city and then last name descending, Bonn gives Young Al and Baker Dan, Kiel Miller Bo*, Oslo
// Miller Cy and Adams Zoe, Rome Young Eve and Adams Amy.
TEST_F(WindowDialogs, SortOrdersByTwoKeysAndPurgesDeletedRecords)
{
    const std::vector<Texts> people = {{"Young", "Eve", "Rome"},  {"Adams", "Zoe", "Oslo"}, {"Young", "Al", "Bonn"},
                                       {"Miller", "Bo", "Kiel"},  {"Adams", "Amy", "Rome"}, {"Miller", "Cy", "Oslo"},
                                       {"Baker", "Dan", "Bonn"}};
    const SortCase cases[] = {
        {"last then first", 0, false, 1, false, true},
        {"last descending then first", 0, true, 1, false, true},
        {"city then last descending, deleted kept", 2, false, 0, true, false},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("people.qbd");
        qbwin::MakeDatabase(path, {"Last", "First", "City"}, people);
        qbwin::Invalidate(path, {3});  // Miller, Bo
        Open(path);
        ui().actionFirst->trigger();
        std::vector<Texts> kept;
        for (size_t i = 0; i < people.size(); ++i)
            if (i != 3 || !c.purge)
                kept.push_back(people[i]);
        // The second key decides only when the first is equal. Both comparisons are strict, so two
        // records equal in both keys compare false either way, which stable_sort requires.
        std::stable_sort(kept.begin(), kept.end(), [&](const Texts& a, const Texts& b) {
            if (a[size_t(c.key1)] != b[size_t(c.key1)])
                return c.descending1 ? a[size_t(c.key1)] > b[size_t(c.key1)] : a[size_t(c.key1)] < b[size_t(c.key1)];
            return c.descending2 ? a[size_t(c.key2)] > b[size_t(c.key2)] : a[size_t(c.key2)] < b[size_t(c.key2)];
        });
        std::vector<std::string> expected;
        for (const Texts& t : kept)
            expected.push_back(t[0] + "," + t[1] + (t[0] == "Miller" && t[1] == "Bo" ? "*" : ""));
        ModalDriver driver;
        // The defaults are checked in each case before the choices are made. After the descending
        // choice of the second case the third must find Ascending checked again, so choices do not
        // carry over from one dialog to the next.
        driver.then(On<CSort>([&](CSort* d) {
            Ui::IDDSort& f = d->form();
            EXPECT_EQ(f.IDCSortFirst->count(), 3);
            EXPECT_EQ(f.IDCSortFirst->currentText(), "Last");
            EXPECT_EQ(f.IDCSortSecond->currentText(), "First");
            EXPECT_TRUE(f.IDCAscending1->isChecked());
            EXPECT_TRUE(f.IDCAscending2->isChecked());
            EXPECT_TRUE(f.IDCDelete->isChecked());
            f.IDCSortFirst->setCurrentIndex(c.key1);
            f.IDCSortSecond->setCurrentIndex(c.key2);
            (c.descending1 ? f.IDCDescending1 : f.IDCAscending1)->setChecked(true);
            (c.descending2 ? f.IDCDescending2 : f.IDCAscending2)->setChecked(true);
            f.IDCDelete->setChecked(c.purge);
            QTest::mouseClick(f.IDCSort, Qt::LeftButton);
        }));
        ui().actionSort->trigger();
        EXPECT_EQ(driver.left(), 0u);
        qbref::File db = qbref::parseFile(path);
        EXPECT_EQ(Order(db), expected);
        // The header count includes a kept invalidated record: 6 after purging, 7 in the third
        // case.
        EXPECT_EQ(db.header.count, u32(expected.size()));
        EXPECT_TRUE(db.hashMatches);
        EXPECT_EQ(view()->topLevelItemCount(), 0);  // an accepted sort empties the list
        EXPECT_FALSE(ui().actionNext->isEnabled());
        EXPECT_FALSE(ui().actionPrevious->isEnabled());
    }
    EXPECT_TRUE(qbtest::boxes().log().empty());

    // One field: both lists show it and the second group is off.
    const std::string single = Path("single.qbd");
    qbwin::MakeDatabase(single, {"Only"}, {{"b"}, {"a"}});
    Open(single);
    ModalDriver driver;
    driver.then(On<CSort>([](CSort* d) {
        Ui::IDDSort& f = d->form();
        EXPECT_EQ(f.IDCSortSecond->currentText(), "Only");
        EXPECT_FALSE(f.IDCSortSecond->isEnabled());
        EXPECT_FALSE(f.IDCAscending2->isEnabled());
        EXPECT_FALSE(f.IDCDescending2->isEnabled());
        QTest::mouseClick(f.IDCSort, Qt::LeftButton);
    }));
    window->Sort();
    EXPECT_EQ(qbref::plainTexts(qbref::parseFile(single).records.at(0)).at(0), "a");
}

// Follows the sort through its two stages, sorting and writing, then cancels it in the second and
// lastly runs it into a damaged record. All parts use one file: the first run purges record 5,
// which leaves 399 records for the rest.
TEST_F(WindowDialogs, SortProgressLabelsCancelAndFailure)
{
    const std::string path = Path("big.qbd");
    qbwin::MakeNumbered(path, 400);
    qbwin::Invalidate(path, {5});
    Open(path);
    ui().actionFirst->trigger();

    // Both sorts of the run tell when the sorted file is being written.
    for (bool purge : {true, false}) {
        SCOPED_TRACE(purge);
        std::vector<QString> labels;
        QTimer watch;
        // A timer with interval 0 fires whenever events are processed, also while the sort keeps
        // its progress dialog up. A label is stored only when it differs from the last one, so one
        // that stays for many ticks counts once.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QProgressDialog* p = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
                if (labels.empty() || labels.back() != p->labelText())
                    labels.push_back(p->labelText());
        });
        watch.start(0);
        ModalDriver driver;
        driver.then(On<CSort>([purge](CSort* d) {
            d->form().IDCDelete->setChecked(purge);
            QTest::mouseClick(d->form().IDCSort, Qt::LeftButton);
        }));
        window->Sort();
        watch.stop();
        EXPECT_EQ(driver.left(), 0u);
        EXPECT_EQ(labels, std::vector<QString>({purge ? "Sorting and cleaning database..." : "Sorting database...",
                                                "Sorted base is stored, please wait....."}));
    }

    // Cancelled while the sorted file is written: the file as it was, the dialog still open.
    ui().actionFirst->trigger();
    const std::string bytes = qbref::readFile(path);
    ModalDriver driver;
    // The label makes CancelAt pass over the sorting stage even if that one goes beyond 50, so the
    // cancel falls while the sorted file is being written.
    driver.then(On<CSort>([](CSort* d) { QTest::mouseClick(d->form().IDCSort, Qt::LeftButton); }))
        .then(CancelAt(50, "Sorted base is stored, please wait....."))
        .then(On<CSort>([](CSort* d) {
            EXPECT_TRUE(d->isVisible());
            QTest::mouseClick(d->form().cancelButton, Qt::LeftButton);
        }));
    window->Sort();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbref::readFile(path), bytes);
    EXPECT_EQ(view()->topLevelItemCount(), 51);

    // A failure is shown by the engine and not taken for success.
    Damage(path, 300);
    const std::string damaged = qbref::readFile(path);
    Open(path);
    ui().actionFirst->trigger();
    driver.then(On<CSort>([](CSort* d) {
        // Two boxes are expected here, in this order. The log is not cleared in this test, so the
        // later check of ids() also shows that the earlier runs raised none.
        qbtest::boxes().expect(643);
        qbtest::boxes().expect(623);
        QTest::mouseClick(d->form().IDCSort, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->form().cancelButton, Qt::LeftButton);
    }));
    window->Sort();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({643, 623}));
    EXPECT_EQ(qbref::readFile(path), damaged);
    EXPECT_EQ(view()->topLevelItemCount(), 51);
}

// ---- auto-logoff ---------------------------------------------------------------------------------

namespace {

// Checks the state after an auto-logoff: engine and timer gone, the welcome header over an empty
// list, no modal dialog left. The title still carries the file name. Only the last box is
// examined, so the log may hold earlier ones.
void ExpectLoggedOff(Quillbox* window, const char* title)
{
    EXPECT_EQ(GLB_pEngine, nullptr);
    EXPECT_EQ(window->recordList()->headerItem()->text(0), "Welcome to Quillbox. No database open.");
    EXPECT_EQ(window->recordList()->topLevelItemCount(), 0);
    EXPECT_FALSE(window->form().actionSort->isEnabled());
    EXPECT_EQ(window->windowTitle(), QString("Quillbox - ") + title);
    EXPECT_EQ(window->autoLogoffTimer(), nullptr);
    EXPECT_FALSE(window->autoLogoffRunning());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_FALSE(qbtest::boxes().log().empty());
    EXPECT_EQ(qbtest::boxes().log().back().id, 527u);
    EXPECT_EQ(qbtest::boxes().log().back().flags, 0x1u);
}

// Link between a test and BoxWithLogoff, which as a plain function can capture nothing: the test
// sets the window before installing it and reads the answer from g_asked afterwards.
Quillbox* g_window = nullptr;
u32 g_asked = 0;

// A real box for question 529, during which the auto-logoff's time comes; others are recorded.
u32 BoxWithLogoff(const OSAL_BOX& box)
{
    if (box.id != 529)
        return qbtest::boxes().present(box);
    // Queued before the box opens, because PRESENTER_ShowBox returns only with an answer. The zero
    // timer then fires in the box's event loop, and TimerEvent runs while the question is on
    // screen.
    QTimer::singleShot(0, g_window, &Quillbox::TimerEvent);
    g_asked = PRESENTER_ShowBox(QString::fromUtf8(box.title), QString::fromUtf8(box.text), box.flags);
    return g_asked;
}

}  // namespace

// Follows the timer through a series of opens: a protected database starts it with the minutes of
// its prompt, while an unprotected one, a new one or Close removes it. The interval is in
// milliseconds: 1 minute gives 60000, 30 give 1800000.
TEST_F(WindowDialogs, AutoLogoffArmingFollowsTheOpenDatabase)
{
    const std::string locked = Path("locked.qbd");
    const std::string other = Path("other.qbd");
    const std::string plain = Path("plain.qbd");
    for (const std::string& p : {locked, other}) {
        qbwin::MakeNumbered(p, 2);
        qbwin::Protect(p, "Pa55#word");
    }
    qbwin::MakeNumbered(plain, 2);
    OpenWith(locked, "Pa55#word", 1);
    ASSERT_NE(window->autoLogoffTimer(), nullptr);
    EXPECT_EQ(window->autoLogoffInterval(), 60000u);
    EXPECT_TRUE(window->autoLogoffTimer()->isActive());
    // A cancelled prompt for another protected file keeps the running auto-logoff.
    ModalDriver driver;
    driver.then(On<CEnterPwd>([](CEnterPwd* p) { p->reject(); }));
    EXPECT_FALSE(window->OpenFile(QString::fromStdString(other)));
    EXPECT_EQ(window->autoLogoffInterval(), 60000u);
    EXPECT_TRUE(window->autoLogoffRunning());
    // 30 minutes, then an unprotected database stops it.
    OpenWith(other, "Pa55#word", 30);
    EXPECT_EQ(window->autoLogoffInterval(), 1800000u);
    Open(plain);
    EXPECT_FALSE(window->autoLogoffRunning());
    EXPECT_EQ(window->autoLogoffTimer(), nullptr);
    // A new database stops it too, and Close.
    OpenWith(locked, "Pa55#word", 5);
    // New opens the field editor, matched here as a plain QDialog, so its file name field is
    // looked up by object name. "made" gets the default folder and the extension .qbd.
    driver.then(On<QDialog>([&](QDialog* editor) {
        editor->findChild<QLineEdit*>("IDCFileName")->setText("made");
        editor->accept();
    }));
    window->New();
    EXPECT_EQ(std::string(GLB_pEngine->GetPath()), Path("made.qbd"));
    EXPECT_FALSE(window->autoLogoffRunning());
    OpenWith(locked, "Pa55#word", 5);
    window->Close();
    EXPECT_FALSE(window->autoLogoffRunning());
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST_F(WindowDialogs, AutoLogoffWithTheListAndWithAnOpenDialog)
{
    const std::string path = Path("locked.qbd");
    qbwin::MakeNumbered(path, 80);
    qbwin::Protect(path, "Pa55#word");
    OpenWith(path, "Pa55#word", 1);
    ui().actionFirst->trigger();
    view()->setCurrentItem(view()->topLevelItem(3));
    ui().actionCopy->trigger();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(GLB_pClipBoardMIME));
    qbtest::boxes().expect(527);
    // Calls the timer's handler directly, so the test need not wait out the minute.
    window->TimerEvent();
    ExpectLoggedOff(window, "locked.qbd");
    const QMimeData* left = QApplication::clipboard()->mimeData();
    // The logoff also takes the copied record off the clipboard. mimeData() can return null, hence
    // the test of the pointer first.
    EXPECT_FALSE(left && left->hasFormat(GLB_pClipBoardMIME));

    // The sort dialog open, not sorting: it closes, and the sort is not done.
    const std::string bytes = qbref::readFile(path);
    OpenWith(path, "Pa55#word", 1);
    ModalDriver driver;
    // The step clicks nothing in the sort dialog, so Sort() can return only because the logoff
    // closes it.
    driver.then(On<CSort>([&](CSort*) {
        qbtest::boxes().expect(527);
        window->TimerEvent();
    }));
    window->Sort();
    EXPECT_EQ(driver.left(), 0u);
    ExpectLoggedOff(window, "locked.qbd");
    EXPECT_EQ(qbref::readFile(path), bytes);
}

TEST_F(WindowDialogs, AutoLogoffWhileAMessageBoxIsOpen)
{
    const std::string path = Path("locked.qbd");
    qbwin::MakeNumbered(path, 5);
    qbwin::Protect(path, "Pa55#word");
    qbwin::Invalidate(path, {1}, "Pa55#word");
    OpenWith(path, "Pa55#word", 1);
    ui().actionDeleted->trigger();
    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 1);
    view()->setCurrentItem(view()->topLevelItem(0));
    const std::string bytes = qbref::readFile(path);

    g_window = window;
    g_asked = 0;
    OSAL_PRESENTER recorder = OSAL_GetPresenter();
    // Replaces the recorder for question 529; BoxWithLogoff passes other boxes, such as 527, on to
    // it. The recorder is put back right after the call so that later tests get it again.
    OSAL_SetPresenter(&BoxWithLogoff);
    qbtest::boxes().expect(527);
    window->ReactivateRecord();
    OSAL_SetPresenter(recorder);
    EXPECT_EQ(g_asked, u32(QMessageBox::No));  // the box went with its Escape answer
    ExpectLoggedOff(window, "locked.qbd");
    EXPECT_EQ(qbref::readFile(path), bytes);
}

// The timer's event arrives in the middle of a sort. The sort has to finish and write the complete
// file before the logoff follows, because it works on the engine that the logoff removes.
TEST_F(WindowDialogs, AutoLogoffDuringASortWaitsForTheSort)
{
    const std::string path = Path("locked.qbd");
    std::vector<Texts> records;
    // The names run from "Name 1000" down to "Name 601". Sorted as text, "Name 1000" comes first
    // because '1' is less than '6', and "Name 601" second.
    for (int i = 0; i < 400; ++i)
        records.push_back({"Name " + std::to_string(1000 - i), std::to_string(i)});
    qbwin::MakeDatabase(path, {"Name", "Number"}, records);
    qbwin::Protect(path, "Pa55#word");
    OpenWith(path, "Pa55#word", 1);
    ui().actionFirst->trigger();
    bool fired = false;
    ModalDriver driver;
    driver.then(On<CSort>([](CSort* d) { QTest::mouseClick(d->form().IDCSort, Qt::LeftButton); }))
        .then([&](QWidget* w) {
            QProgressDialog* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || progress->value() < 30)
                return false;
            window->TimerEvent();  // the sort goes on
            fired = true;
            // Right after the event the engine still exists and no box has come. Box 527 is
            // registered after these checks, since it belongs to the time after the sort.
            EXPECT_NE(GLB_pEngine, nullptr);
            EXPECT_TRUE(qbtest::boxes().log().empty());
            qbtest::boxes().expect(527);
            return true;
        });
    window->Sort();
    // Lets a logoff that is still waiting in the event queue run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
    EXPECT_EQ(driver.left(), 0u);
    ExpectLoggedOff(window, "locked.qbd");
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({527}));
    // The complete sorted file.
    qbref::File db = qbref::parseFile(path);
    EXPECT_EQ(db.records.size(), 400u);
    EXPECT_EQ(db.header.count, 400u);
    EXPECT_TRUE(db.hashMatches);
    OpenWith(path, "Pa55#word");
    ui().actionFirst->trigger();
    EXPECT_EQ(view()->topLevelItem(0)->text(0), "Name 1000");
    EXPECT_EQ(view()->topLevelItem(1)->text(0), "Name 601");
}

// The editor holds an unsaved change when the logoff comes, in the second pass on top of a saved
// one. Both times it must close without its question and leave the file's bytes alone.
TEST_F(WindowDialogs, AutoLogoffClosesTheRecordEditorWithoutAsking)
{
    const std::string path = Path("locked.qbd");
    qbwin::MakeNumbered(path, 5);
    qbwin::Protect(path, "Pa55#word");
    OpenWith(path, "Pa55#word", 1);
    ui().actionFirst->trigger();
    view()->setCurrentItem(view()->topLevelItem(2));
    const std::string bytes = qbref::readFile(path);
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        // The first pass uses the database opened above. Its logoff sets GLB_pEngine to null, so
        // the second pass has to open the file and choose the row again.
        if (!GLB_pEngine) {
            OpenWith(path, "Pa55#word", 1);
            ui().actionFirst->trigger();
            view()->setCurrentItem(view()->topLevelItem(2));
        }
        qbtest::boxes().clear();
        ModalDriver driver;
        driver.then(On<CDetail>([&](CDetail* editor) {
            editor->model()->item(0, 1)->setText("changed");
            if (saved)
                editor->on_IDCSave_clicked();
            editor->model()->item(0, 1)->setText("changed again");
            qbtest::boxes().expect(527);
            window->TimerEvent();  // no question 535
        }));
        ui().actionEdit->trigger();
        EXPECT_EQ(driver.left(), 0u);
        ExpectLoggedOff(window, "locked.qbd");
        EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({527}));
        EXPECT_EQ(qbref::readFile(path), bytes);  // nothing written to the closed database
    }
}
