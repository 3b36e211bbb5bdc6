// The directory-import worker and its progress dialog: values cut or refused by the rule for
// over-long values, missing attributes, placeholders of the value display, cancel, a source
// that fails, a target that cannot be written or fails while it grows, the whole bulk set;
// against the test slapd where the directory matters, against a directory in memory where
// the test must steer the source.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <functional>
#include <set>

#include "enc.h"
#include "fake_directory.h"
#include "importmanager.h"
#include "ldap_standin.h"
#include "ldap_values.h"
#include "pdsdrive.h"
#include "pdsprogress.h"
#include "strres_ids.h"

extern "C" const char* __asan_default_options()
{
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

using pdstest::ReadDatabase;

struct Marked {
    std::string name;
    bool mandatory;
};

// Marked properties as a set-up file gives them: only the ids are known.
void MarkProperties(CPDSArray& properties, const std::vector<Marked>& marked)
{
    for (const Marked& m : marked)
        properties.Add(m.name.c_str(), pdstest::AttributeId(m.name), m.mandatory, FIELD_TYPE_STRING);
}

// Runs the worker behind its dialog, as the wizard's Finish does.
struct Outcome {
    bool written = false;
    u32 count = 0;
    u32 records = 0;
};

Outcome RunImport(CPDSWrapper* wrapper, CPDSObjectList* list, CPDSArray* properties, const std::string& target,
              IMP255 rule, const std::function<void(CProgress&)>& prepare = nullptr)
{
    QString path = QString::fromStdString(target);
    CProgress dialog(nullptr);
    dialog.Worker()->InitManager(wrapper, list, properties, &path, rule);
    if (prepare) prepare(dialog);
    dialog.exec();
    return Outcome{dialog.Worker()->Written(), dialog.Worker()->GetCount(), dialog.Worker()->GetWritten()};
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override { pdstest::FreshRun(dir.path()); }
    std::string Target(const char* name = "import.qbd") const { return dir.file(name); }
    qbtest::TempDir dir;
};

class WorkerSlapd : public Worker {
protected:
    void SetUp() override
    {
        PDS_NEED_SLAPD();
        Worker::SetUp();
    }
    void TearDown() override { wrapper.End(); }
    // Logs on for the entries below path matching filter and lists them.
    void Open(const std::string& path, const char* filter)
    {
        ASSERT_TRUE(wrapper.Logon(pdstest::Profile(path, filter)));
        PDS_CONTAINER container{const_cast<char*>(path.c_str()), 0, 0, 0, nullptr, 0};
        list.reset(new CLDAPObjectList);
        list->Create(&container);
    }
    CLDAPWrapper wrapper;
    std::unique_ptr<CLDAPObjectList> list;
    CPDSArray properties;
};

// ---- values that do not fit -------------------------------------------------------------

TEST_F(WorkerSlapd, OverLongValuesByRule)
{
    const std::string u253(253, 'u');
    struct Case {
        const char* entry;
        IMP255 rule;
        bool written;
        std::string description;  // as imported
        u32 box;                  // 0: none
    };
    const std::string d254 = [] { std::string t = "Description of 254 bytes "; t.resize(254, 'x'); return t; }();
    const std::string d255 = [] { std::string t = "Description of 255 bytes "; t.resize(255, 'x'); return t; }();
    const std::string d300 = [] { std::string t = "Description of 300 bytes "; t.resize(300, 'x'); return t; }();
    const Case cases[] = {
        {"Desc254", IMP255_TRUNCATE, true, d254, 0},
        {"Desc254", IMP255_SKIP, true, d254, 0},
        {"Desc254", IMP255_CANCEL, true, d254, 0},
        {"Desc255", IMP255_TRUNCATE, true, d255.substr(0, 254), 0},
        {"Desc255", IMP255_SKIP, true, "", 0},  // no record
        {"Desc255", IMP255_CANCEL, false, "", 670},
        {"Desc300", IMP255_TRUNCATE, true, d300.substr(0, 254), 0},
        {"Desc300", IMP255_SKIP, true, "", 0},
        {"Desc300", IMP255_CANCEL, false, "", 670},
        // The two bytes of the umlaut are bytes 253 and 254: the cut falls before it.
        {"Utf8Edge", IMP255_TRUNCATE, true, u253, 0},
        {"Utf8Edge", IMP255_SKIP, true, "", 0},
        {"Utf8Edge", IMP255_CANCEL, false, "", 670},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " rule " + std::to_string(c.rule));
        const std::string filter = std::string("(cn=") + c.entry + ")";
        Open(pdstest::Values(), filter.c_str());
        properties.RemoveAll(false);
        MarkProperties(properties, {{"cn", false}, {"description", false}});
        const std::string target = Target((std::string(c.entry) + std::to_string(c.rule) + ".qbd").c_str());
        if (c.box) qbtest::boxes().expect(c.box);
        const Outcome run = RunImport(&wrapper, list.get(), &properties, target, c.rule);
        EXPECT_EQ(run.written, c.written);
        EXPECT_EQ(run.count, 1u);
        if (!c.written) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
            continue;
        }
        const qbref::File db = ReadDatabase(target);
        ASSERT_TRUE(db.ok) << db.error;
        EXPECT_EQ(pdstest::FieldNames(db), (std::vector<std::string>{"cn", "description"}));
        const bool dropped = c.description.empty();
        ASSERT_EQ(db.records.size(), dropped ? 0u : 1u);
        if (!dropped) {
            ASSERT_TRUE(db.records[0].fieldsOk);
            EXPECT_EQ(db.records[0].fields, (std::vector<std::string>{c.entry, c.description}));
        }
        wrapper.End();
    }
}

