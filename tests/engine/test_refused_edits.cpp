// Databases that take no edit.
//  - A database whose record chain stops before the end of the file (cut at every record
//    boundary +- 1, the first 1,000 bytes of a good file, a stored length one past the end):
//    a record appended behind the bytes the walk cannot pass would never be listed.  Every
//    command that writes is refused with its message and the file stays byte for byte.
//  - A header count of 0xFFFFFFFF: the commands that add a record are refused (the count
//    never wraps to 0).
//  - A database file of mode 0444: every edit and every whole-file rewrite is refused (622,
//    the merge's 635) before it starts, and the file stays as it was.
#include <sys/stat.h>

#include <functional>

#include "engine_test_util.h"
#include "support_rewrites.h"

using namespace rewrites;

namespace {

// Offsets of the records of a database built from db, and the end of the file.
std::vector<size_t> recordBoundaries(const Db& db)
{
    std::vector<size_t> out;
    size_t at = ENG_HEADER_SIZE + db.dsc.size();
    for (const Rec& r : db.recs) {
        out.push_back(at);
        at += ENG_REC_HEADER_SIZE + r.data.size();
    }
    out.push_back(at);
    return out;
}

// One command that writes, run on an engine that has read the file.
struct Command {
    const char* what;
    std::function<void(CEngine&, u32 firstRecord)> run;
};

CRecord* NewRecord(CEngine& e)
{
    return engtest::makeRecord(&e.m_oSecurity, {"new", "record"});
}

const std::vector<Command>& editCommands()
{
    static const std::vector<Command> commands = {
        {"Add", [](CEngine& e, u32) {
             std::unique_ptr<CRecord> r(NewRecord(e));
             e.AddRecord(r.get());
         }},
        {"Paste", [](CEngine& e, u32) {
             std::unique_ptr<CRecord> r(NewRecord(e));
             u32 size = 0;
             std::unique_ptr<u8[]> form(r->ConvertRecordToPrivateClipBoard(&size));
             delete e.AddClipBoardRecord(form.get(), size);
         }},
        {"Replace (the editor's save)", [](CEngine& e, u32 first) {
             // The record as the list holds it: its place in the file (it need not be readable).
             std::unique_ptr<CRecord> previous(NewRecord(e));
             previous->m_nFileOffset = static_cast<s32>(first);
             std::unique_ptr<CRecord> edited(NewRecord(e));
             e.ReplaceRecord(edited.get(), previous.get());
         }},
        {"Delete", [](CEngine& e, u32 first) { e.InvalidateRecord(first); }},
        {"Reactivate", [](CEngine& e, u32 first) { e.ValidateRecord(first); }},
        {"Column width", [](CEngine& e, u32) {
             CFieldDSC* field = e.GetFields()->GetField(0);
             field->m_nWidth = 77;
             e.UpdateFieldDSCHeader(field);
         }},
        {"Column order", [](CEngine& e, u32) { e.UpdateFieldDSCRanks(); }},
    };
    return commands;
}

// The command, run on the database at path (which holds bytes), is refused: it raises after
// showing notice alone, and the file stays byte for byte.
void expectRefused(const std::string& path, const Bytes& bytes, const Command& c, u32 first, u32 notice)
{
    std::unique_ptr<CEngine> e = openEngine(path);
    ASSERT_TRUE(e);
    qbtest::boxes().clear();
    qbtest::boxes().allowAny();
    EXPECT_TRUE(engtest::raises([&] { c.run(*e, first); }));
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{notice});
    EXPECT_EQ(readBytes(path), bytes);
}

}  // namespace

