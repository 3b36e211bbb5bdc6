// The record walks of the whole-file operations at the two edges of a damaged end of the
// records: a last record whose stored length runs one byte past the end of the file, and a
// tail of 29 bytes (one short of a record header).  Each operation refuses the file with its
// messages, reads nothing beyond the file (run under AddressSanitizer) and changes nothing;
// the export writes the records before the damage, and says that this is all it could read.
#include <gtest/gtest.h>

#include "support_rewrites.h"

using namespace rewrites;

namespace {

enum class Damage { LengthOnePastTheEnd, TailOf29Bytes };

// The damage at the end of a sound file (the hash refreshed: it is not what is checked).
Bytes damaged(Bytes file, Damage damage)
{
    Db db;
    EXPECT_TRUE(parseDb(file, db));
    if (damage == Damage::LengthOnePastTheEnd) {
        const Rec& last = db.recs.back();
        putU32(file, last.offset + 2, u32(last.data.size() + 1));
    } else {
        const Bytes head(file.begin() + db.recs[0].offset, file.begin() + db.recs[0].offset + 29);
        file.insert(file.end(), head.begin(), head.end());
    }
    putU64(file, 68, fileHash(file));
    return file;
}

}  // namespace

TEST(DamagedRewrites, TheRecordWalksStopAtTheEndOfTheFile)
{
    tempFolder();
    struct Case {
        Op op;
        bool deviceSide;  // the merge: the device copy is the damaged one
        Damage damage;
        std::vector<u32> boxes;
    };
    const Damage past = Damage::LengthOnePastTheEnd, tail = Damage::TailOf29Bytes;
    const std::vector<Case> cases = {
        {Op::Sort, false, past, {643, 623}},          {Op::Sort, false, tail, {631, 623}},
        {Op::Encrypt, false, past, {643}},            {Op::Encrypt, false, tail, {631}},
        {Op::Decrypt, false, past, {643}},            {Op::Decrypt, false, tail, {631}},
        {Op::Export, false, past, {643, 634, u32(ENG_NOTICE_PARTIAL_EXPORT)}},
        {Op::Export, false, tail, {631, 634, u32(ENG_NOTICE_PARTIAL_EXPORT)}},
        {Op::Merge, false, past, {638}},              {Op::Merge, false, tail, {638}},
        {Op::Merge, true, past, {642}},               {Op::Merge, true, tail, {642}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << name(c.op) << (c.deviceSide ? " (device copy)" : "")
                                        << (c.damage == past ? ": length one past the end" : ": 29-byte tail"));
        qbtest::boxes().clear();
        qbtest::boxes().allowAny(OSAL_BTN_NO);
        Fixture f;
        prepare(c.op, f, 12, 30);
        if (c.deviceSide) {
            f.oldDevice = damaged(f.oldDevice, c.damage);
            writeBytes(f.device, f.oldDevice);
        } else {
            f.oldDb = damaged(f.oldDb, c.damage);
            writeBytes(f.db, f.oldDb);
        }
        std::unique_ptr<CEngine> e = engineFor(c.op, f);
        run(c.op, f, e.get());
        std::vector<u32> ids;
        for (const qbtest::Box& b : qbtest::boxes().log()) ids.push_back(b.id);
        EXPECT_EQ(ids, c.boxes);
        EXPECT_TRUE(readBytes(f.db) == f.oldDb);
        if (c.op == Op::Merge) {
            EXPECT_TRUE(readBytes(f.device) == f.oldDevice);
        }
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        removeLeftOvers(f);
    }
}