// Values and samples are cut at a character boundary.
TEST(WorkerCut, NeverInsideACharacter)
{
    struct Case {
        std::string text;
        size_t max;
        size_t cut;
    };
    const Case cases[] = {
        {std::string(300, 'a'), 254, 254},
        {std::string(253, 'a') + "\xC3\xA4" + "z", 254, 253},          // two bytes across 254
        {std::string(252, 'a') + "\xE2\x82\xAC" + "z", 254, 252},      // three bytes across
        {std::string(251, 'a') + "\xF0\x9F\x98\x80" + "zz", 254, 251},  // four bytes across
        {std::string(252, 'a') + "\xC3\xA4" + "zz", 254, 254},          // ends on byte 254
        {std::string(200, 'a'), 254, 200},
        {std::string(250, 'a') + std::string(10, '\x80'), 254, 254},    // no UTF-8 there
    };
    for (const Case& c : cases)
        EXPECT_EQ(ENC_UTF8CutLength(c.text.c_str(), c.text.size(), c.max), c.cut) << c.text.size();
}

// ---- missing values and placeholders ----------------------------------------------------

TEST_F(WorkerSlapd, MissingMandatoryAndOptionalValues)
{
    // Every tenth of the 70 people has no mail.
    for (bool mandatory : {true, false}) {
        SCOPED_TRACE(mandatory ? "mail mandatory" : "mail optional");
        Open(pdstest::People(), "(objectClass=inetOrgPerson)");
        properties.RemoveAll(false);
        MarkProperties(properties, {{"uid", false}, {"mail", mandatory}});
        const std::string target = Target(mandatory ? "mandatory.qbd" : "optional.qbd");
        const Outcome run = RunImport(&wrapper, list.get(), &properties, target, IMP255_TRUNCATE);
        ASSERT_TRUE(run.written);
        EXPECT_EQ(run.count, 70u);
        const qbref::File db = ReadDatabase(target);
        ASSERT_TRUE(db.ok) << db.error;
        ASSERT_EQ(db.records.size(), mandatory ? 63u : 70u);
        EXPECT_EQ(run.records, db.records.size());
        size_t empty = 0;
        for (const auto& r : db.records) {
            ASSERT_TRUE(r.fieldsOk);
            ASSERT_EQ(r.fields.size(), 2u);
            const int n = std::stoi(r.fields[0].substr(6));
            if (n % 10 == 0) {
                EXPECT_EQ(r.fields[1], "");
                ++empty;
            } else if (n % 7 == 0) {
                EXPECT_EQ(r.fields[1], r.fields[0] + "@example.com\n" + r.fields[0] + ".private@example.org");
            } else {
                EXPECT_EQ(r.fields[1], r.fields[0] + "@example.com");
            }
        }
        EXPECT_EQ(empty, mandatory ? 0u : 7u);
        wrapper.End();
    }
}