TEST(RefusedEdits, ADamagedTailTakesNoEditAndTheFileStays)
{
    qbtest::TempDir dir;
    const Db good = simpleDb(30, 5);
    const Bytes whole = buildDb(good);
    ASSERT_GT(whole.size(), 1000u);
    const std::vector<size_t> bounds = recordBoundaries(good);
    const size_t first = bounds[0];

    struct Damaged {
        std::string what;
        Bytes bytes;
    };
    std::vector<Damaged> files;
    // Cut one byte before and one after every boundary behind the first record.
    for (size_t k = 1; k < bounds.size(); ++k) {
        for (int d : {-1, +1}) {
            const size_t cut = bounds[k] + d;
            if (cut >= whole.size()) continue;
            files.push_back({"cut at " + std::to_string(bounds[k]) + (d < 0 ? " - 1" : " + 1"),
                             Bytes(whole.begin(), whole.begin() + cut)});
        }
    }
    files.push_back({"the first 1,000 bytes", Bytes(whole.begin(), whole.begin() + 1000)});
    {
        Bytes longer = whole;
        const size_t last = bounds[bounds.size() - 2];
        putU32(longer, last + ENG_REC_OFS_LENGTH, getU32(longer, last + ENG_REC_OFS_LENGTH) + 1);
        files.push_back({"a stored length one past the end", longer});
    }

    const std::string path = dir.file("damaged.qbd");
    for (const Damaged& file : files) {
        for (const Command& c : editCommands()) {
            SCOPED_TRACE(file.what + ": " + c.what);
            writeBytes(path, file.bytes);
            ASSERT_NO_FATAL_FAILURE(
                expectRefused(path, file.bytes, c, static_cast<u32>(first), ENG_NOTICE_DAMAGED_TAIL));
        }
        // The whole-file rewrites refuse a file they cannot read whole with their own message.
        for (Op op : {Op::Sort, Op::Encrypt}) {
            SCOPED_TRACE(file.what + ": " + name(op));
            writeBytes(path, file.bytes);
            std::unique_ptr<CEngine> e = openEngine(path);
            ASSERT_TRUE(e);
            qbtest::boxes().clear();
            qbtest::boxes().allowAny();
            engtest::raises([&] {
                if (op == Op::Sort)
                    e->Sort(0, false, 1, false, true, nullptr, nullptr);
                else
                    e->EncryptBase(nullptr, nullptr, password());
            });
            EXPECT_FALSE(qbtest::boxes().ids().empty());
            EXPECT_EQ(readBytes(path), file.bytes);
            EXPECT_EQ(extraFiles(dir.path(), {"damaged.qbd"}), std::vector<std::string>{});
        }
    }

    // The whole file still takes them, many in a row (the check of the file is remembered).
    writeBytes(path, whole);
    std::unique_ptr<CEngine> e = openEngine(path);
    ASSERT_TRUE(e);
    qbtest::boxes().clear();
    for (int i = 0; i < 3; ++i)
        for (const Command& c : editCommands())
            EXPECT_FALSE(engtest::raises([&] { c.run(*e, static_cast<u32>(first)); })) << c.what;
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    Db after;
    ASSERT_TRUE(parseDb(readBytes(path), after));
    EXPECT_EQ(after.recs.size(), good.recs.size() + 3 * 3);  // an added, a pasted, an edited copy each time
}

TEST(RefusedEdits, ACountThatCannotGrowIsNeverWrapped)
{
    qbtest::TempDir dir;
    const std::string path = dir.file("full.qbd");
    Bytes bytes = buildDb(simpleDb(4));
    putU32(bytes, ENG_OFS_COUNT, 0xFFFFFFFFu);
    const size_t first = ENG_HEADER_SIZE + simpleDb(4).dsc.size();
    for (size_t k = 0; k < 3; ++k) {  // Add, Paste, Replace
        const Command& c = editCommands()[k];
        SCOPED_TRACE(c.what);
        writeBytes(path, bytes);
        ASSERT_NO_FATAL_FAILURE(expectRefused(path, bytes, c, static_cast<u32>(first), ENG_NOTICE_COUNT_FULL));
    }
}

TEST(RefusedEdits, AReadOnlyDatabaseIsNeverRewritten)
{
    tempFolder();
    // Every whole-file rewrite, and the edits in place.
    for (Op op : {Op::Sort, Op::Encrypt, Op::Decrypt, Op::Merge, Op::Convert, Op::Import}) {
        SCOPED_TRACE(name(op));
        Fixture f;
        prepare(op, f, 20, 40);
        ASSERT_EQ(chmod(f.db.c_str(), 0444), 0);
        std::unique_ptr<CEngine> e = engineFor(op, f);
        qbtest::boxes().clear();
        qbtest::boxes().allowAny(OSAL_BTN_NO);
        run(op, f, e.get());
        const std::vector<u32> ids = qbtest::boxes().ids();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids[0], op == Op::Merge ? 635u : 622u);
        EXPECT_EQ(readBytes(f.db), f.oldDb);
        struct stat st {};
        ASSERT_EQ(stat(f.db.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        if (op == Op::Merge) {
            EXPECT_EQ(readBytes(f.device), f.oldDevice);
        }
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("change password");
        Fixture f;
        prepare(Op::Decrypt, f, 20, 40);
        ASSERT_EQ(chmod(f.db.c_str(), 0444), 0);
        std::unique_ptr<CEngine> e = engineFor(Op::Decrypt, f);
        ASSERT_TRUE(e);
        qbtest::boxes().clear();
        qbtest::boxes().allowAny();
        EXPECT_FALSE(e->ChangePassWord(password(), "another password"));
        EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{622});
        EXPECT_EQ(readBytes(f.db), f.oldDb);
    }
    Fixture f;
    prepare(Op::Sort, f, 20, 40);
    ASSERT_EQ(chmod(f.db.c_str(), 0444), 0);
    const u32 first = static_cast<u32>(ENG_HEADER_SIZE + f.plain.dsc.size());
    for (const Command& c : editCommands()) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(expectRefused(f.db, f.oldDb, c, first, 622));
    }
}
