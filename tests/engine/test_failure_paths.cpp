// Failure paths, one case each, through the file-call table where the system would have to
// fail: the message the user sees, the database as it was (or as the case says), nothing
// left behind.
//   632  a record of a protected database written without its data key
//   633  the file hash of a converted file cannot be written
//   647  the conversion cannot write the descriptor count
//   648  the conversion cannot write a descriptor's header; a column width rewritten in place
//   649  the conversion cannot write a descriptor's name
//   627  the merge cannot put the merged file in place
// (646 and 626, the merge's copy of a device file that cannot be written or removed, concern
// a device reached over the network: its merge tests show them.)
// (625, the old desktop file that cannot be removed, cannot occur: the merged file is
// renamed over it, the old one is never removed first.)
#include <stdlib.h>

#include <cerrno>
#include <functional>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;
using qbtest::FileCall;
using qbtest::FileFaults;

namespace {

struct Case {
    const char* what;
    Op op;  // the fixture
    std::function<void(FileFaults&, const Fixture&)> arm;
    std::function<void(Fixture&)> act;  // empty: run the operation of op
    std::vector<u32> boxes;
};

std::string folderOf(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    const std::string p = real ? real : path;
    free(real);
    return p.substr(0, p.rfind('/'));
}

}  // namespace

TEST(FailurePaths, EachShowsItsMessageAndKeepsTheDatabase)
{
    tempFolder();
    const std::vector<Case> cases = {
        {"632 record without its key", Op::Decrypt, nullptr,
         [](Fixture& f) {
             auto e = openEngine(f.db);  // no login: no data key
             ASSERT_TRUE(e);
             std::unique_ptr<CRecord> r(e->CreateEmptyRecord());
             bool raised = false;
             try {
                 e->AddRecord(r.get());
             } catch (int) {
                 raised = true;
             }
             EXPECT_TRUE(raised);
         },
         {632}},
        {"633 hash of the converted file", Op::Convert,
         [](FileFaults& ff, const Fixture&) { ff.failWriteOf(8, 3); },  // two descriptors, then the hash
         nullptr, {633}},
        {"647 descriptor count", Op::Convert, [](FileFaults& ff, const Fixture&) { ff.failWriteOf(1); }, nullptr,
         {647}},
        {"648 descriptor header", Op::Convert, [](FileFaults& ff, const Fixture&) { ff.failWriteOf(8); }, nullptr,
         {648}},
        {"649 descriptor name", Op::Convert, [](FileFaults& ff, const Fixture&) { ff.failWriteOf(2); }, nullptr,
         {649}},
        {"648 column width in place", Op::Sort, [](FileFaults& ff, const Fixture&) { ff.failWriteOf(7); },
         [](Fixture& f) {
             auto e = openEngine(f.db);
             ASSERT_TRUE(e);
             CFieldDSC* field = e->GetFields()->GetField(1);
             field->m_nWidth = 77;
             bool raised = false;
             try {
                 e->UpdateFieldDSCHeader(field);
             } catch (int) {
                 raised = true;
             }
             EXPECT_TRUE(raised);
         },
         {648}},
        {"627 merged file", Op::Merge, [](FileFaults& ff, const Fixture&) { ff.failCall(FileCall::Rename, 1); },
         nullptr, {627}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        qbtest::boxes().allowAny(OSAL_BTN_NO);
        Fixture f;
        prepare(c.op, f, 20, 40);
        {
            FileFaults faults;
            if (c.arm) c.arm(faults, f);
            if (c.act) {
                c.act(f);
            } else {
                std::unique_ptr<CEngine> e = engineFor(c.op, f);
                run(c.op, f, e.get());
            }
        }
        const std::vector<qbtest::Box> log = qbtest::boxes().log();
        std::vector<u32> ids;
        for (const qbtest::Box& b : log) ids.push_back(b.id);
        EXPECT_EQ(ids, c.boxes);
        EXPECT_TRUE(readBytes(f.db) == f.oldDb) << "the database changed";
        if (c.op == Op::Merge) {
            EXPECT_TRUE(readBytes(f.device) == f.oldDevice) << "the device file changed";
        }
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        if (!log.empty() && log[0].id == 627) {
            // The new file beside the desktop copy.
            EXPECT_EQ(folderOf(f.db), log[0].argument.substr(0, log[0].argument.rfind('/')));
        }
        removeLeftOvers(f);
    }
}