TEST_F(WorkerSlapd, BinaryValuesAsHexAndNoPlaceholderAsData)
{
    // 39 bytes that are no text show as 78 hex digits and are imported so; 40 show a note
    // of the user's language, which is no value.
    Open(pdstest::Values(), "(|(cn=Binary39)(cn=Binary40))");
    MarkProperties(properties, {{"cn", false}, {"audio", false}});
    const std::string target = Target();
    ASSERT_TRUE(RunImport(&wrapper, list.get(), &properties, target, IMP255_TRUNCATE).written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    ASSERT_EQ(db.records.size(), 2u);
    std::string hex;
    for (int b = 0x80; b < 0x80 + 39; ++b) {
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 15];
    }
    EXPECT_EQ(db.records[0].fields, (std::vector<std::string>{"Binary39", hex}));
    EXPECT_EQ(db.records[1].fields, (std::vector<std::string>{"Binary40", ""}));
}

TEST(WorkerContent, PlaceholdersAreNoData)
{
    const std::string null = LDAP_LabelText(MSGID_NULL);
    const std::string large = LDAP_LabelText(MSGID_LARGE_BINARY_DATA_CANT);
    const std::string unknown = LDAP_LabelText(MSGID_UNKNOWN);
    const std::string binary = LDAP_LabelText(MSGID_BINARY);
    const std::string text = LDAP_LabelText(MSGID_STRING_ANSI);
    struct Case {
        std::string label, content;
        bool data;
    };
    const Case cases[] = {
        {unknown, null, false},  {binary, large, false}, {binary, "0A1B", true},
        {text, null, true},      {text, large, true},    {text, "plain", true},
    };
    for (const Case& c : cases) {
        PDSA_PROPERTY* p = CPDSArray::CreateProperty("a", c.label.c_str(), c.content.c_str(), 5);
        const char* content = CImportManager::ImportContent(p);
        EXPECT_EQ(content != nullptr, c.data) << c.label << " / " << c.content;
        CPDSArray::Release(p);
    }
    EXPECT_EQ(CImportManager::ImportContent(nullptr), nullptr);
}

// ---- cancel, a failing source, failing targets ------------------------------------------

// A directory in memory whose listing can be steered: a hook runs before each entry is handed
// out, and after `failAfter` entries the listing fails the way a source reports a failure.
class SteeredList : public qbtest::FakeObjectList {
public:
    using qbtest::FakeObjectList::FakeObjectList;
    PDS_OBJECT* GetNextEntry(bool forImport) override
    {
        ++asked;
        if (onNext) onNext(asked);
        if (failAfter >= 0 && static_cast<int>(GetDelivered()) >= failAfter) {
            OSAL_Report(STRRES_Global, 771, "-1", OSAL_KIND_CRITICAL | OSAL_BTN_OK);
            return nullptr;
        }
        return qbtest::FakeObjectList::GetNextEntry(forImport);
    }
    std::function<void(int)> onNext;
    int failAfter = -1;
    int asked = 0;
};

class MemoryWrapper : public CPDSWrapper {
public:
    bool Init() override { return true; }
    bool Logon(void*) override { return true; }
    CPDSContainer* GetRoot() override { return nullptr; }
    u8 GetFieldTypeForProperty(u32 id) override { return static_cast<u8>(id & 0xFF); }
};

