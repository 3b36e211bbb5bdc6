// What the window layers share: the field-type delegate, the engine-call adapter with its
// busy guard and the placing of a frame within its screen's room.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPoint>
#include <QRect>
#include <QCoreApplication>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <vector>

#include "box_recorder.h"
#include "enginecall.h"
#include "fieldtype.h"
#include "screenroom.h"
#include "settingskey.h"
#include "strres.h"

namespace {

// Record is a plain function without an object to write to, so its calls land in this global; the
// test that reads it clears it first.
std::vector<std::pair<long long, unsigned>> g_calls;
void Record(long long key, unsigned value) { g_calls.emplace_back(key, value); }

// Icons have no comparison of their own, so they are compared by their pixels at one fixed size.
QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

TEST(FieldTypeDelegate, OffersTheTenTypesAndReportsAChoiceWithTheCellKey)
{
    g_calls.clear();
    QWidget parent;
    CFieldType delegate(&Record, nullptr);
    QStandardItemModel model(1, 2);
    QStandardItem* cell = new QStandardItem("String");
    // The key needs more than 32 bits: cut down on its way to the callback it would arrive as
    // 0x23456789 and fail the check below.
    cell->setData(QVariant::fromValue<qlonglong>(0x123456789LL), Qt::UserRole);
    model.setItem(0, 1, cell);
    const QModelIndex index = model.index(0, 1);

    QComboBox* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), index));
    ASSERT_EQ(combo->count(), 10);
    const char* names[] = {"Void", "Number", "Date", "Phone Number", "Binary data", "String", "Boolean value",
                           "Masked Number", "Floating Point Number", "E-mail"};
    // The data of an entry is the type code and equals its position, so "String" is code 5.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(combo->itemText(i).toStdString(), names[i]);
        EXPECT_EQ(combo->itemData(i).toInt(), i);
    }

    delegate.setEditorData(combo, index);
    EXPECT_EQ(combo->currentIndex(), 5);  // the cell's text selects its entry
    // One choice has to reach three places: the cell's text, its icon and the callback, which gets
    // the cell's key and the code 3.
    combo->setCurrentIndex(3);
    delegate.setModelData(combo, &model, index);
    EXPECT_EQ(cell->text().toStdString(), "Phone Number");
    EXPECT_EQ(ImageOf(cell->icon()), ImageOf(CFieldType::FieldTypeIcon(3)));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, 0x123456789LL);
    EXPECT_EQ(g_calls[0].second, 3u);

    // A text no entry has selects nothing anew.
    cell->setText("no such type");
    // Entry 7 is neither the earlier choice nor the first entry, so a reset to either, or to no
    // entry, would be seen.
    combo->setCurrentIndex(7);
    delegate.setEditorData(combo, index);
    EXPECT_EQ(combo->currentIndex(), 7);
}

TEST(FieldTypeDelegate, EveryCodeAboveNineShowsTheInvalidTypeIcon)
{
    const QImage invalid = ImageOf(QIcon(":/Quillbox/Resources/type_invalid.png"));
    // Two null images compare equal, so a missing resource would let the comparisons below pass
    // without showing anything.
    ASSERT_FALSE(invalid.isNull());
    for (unsigned code : {10u, 11u, 200u, 255u})
        EXPECT_EQ(ImageOf(CFieldType::FieldTypeIcon(static_cast<unsigned char>(code))), invalid) << code;
    // 9 is the highest code with a type of its own, which fixes the limit from the other side.
    EXPECT_NE(ImageOf(CFieldType::FieldTypeIcon(9)), invalid);
}

TEST(EngineCall, TellsSuccessFromARaiseAndShowsOnlyWhatWasNotShown)
{
    // 99 is none of the results expected here, so the first check also proves that the call writes
    // raised when nothing was thrown.
    int raised = 99;
    EXPECT_TRUE(APP_EngineCall([] { return true; }, &raised));
    EXPECT_EQ(raised, APP_NOT_RAISED);
    EXPECT_FALSE(APP_EngineCall([] { return false; }, &raised));
    EXPECT_EQ(raised, APP_NOT_RAISED);
    // An operation that returns nothing counts as a success as long as it does not throw.
    EXPECT_TRUE(APP_EngineCall([] {}));

    // 0 was shown by the engine, 1 is a cancel: nothing more is shown.
    EXPECT_FALSE(APP_EngineCall([]() -> bool { throw 0; }, &raised));
    EXPECT_EQ(raised, APP_RAISED_SHOWN);
    EXPECT_FALSE(APP_EngineCall([]() -> bool { throw 1; }, &raised));
    EXPECT_EQ(raised, APP_RAISED_CANCELLED);
    EXPECT_TRUE(qbtest::boxes().ids().empty());

    // Any other number thrown here is the id of a message: the recorder is told to expect its box,
    // and the number comes back unchanged in raised.
    qbtest::boxes().expect(617);
    EXPECT_FALSE(APP_EngineCall([]() -> bool { throw 617; }, &raised));
    EXPECT_EQ(raised, 617);
}

