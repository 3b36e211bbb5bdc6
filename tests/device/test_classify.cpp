// The classification of compared pairs, as a table over the pair information, and the sync
// types the editor offers per row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "strres.h"
#include "syncfiles.h"
#include "syncinfo.h"

namespace {

std::string Msg(u32 id)
{
    return STRRES_GetStringResource(id, STRRES_Global);
}

// Returns a new[] copy that passes to the caller. Null stays null, which is how a case describes a
// file that exists on one side only.
char* Dup(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// Converts whole Unix seconds into the file time form the rows store, so a case can write 3000
// against 1000 to make one side newer.
OSAL_FILETIME Seconds(long long unix)
{
    OSAL_FILETIME t;
    OSAL_UnixTimeToFileTime(unix, &t);
    return t;
}

// The pair information a scan gathers, in the few words a case needs.
struct Pair {
    // The defaults describe a matching pair: names that differ in case only, time 1000 and size
    // 500 on both sides, no problem flags. Unchanged it classifies as type 5, so a case states
    // just its deviation.
    const char* device = "A.QBD";
    const char* desktop = "a.qbd";
    long long deviceTime = 1000;
    long long desktopTime = 1000;
    u32 deviceSize = 500;
    u32 desktopSize = 500;
    // Hash 0 stands for unknown. Two zeros with times 3000 and 1000 are therefore not taken as
    // equal content but give type 4.
    s64 deviceHash = 0;
    s64 desktopHash = 0;
    // Here and in notDatabase, oldVersion and badName the value 1 marks the desktop side and 2 the
    // device side; 3 sets both bits.
    u32 unreadable = 0;
    u32 notDatabase = 0;
    u32 oldVersion = 0;
    u8 security = 0;
    u8 password = 0;
    u32 badName = 0;
    u8 unlisted = 0;
    u64 rawDeviceTime = 0;  // a file time value of its own, when not 0

    // Builds a row that the caller owns and releases with SYNC_FreeInfo. The names are duplicated
    // because the pair merely points at literals. syncType and comment are not set here: the
    // caller or SYNC_Classify fills them.
    SYNC_INFO* make() const
    {
        SYNC_INFO* row = new SYNC_INFO;
        row->deviceName = Dup(device);
        row->desktopName = Dup(desktop);
        // A raw value takes precedence over deviceTime. It lets a case set a bit pattern such as
        // 0x8000000000000000 directly, without going through a conversion from Unix seconds.
        row->deviceTime = rawDeviceTime ? OSAL_U64ToFileTime(rawDeviceTime) : Seconds(deviceTime);
        row->desktopTime = Seconds(desktopTime);
        row->deviceSize = deviceSize;
        row->desktopSize = desktopSize;
        row->deviceHash = deviceHash;
        row->desktopHash = desktopHash;
        row->unreadable = unreadable;
        row->notDatabase = notDatabase;
        row->oldVersion = oldVersion;
        row->securityMismatch = security;
        row->passwordMismatch = password;
        row->badName = badName;
        row->deviceUnlisted = unlisted;
        return row;
    }
};

struct Case {
    const char* what;
    Pair pair;
    bool noReSync;
    u32 type;
    std::string comment;
    u32 offered;  // bits of SYNC_OfferedTypes (with the same no-re-sync flag)
};

// Bit n stands for sync type n, so O012 is 1 + 2 + 4 = 7 and OALL is 7 + 8 + 16 = 31. Types 5 and
// 6 have no bit because they describe a result (equal, unequal) and are not choices for the user.
enum : u32 {
    O0 = 1u << 0,
    O1 = 1u << 1,
    O2 = 1u << 2,
    O012 = O0 | O1 | O2,
    OALL = O012 | 1u << 3 | 1u << 4,
};

// Applies one change to a default Pair and returns the result. The parameter is a plain function
// pointer, so the lambdas passed in cannot capture anything.
Pair With(void (*change)(Pair&))
{
    Pair p;
    change(p);
    return p;
}

TEST(Classify, TableOfPairs)
{
    // Type 1 copies desktop to device and 2 copies device to desktop; 3 and 4 are their re-sync
    // counterparts, for a newer desktop and a newer device. The no-re-sync flag turns 3 into 1 and
    // 4 into 2, and so does a security mismatch, while a password mismatch keeps 4. Problem rows
    // get type 0 and offer nothing else. Equal hashes make a pair equal only if the sizes agree:
    // 180 against 500 bytes with differing times gives a copy over the shorter side, with equal
    // times type 6.
    const std::vector<Case> cases = {
        {"both sides unreadable", With([](Pair& p) { p.unreadable = 3; }), false, 0, Msg(808) + "\n" + Msg(809), O0},
        {"unreadable wins over no database", With([](Pair& p) { p.unreadable = 2; p.notDatabase = 1; }), false, 0,
         Msg(809), O0},
        {"desktop copy no database", With([](Pair& p) { p.notDatabase = 1; }), false, 0, Msg(804), O0},
        {"both no database", With([](Pair& p) { p.notDatabase = 3; }), false, 0, Msg(804) + "\n" + Msg(805), O0},
        {"old version on the device", With([](Pair& p) { p.oldVersion = 2; }), false, 0, Msg(503), O0},
        {"old version on the desktop", With([](Pair& p) { p.oldVersion = 1; }), false, 0, Msg(502), O0},
        {"equal by time and size", Pair{}, false, 5, "", OALL},
        {"same time, other size", With([](Pair& p) { p.desktopSize = 501; }), false, 6, "", OALL},
        {"equal by hash, times differ",
         With([](Pair& p) { p.deviceTime = 3000; p.deviceHash = p.desktopHash = 0x1234; }), false, 5, "", OALL},
        {"hashes 0 are unknown, not equal", With([](Pair& p) { p.deviceTime = 3000; }), false, 4, "", OALL},
        // A copy that stopped half-way carries the whole file's header (hash) but not its
        // length: the shorter side is damaged, and only the copy over it is offered.
        {"equal hash, device copy shorter (torn)",
         With([](Pair& p) { p.deviceTime = 3000; p.deviceSize = 180; p.deviceHash = p.desktopHash = 0x1234; }), false,
         1, "The copy on the device is incomplete (damaged): copy the desktop file to the device.", O0 | O1},
        {"equal hash, desktop copy shorter",
         With([](Pair& p) { p.desktopTime = 3000; p.desktopSize = 400; p.deviceHash = p.desktopHash = 0x1234; }),
         true, 2, "The copy on the PC is incomplete (damaged): copy the device file to the PC.", O0 | O2},
        {"equal hash and time, other size stays unequal",
         With([](Pair& p) { p.deviceSize = 180; p.deviceHash = p.desktopHash = 0x1234; }), false, 6, "", OALL},
        {"device newer", With([](Pair& p) { p.deviceTime = 3000; p.deviceHash = 1; p.desktopHash = 2; }), false, 4, "",
         OALL},
        {"device newer, no re-sync", With([](Pair& p) { p.deviceTime = 3000; }), true, 2, "", O012},
        {"desktop newer", With([](Pair& p) { p.desktopTime = 3000; }), false, 3, "", OALL},
        {"desktop newer, no re-sync", With([](Pair& p) { p.desktopTime = 3000; }), true, 1, "", O012},
        {"security mismatch, device newer", With([](Pair& p) { p.deviceTime = 3000; p.security = 1; }), false, 2,
         Msg(807), O012},
        {"security mismatch, desktop newer", With([](Pair& p) { p.desktopTime = 3000; p.security = 1; }), false, 1,
         Msg(807), O012},
        {"password mismatch keeps the merge", With([](Pair& p) { p.deviceTime = 3000; p.password = 1; }), false, 4,
         Msg(806), OALL},
        {"only on the device", With([](Pair& p) { p.desktop = nullptr; }), false, 2, "", O0 | O2},
        {"only on the desktop", With([](Pair& p) { p.device = nullptr; }), false, 1, "", O0 | O1},
        {"only on the desktop, device listing failed", With([](Pair& p) { p.device = nullptr; p.unlisted = 1; }),
         false, 0,
         "The device folder could not be listed completely: this file may also exist on the device.", O0},
        {"a pair is not touched by a failed listing", With([](Pair& p) { p.deviceTime = 3000; p.unlisted = 1; }),
         false, 4, "", OALL},
        {"device time with the high bit set counts as later (unsigned)",
         With([](Pair& p) { p.rawDeviceTime = 0x8000000000000000ull; }), false, 4, "", OALL},
        {"unusable device name", With([](Pair& p) { p.device = "x.txt"; p.desktop = nullptr; p.badName = 2; }),
         false, 0, "Unusable file name on the device!", O0},
        {"unusable desktop name (it would be a device path)",
         With([](Pair& p) { p.desktop = "a\\..\\b.qbd"; p.device = nullptr; p.badName = 1; }), false, 0,
         "Unusable file name on the PC!", O0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SYNC_FreeInfo is the deleter, so the row and its duplicated names are handed back at the
        // end of each pass, whether or not an expectation failed.
        std::unique_ptr<SYNC_INFO, void (*)(SYNC_INFO*)> row(c.pair.make(), SYNC_FreeInfo);
        // 99 is no sync type, so a path through SYNC_Classify that forgets to set the type shows
        // up, even where the expected type is 0.
        row->syncType = 99;
        SYNC_Classify(*row, c.noReSync);
        EXPECT_EQ(row->syncType, c.type);
        EXPECT_EQ(row->comment.toStdString(), c.comment);
        // Asked after classification and with the same flag, since the offer depends on both the
        // row and the flag: a newer device gives 31 without the flag and 7 with it.
        EXPECT_EQ(SYNC_OfferedTypes(*row, c.noReSync), c.offered);
    }
}

TEST(Classify, ValidationResultsAndSecurity)
{
    SYNC_INFO row;
    // The results of several calls add up in one row. The device result 2 sets bit 2 of
    // oldVersion, the two PC results set bit 1 in notDatabase and unreadable without one erasing
    // the other, and the final 0 clears nothing.
    SYNC_SetValidation(row, SYNC_SIDE_DEVICE, 2);
    SYNC_SetValidation(row, SYNC_SIDE_PC, 1);
    SYNC_SetValidation(row, SYNC_SIDE_PC, 0xFFFFFFFFu);
    SYNC_SetValidation(row, SYNC_SIDE_DEVICE, 0);
    EXPECT_EQ(row.oldVersion, 2u);
    EXPECT_EQ(row.notDatabase, 1u);
    EXPECT_EQ(row.unreadable, 1u);

    // The initialisers set the first byte and leave the rest zero, so A and B start out identical.
    // The steps below change the B arrays cumulatively; an earlier change stays in place for the
    // later comparisons.
    u8 digestA[32] = {1}, digestB[32] = {1}, keyA[128] = {7}, keyB[128] = {7};
    SYNC_INFO same;
    SYNC_CompareSecurity(same, 0xDB55DB55, digestA, keyA, 0xDB55DB55, digestB, keyB);
    EXPECT_EQ(same.securityMismatch, 0);
    EXPECT_EQ(same.passwordMismatch, 0);

    digestB[31] = 9;  // beyond the 16 bytes compared
    keyB[20] = 9;
    // Each comparison gets a fresh row, so a flag raised by an earlier one cannot pass for a
    // result of this one.
    SYNC_INFO beyond;
    SYNC_CompareSecurity(beyond, 0xDB55DB55, digestA, keyA, 0xDB55DB55, digestB, keyB);
    EXPECT_EQ(beyond.securityMismatch + beyond.passwordMismatch, 0);

    // Index 3 lies inside the compared part of the key, unlike index 20 above. The digests still
    // agree in their first 16 bytes, so this counts as a password mismatch alone.
    keyB[3] = 9;
    SYNC_INFO password;
    SYNC_CompareSecurity(password, 0xDB55DB55, digestA, keyA, 0xDB55DB55, digestB, keyB);
    EXPECT_EQ(password.passwordMismatch, 1);
    EXPECT_EQ(password.securityMismatch, 0);

    // Index 15 is the last digest byte that counts. The key still differs from the step before,
    // yet passwordMismatch is expected to be 0: a security mismatch takes precedence and the two
    // are not reported together.
    digestB[15] = 9;
    SYNC_INFO security;
    SYNC_CompareSecurity(security, 0xDB55DB55, digestA, keyA, 0xDB55DB55, digestB, keyB);
    EXPECT_EQ(security.securityMismatch, 1);
    EXPECT_EQ(security.passwordMismatch, 0);

    SYNC_INFO oneSided;
    // One side has no security data at all. The null pointers must not be read, and a missing side
    // is no mismatch.
    SYNC_CompareSecurity(oneSided, 0xDB55DB55, digestA, keyA, 0, nullptr, nullptr);
    EXPECT_EQ(oneSided.securityMismatch + oneSided.passwordMismatch, 0);
}

TEST(Classify, UsableNames)
{
    // A usable name ends in .qbd in any letter case and has no slash, backslash or control
    // character, 0x7f included. The extension must be the last one (x.qbd.exe fails) and needs its
    // dot (qbd fails); empty and null names are refused as well.
    struct {
        const char* name;
        bool usable;
    } const names[] = {
        {"Addresses.QBD", true}, {"a.qbd", true}, {"x.QbD", true}, {"../evil.QBD", false},
        {"sub/x.QBD", false},    {"sub\\x.QBD", false}, {"a\x01.qbd", false}, {"a\x7f.qbd", false},
        {".", false},            {"..", false},   {"", false},           {"notes.txt", false},
        {"x.qbd.exe", false},    {"qbd", false},  {nullptr, false},
    };
    for (const auto& n : names)
        EXPECT_EQ(SYNC_IsUsableName(n.name), n.usable) << (n.name ? n.name : "(null)");
}

TEST(Classify, TypeTextsAndIcons)
{
    EXPECT_EQ(std::string(SYNC_TypeText(0)), Msg(816));
    EXPECT_EQ(std::string(SYNC_TypeText(1)), Msg(820));
    EXPECT_EQ(std::string(SYNC_TypeText(2)), Msg(819));
    // Types 3 and 4 share one text, so the text alone does not tell the direction of a re-sync.
    EXPECT_EQ(std::string(SYNC_TypeText(3)), Msg(817));
    EXPECT_EQ(std::string(SYNC_TypeText(4)), Msg(817));
    EXPECT_EQ(std::string(SYNC_TypeText(5)), Msg(813));
    EXPECT_EQ(std::string(SYNC_TypeText(6)), Msg(821));
    // Type 7 is one past the last type. It has no text, so callers must be ready for null, whereas
    // GetIcon falls back to the icon of type 0, as checked below.
    EXPECT_EQ(SYNC_TypeText(7), nullptr);
    CSyncType delegate(nullptr);
    for (u32 type = 0; type < 8; ++type)
        EXPECT_FALSE(delegate.GetIcon(type)->isNull()) << type;
    EXPECT_EQ(delegate.GetIcon(7), delegate.GetIcon(0));
}

// The editor of a row offers exactly the types the row may take and opens on its type (or
// "no sync" when that is not offered); a choice is stored in the row and in the cell.
TEST(Classify, EditorOffersWhatCanWork)
{
    // Parent of the editors. It is declared ahead of the loop so that each editor is deleted first
    // and takes itself off the parent's child list, which avoids a second delete.
    QWidget host;
    QStandardItemModel model(1, 1);
    CSyncType delegate(nullptr);
    struct {
        const char* what;
        Pair pair;
        bool noReSync;
        u32 type;
        std::vector<u32> entries;
        u32 selected;
    } const cases[] = {
        {"merge row", With([](Pair& p) { p.deviceTime = 3000; }), false, 4, {0, 1, 2, 3, 4}, 4},
        {"equal row", Pair{}, false, 5, {0, 1, 2, 3, 4}, 0},
        {"unequal row", With([](Pair& p) { p.desktopSize = 1; }), false, 6, {0, 1, 2, 3, 4}, 0},
        {"no re-sync", With([](Pair& p) { p.deviceTime = 3000; }), true, 4, {0, 1, 2}, 0},
        {"security mismatch", With([](Pair& p) { p.security = 1; p.deviceTime = 3000; }), false, 2, {0, 1, 2}, 2},
        {"device only", With([](Pair& p) { p.desktop = nullptr; }), false, 2, {0, 2}, 2},
        {"desktop only", With([](Pair& p) { p.device = nullptr; }), false, 1, {0, 1}, 1},
        {"problem row", With([](Pair& p) { p.unreadable = 2; }), false, 0, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SYNC_INFO, void (*)(SYNC_INFO*)> row(c.pair.make(), SYNC_FreeInfo);
        // The type is set by hand instead of by SYNC_Classify. That allows a type the row may not
        // take, such as 4 with no re-sync, where the editor has to open on 0.
        row->syncType = c.type;
        delegate.m_bNoReSync = c.noReSync;
        const QModelIndex cell = model.index(0, 0);
        // The cell carries the address of its row as a number under UserRole, and the delegate
        // reaches the row through it. It has to be stored before createEditor, and the row must
        // live as long as the cell is used.
        model.setData(cell, static_cast<qlonglong>(reinterpret_cast<quintptr>(row.get())), Qt::UserRole);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, QStyleOptionViewItem(), cell));
        QComboBox* box = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(box, nullptr);
        std::vector<u32> entries;
        // The type is read from the item data because position and type can differ: for a file on
        // the device only, the entries are 0 and 2, so index 1 means type 2.
        for (int i = 0; i < box->count(); ++i)
            entries.push_back(box->itemData(i).toUInt());
        EXPECT_EQ(entries, c.entries);
        delegate.setEditorData(box, cell);
        EXPECT_EQ(box->currentData().toUInt(), c.selected);

        // The last entry is picked as the user's choice. For the merge row that moves nothing (4
        // stays 4), for the equal row it changes the stored 5 to 4.
        box->setCurrentIndex(box->count() - 1);
        delegate.setModelData(box, &model, cell);
        EXPECT_EQ(row->syncType, c.entries.back());
        EXPECT_EQ(model.data(cell, Qt::EditRole).toString().toStdString(), std::string(SYNC_TypeText(c.entries.back())));
    }
}

}  // namespace