class WorkerMemory : public Worker {
protected:
    void SetUp() override
    {
        Worker::SetUp();
        qbtest::FakeNode& node = directory.node("ou=Mem");
        for (int i = 1; i <= 10; ++i)
            node.entries.push_back({"uid=m" + std::to_string(i), {{"uid", "m" + std::to_string(i)}, {"cn", "Mem"}}});
        PDS_CONTAINER container{const_cast<char*>("ou=Mem"), 0, 0, 0, nullptr, 0};
        list.Create(&container);
        properties.Add("uid", qbtest::FakeObjectList::PropertyId("uid"), false, FIELD_TYPE_STRING);
        properties.Add("cn", qbtest::FakeObjectList::PropertyId("cn"), false, FIELD_TYPE_STRING);
    }
    size_t Records(const std::string& target)
    {
        const qbref::File db = ReadDatabase(target);
        EXPECT_TRUE(db.ok) << db.error;
        return db.records.size();
    }
    qbtest::FakeDirectory directory;
    SteeredList list{directory};
    MemoryWrapper wrapper;
    CPDSArray properties;
};

TEST_F(WorkerMemory, CancelAfterTwoEntries)
{
    CImportManager* worker = nullptr;
    list.onNext = [&](int asked) {
        if (asked == 2) worker->Cancel();  // while the third entry is asked for
    };
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE,
                              [&](CProgress& dialog) { worker = dialog.Worker(); });
    EXPECT_TRUE(run.written);
    EXPECT_EQ(run.count, 3u);  // the third entry is counted, but released unread
    EXPECT_EQ(run.records, 2u);
    EXPECT_EQ(list.asked, 2);  // nothing more is asked for after Cancel
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_EQ(db.records[1].fields, (std::vector<std::string>{"m2", "Mem"}));
}

TEST_F(WorkerMemory, CancelByTheDialogKeysStopsBeforeTheNextEntry)
{
    // Escape, the window's close control and the closing of every open window by the
    // auto-logoff act as Cancel; the dialog stays until the worker has finished.
    const char* const ways[] = {"Escape", "close", "done"};
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(ways[how]);
        CProgress* shown = nullptr;
        list.onNext = [&](int asked) {
            if (asked != 1) return;
            QMetaObject::invokeMethod(
                shown,
                [&] {
                    if (how == 0) shown->reject();
                    if (how == 1) shown->close();
                    if (how == 2) shown->done(QDialog::Rejected);
                },
                Qt::BlockingQueuedConnection);
            EXPECT_TRUE(shown->isVisible());
        };
        const std::string target = Target((std::string(ways[how]) + ".qbd").c_str());
        const Outcome run = RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE,
                                  [&](CProgress& dialog) { shown = &dialog; });
        EXPECT_TRUE(run.written);
        EXPECT_EQ(run.records, 1u);
        EXPECT_EQ(Records(target), 1u);
        list.asked = 0;
    }
}

TEST_F(WorkerMemory, FailingSourceKeepsWhatWasRead)
{
    list.failAfter = 4;
    qbtest::boxes().expect(771);
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE);
    EXPECT_TRUE(run.written);
    EXPECT_EQ(Records(target), 4u);
}