TEST(EngineCall, TellsHowManyBoxesTheCallShowed)
{
    // Kept for comparison after the calls: a counting call has to leave in place the presenter it
    // found.
    const OSAL_PRESENTER recorder = OSAL_GetPresenter();
    unsigned int shown = 99;
    // Failing alone shows no box; the count has to be written as 0 all the same.
    EXPECT_FALSE(APP_EngineCall([] { return false; }, nullptr, nullptr, &shown));
    EXPECT_EQ(shown, 0u);

    // Boxes of the operation and the raised id shown by the adapter are counted, and still
    // reach the presenter in place with their answers.
    qbtest::boxes().expect(501, OSAL_BTN_YES);
    qbtest::boxes().expect(617);
    u32 answer = 0;
    EXPECT_FALSE(APP_EngineCall(
        [&]() -> bool {
            answer = OSAL_Query(STRRES_Global, 501, nullptr, OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO);
            throw 617;
        },
        nullptr, nullptr, &shown));
    // The two are question 501, asked by the operation, and 617, shown for the raise.
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(answer, u32(OSAL_BTN_YES));
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({501, 617}));
    EXPECT_EQ(OSAL_GetPresenter(), recorder);

    // A counting call inside another: each counts the boxes of its own time.
    unsigned int inner = 99;
    qbtest::boxes().expect(617);
    qbtest::boxes().expect(618);
    APP_EngineCall(
        [&] {
            // The inner call catches 617 itself, so the outer operation goes on and raises 618.
            // The inner count is 1, while the outer one covers both boxes and is 2.
            APP_EngineCall([]() -> bool { throw 617; }, nullptr, nullptr, &inner);
            throw 618;
        },
        nullptr, nullptr, &shown);
    EXPECT_EQ(inner, 1u);
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(OSAL_GetPresenter(), recorder);
}

TEST(EngineCall, WorkAskedForWhileBusyWaitsForTheLastGuard)
{
    std::vector<int> order;
    CBusyGuard::WhenIdle([&] { order.push_back(0); });  // idle: at once
    ASSERT_EQ(order, std::vector<int>{0});

    APP_EngineCall([&] {
        EXPECT_TRUE(CBusyGuard::IsBusy());
        CBusyGuard::WhenIdle([&] { order.push_back(1); });
        // The inner guard ends here while the outer one still holds, so this work has to wait as
        // well.
        APP_EngineCall([&] { CBusyGuard::WhenIdle([&] { order.push_back(2); }); });
        QCoreApplication::processEvents();  // a nested event loop of the operation
        EXPECT_EQ(order.size(), 1u);
    });
    EXPECT_FALSE(CBusyGuard::IsBusy());
    // The guard is gone but the two waiting pieces have not run yet; the next round of events runs
    // them in the order they were asked for.
    EXPECT_EQ(order.size(), 1u);  // not inside the guard's end either: from the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // A raise ends the guard too.
    APP_EngineCall([]() -> bool { throw 0; });
    EXPECT_FALSE(CBusyGuard::IsBusy());
}

TEST(SettingsKey, OutsideNamesNeverSplitAKey)
{
    // The names hold both separators, a text that already looks escaped and a letter outside
    // ASCII. "%41 x" has to come back as it was and not as "A x".
    for (const QString& name : {QString("a/b"), QString("a\\b"), QString("%41 x"), QString::fromUtf8("Ä/..")}) {
        const QString encoded = APP_EncodeKeyPart(name);
        EXPECT_FALSE(encoded.contains('/')) << name.toStdString();
        EXPECT_FALSE(encoded.contains('\\')) << name.toStdString();
        EXPECT_EQ(APP_DecodeKeyPart(encoded), name);
    }
}

TEST(ScreenRoom, AFrameInsideKeepsItsCornerAndOneOutsideComesBack)
{
    const QRect room(100, 50, 800, 600);  // right 899, bottom 649
    EXPECT_EQ(GLB_TopLeftWithin(QRect(200, 100, 300, 200), room), QPoint(200, 100));
    EXPECT_EQ(GLB_TopLeftWithin(QRect(600, 450, 300, 200), room), QPoint(600, 450));  // touches both edges
    // With x at 601 the right edge would be 601 + 300 - 1 = 900, one pixel beyond 899, so the
    // frame moves back by one.
    EXPECT_EQ(GLB_TopLeftWithin(QRect(601, 100, 300, 200), room), QPoint(600, 100));
    // The same at the bottom: 451 + 200 - 1 = 650 is one beyond 649.
    EXPECT_EQ(GLB_TopLeftWithin(QRect(200, 451, 300, 200), room), QPoint(200, 450));
    // Both axes are corrected at once, x from -500 to 100 and y from 10 to 50.
    EXPECT_EQ(GLB_TopLeftWithin(QRect(-500, 10, 300, 200), room), QPoint(100, 50));
    EXPECT_EQ(GLB_TopLeftWithin(QRect(2000, 2000, 300, 200), room), QPoint(600, 450));
}

TEST(ScreenRoom, AFrameLargerThanTheRoomKeepsItsLeftAndTopOnTheScreen)
{
    const QRect room(100, 50, 800, 600);
    // Aligning the right edges would put x at 900 - 1000 = -100, outside the room, so the left and
    // top edges take precedence.
    EXPECT_EQ(GLB_TopLeftWithin(QRect(300, 300, 1000, 700), room), QPoint(100, 50));
    EXPECT_EQ(GLB_TopLeftWithin(QRect(0, 0, 1000, 700), room), QPoint(100, 50));
    // Each axis is settled by itself: the width does not fit and x goes to 100, while the height
    // fits and y stays at 100.
    EXPECT_EQ(GLB_TopLeftWithin(QRect(300, 100, 1000, 200), room), QPoint(100, 100));
}

}  // namespace