TEST_F(WorkerMemory, ProgressCountsAndBusyIndicator)
{
    // Without a total the bar turns into a busy indicator; the LCD shows the count.
    SteeredList counted(directory, 200);
    PDS_CONTAINER container{const_cast<char*>("ou=Mem"), 0, 0, 0, nullptr, 0};
    counted.Create(&container);
    QString path = QString::fromStdString(dir.file("total.qbd"));
    CProgress dialog(nullptr);
    dialog.Worker()->InitManager(&wrapper, &counted, &properties, &path, IMP255_TRUNCATE);
    dialog.exec();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog.IDCRecords->intValue(), 10);
    EXPECT_EQ(dialog.IDCProgress->value(), 5);  // 10 of 200
    EXPECT_EQ(dialog.IDCProgress->maximum(), 100);

    CProgress busy(nullptr);
    QString other = QString::fromStdString(dir.file("busy.qbd"));
    busy.Worker()->InitManager(&wrapper, &list, &properties, &other, IMP255_TRUNCATE);
    busy.exec();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(busy.IDCProgress->maximum(), 0);
    EXPECT_EQ(busy.IDCRecords->intValue(), 10);
}

TEST_F(WorkerMemory, EmptyContainerGivesFieldsAndNoRecords)
{
    directory.node("ou=Empty");
    SteeredList empty(directory);
    PDS_CONTAINER container{const_cast<char*>("ou=Empty"), 0, 0, 0, nullptr, 0};
    empty.Create(&container);
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, &empty, &properties, target, IMP255_TRUNCATE);
    EXPECT_TRUE(run.written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_EQ(pdstest::FieldNames(db), (std::vector<std::string>{"uid", "cn"}));
    EXPECT_TRUE(db.records.empty());
    EXPECT_EQ(db.header.count, 0u);
}

TEST_F(WorkerMemory, UnwritableTargetShowsOnlyTheEnginesMessage)
{
    qbtest::boxes().allowAny();
    const std::string target = dir.file("no such folder/import.qbd");
    const Outcome run = RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE);
    EXPECT_FALSE(run.written);
    const std::vector<u32> ids = qbtest::boxes().ids();
    ASSERT_FALSE(ids.empty());
    for (u32 id : ids) EXPECT_NE(id, 668u) << "the worker adds nothing to the engine's message";
    // The engine names the file it could not make (a temporary one beside the target, or the
    // database itself).
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 619u) != ids.end() || std::find(ids.begin(), ids.end(), 617u) != ids.end());
}

TEST_F(WorkerMemory, ExistingTargetReplacedOnlyWhenTheImportSucceeds)
{
    const std::string target = Target();
    qbtest::writeFile(target, "an older database");
    // Cancel the complete import at an over-long value: the old file stays.
    directory.node("ou=Mem").entries[5].second[1].second = std::string(300, 'y');
    qbtest::boxes().expect(670);
    EXPECT_FALSE(RunImport(&wrapper, &list, &properties, target, IMP255_CANCEL).written);
    EXPECT_EQ(qbtest::readFile(target), "an older database");
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);  // no leftovers
    // Cut to fit: the import succeeds and replaces it.
    EXPECT_TRUE(RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE).written);
    EXPECT_EQ(Records(target), 10u);
}

TEST_F(WorkerMemory, EngineFailureWhileWritingLeavesTheTargetAndTheThread)
{
    // The file may not grow beyond 8 KiB: a record write fails in the middle of the import,
    // the engine shows it and raises, and nothing more is raised out of the worker.
    qbtest::FakeNode& node = directory.node("ou=Mem");
    node.entries.clear();
    for (int i = 0; i < 400; ++i)
        node.entries.push_back({"uid=b" + std::to_string(i), {{"uid", std::string(100, 'b')}, {"cn", "x"}}});
    const std::string target = Target();
    qbtest::writeFile(target, "an older database");
    qbtest::boxes().allowAny();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 8192;
    setrlimit(RLIMIT_FSIZE, &small);
    const Outcome run = RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(run.written);
    EXPECT_FALSE(qbtest::boxes().ids().empty());
    EXPECT_EQ(qbtest::readFile(target), "an older database");
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);
}

TEST_F(WorkerMemory, TemplatesFollowTheMarks)
{
    // The selected count says 1, but two items are marked: two fields, two values a record.
    properties.SetSelectedCount(1);
    const std::string target = Target();
    ASSERT_TRUE(RunImport(&wrapper, &list, &properties, target, IMP255_TRUNCATE).written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_EQ(db.descriptors.size(), 2u);
    for (const auto& r : db.records) EXPECT_EQ(r.fields.size(), 2u);
}

// ---- the whole bulk set -------------------------------------------------------------------

TEST_F(WorkerSlapd, TenThousandEntriesComplete)
{
    Open(pdstest::Bulk(), "(objectClass=inetOrgPerson)");
    MarkProperties(properties, {{"uid", true}, {"cn", false}, {"mail", false}});
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, list.get(), &properties, target, IMP255_TRUNCATE);
    ASSERT_TRUE(run.written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    ASSERT_EQ(db.records.size(), pdstest::Server()->bulk);
    EXPECT_EQ(db.header.count, pdstest::Server()->bulk);
    std::set<std::string> uids;
    for (const auto& r : db.records) {
        ASSERT_EQ(r.fields.size(), 3u);
        const std::string n = r.fields[0].substr(1);
        EXPECT_EQ(r.fields[1], "Bulk Person " + n);
        EXPECT_EQ(r.fields[2], r.fields[0] + "@example.com");
        uids.insert(r.fields[0]);
    }
    EXPECT_EQ(uids.size(), pdstest::Server()->bulk);
}

TEST_F(WorkerSlapd, CancelButtonDuringTheBulkSet)
{
    Open(pdstest::Bulk(), "(objectClass=inetOrgPerson)");
    MarkProperties(properties, {{"uid", false}});
    struct CancelAt : QObject {
        CProgress* dialog = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (static_cast<int>(e->type()) == EVT_IMPORT_COUNT && dialog->Worker()->GetCount() >= 2)
                dialog->on_cancelButton_clicked();
            return false;
        }
    } filter;
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, list.get(), &properties, target, IMP255_TRUNCATE, [&](CProgress& d) {
        filter.dialog = &d;
        d.installEventFilter(&filter);
    });
    EXPECT_TRUE(run.written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_GE(db.records.size(), 2u);
    EXPECT_LT(db.records.size(), static_cast<size_t>(pdstest::Server()->bulk));
    EXPECT_EQ(db.records.size(), run.records);
}

// A server that stops answering in the middle of the listing: Cancel ends the wait at once
// (not after the source's 30 s), and the entries read before are imported.
TEST_F(WorkerSlapd, CancelWhileTheServerStallsKeepsWhatWasRead)
{
    qbtest::LDAPStandIn standIn(static_cast<uint16_t>(pdstest::Server()->port));
    CLDAPProfile* profile = pdstest::Profile(pdstest::People(), "(objectClass=inetOrgPerson)");
    profile->m_nPort = standIn.port();
    ASSERT_TRUE(wrapper.Logon(profile));
    const std::string people = pdstest::People();
    PDS_CONTAINER container{const_cast<char*>(people.c_str()), 0, 0, 0, nullptr, 0};
    list.reset(new CLDAPObjectList);
    list->Create(&container);
    MarkProperties(properties, {{"uid", false}});
    standIn.stallAtRequest(2);  // the first page comes, the second never does

    // The count reaches 32 when the worker has asked for the page that never comes.
    QElapsedTimer sinceCancel;
    QTimer watch;
    CProgress* shown = nullptr;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shown || sinceCancel.isValid() || shown->Worker()->GetCount() < 32) return;
        watch.stop();
        QTimer::singleShot(100, shown, [&] {
            sinceCancel.start();
            shown->on_cancelButton_clicked();
        });
    });
    watch.start(10);
    const std::string target = Target();
    const Outcome run = RunImport(&wrapper, list.get(), &properties, target, IMP255_TRUNCATE,
                                  [&](CProgress& d) { shown = &d; });
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_TRUE(run.written);
    const qbref::File db = ReadDatabase(target);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_EQ(db.records.size(), 32u);
    EXPECT_EQ(run.records, 32u);
}

}  // namespace
