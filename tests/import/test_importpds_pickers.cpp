// The directory pickers: the tree of a container hierarchy built in full (a directory in
// memory) and the lazy LDAP tree (the test slapd), each watched by Qt's model tester while
// containers and leaves are expanded and collapsed.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "containerpicker.h"
#include "fake_directory.h"
#include "ldappicker.h"
#include "pdsdrive.h"

// Runs two directory pickers, one over a hierarchy read in full beforehand and one that asks the
// server when a container is first expanded. Qt's model tester is attached to the models while the
// trees are worked, and a second watcher compares announced rows with the rows really there. The
// choice is tested by direct calls to Clicked() and by real mouse and key events inside the
// running dialog, where the current item decides what OK returns. The last test opens the LDAP
// picker from the logon page and follows the chosen name back into the path.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer fills freed blocks with byte 190, up to 1048576 bytes each. An index that
    // still points to a deleted node then reads this pattern, even inside library code that is not
    // instrumented.
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

// Warnings of the model tester fail the running test.
void FailOnTesterWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category can be null, so it is tested before use. While this handler is installed,
    // messages that do not match go nowhere; they are not passed on to the previous handler.
    if (type != QtDebugMsg && context.category && QString::fromLatin1(context.category).contains("modeltest"))
        ADD_FAILURE() << "model tester: " << message.toStdString();
}

// The message handler is global to the process, so watches have to end in the reverse order of
// their start. With the Warning mode the tester reports through the log and does not abort, and
// the handler turns the report into a test failure.
class ModelWatch {
public:
    explicit ModelWatch(QAbstractItemModel* model)
        : m_previous(qInstallMessageHandler(FailOnTesterWarning)),
          m_tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    ~ModelWatch() { qInstallMessageHandler(m_previous); }

private:
    // Declared before the tester, since members are initialised in this order: the handler is then
    // in place when the tester makes its first checks of the model.
    QtMessageHandler m_previous;
    QAbstractItemModelTester m_tester;
};

// The rows of watched parents as the model announced them: a row must be announced before
// it appears and after it has gone, and the counts must agree with the model at all times.
class Announcements : public QObject {
public:
    explicit Announcements(QAbstractItemModel* model) : m_model(model)
    {
        // The context object this ends the connection when the watcher is destroyed before the
        // model. In the AboutTo signals the model must still report the old count.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex& p, int, int) {
            Check(p, "rows appeared before they were announced");
        });
        // first and last are both included: rows 0 to 69 are 70 rows.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& p, int first, int last) {
            Add(p, last - first + 1);
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& p, int, int) {
            Check(p, "rows went before they were announced");
        });
        // Sent after the rows have gone, so the lowered count must already match the model.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& p, int first, int last) {
            Add(p, -(last - first + 1));
        });
    }
    // Takes the present count as the starting point, so it has to be called before the change to
    // be observed. The persistent index keeps naming the same parent when rows above it come or
    // go.
    void Watch(const QModelIndex& parent) { m_counts[QPersistentModelIndex(parent)] = m_model->rowCount(parent); }
    // Every watched parent holds the rows announced for it.
    void Verify()
    {
        // Catches a change that was not announced at all: the comparisons in the slots run only
        // when some signal arrives.
        for (auto it = m_counts.begin(); it != m_counts.end(); ++it) {
            EXPECT_EQ(m_model->rowCount(it->first), it->second) << it->first.data().toString().toStdString();
        }
    }

private:
    void Check(const QModelIndex& p, const char* what)
    {
        // Parents that are not watched are ignored, whatever is announced for them.
        auto it = m_counts.find(QPersistentModelIndex(p));
        if (it != m_counts.end()) {
            EXPECT_EQ(m_model->rowCount(p), it->second) << what;
        }
    }
    void Add(const QModelIndex& p, int n)
    {
        auto it = m_counts.find(QPersistentModelIndex(p));
        if (it != m_counts.end()) {
            it->second += n;
            EXPECT_EQ(m_model->rowCount(p), it->second) << "announced rows missing";
        }
    }
    QAbstractItemModel* m_model;
    // The expected row count of each watched parent: its count at Watch() plus the announced rows
    // and minus those announced as removed.
    std::map<QPersistentModelIndex, int> m_counts;
};

// Icons cannot be compared directly, so both sides are drawn and compared pixel by pixel.
// ResourceImage must use the same 16 by 16 size for this to work.
QImage IconImage(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

QImage ResourceImage(const char* file)
{
    return QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(file)).pixmap(16, 16).toImage();
}

// ---- the full tree ------------------------------------------------------------------------

class HierarchyPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives dc=x three children in this order: ou=A with cn=B and uid=c below it, ou=Broken,
        // and the entry uid=d. The row numbers in the tests rely on this order.
        directory.add("dc=x", "ou=A,dc=x");
        directory.add("ou=A,dc=x", "cn=B,ou=A,dc=x", PDS_KIND_CN, PDS_LEAF_NODE);
        directory.add("ou=A,dc=x", "uid=c,ou=A,dc=x", PDS_KIND_ENTRY, PDS_LEAF);
        // This container cannot be opened, yet Create must succeed and keep it in the hierarchy.
        directory.add("dc=x", "ou=Broken,dc=x").failCreate = true;
        directory.add("dc=x", "uid=d,dc=x", PDS_KIND_ENTRY, PDS_LEAF);
        root.reset(new qbtest::FakeContainer(directory, "dc=x"));
        ASSERT_TRUE(hierarchy.Create(root.get()));
    }
    qbtest::FakeDirectory directory;
    std::unique_ptr<qbtest::FakeContainer> root;
    // Declared after directory and root, so it is destroyed before the objects it was built from.
    CContHierarchy hierarchy;
};

TEST_F(HierarchyPicker, TreeIconsAndChoice)
{
    CContainerPicker picker(&hierarchy, nullptr);
    CPDSTreeModel* model = picker.Model();
    ModelWatch watch(model);
    EXPECT_EQ(picker.windowTitle(), "Select the Import Directory");
    // Nothing is chosen at the start, so there is nothing OK could return.
    EXPECT_FALSE(picker.okButton->isEnabled());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), APP_Message(803));
    EXPECT_EQ(model->columnCount(), 1);
    // The rows are the children of dc=x; the root itself is not shown.
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex a = model->index(0, 0);
    EXPECT_EQ(a.data().toString(), "ou=A,dc=x");  // the full name
    EXPECT_EQ(model->rowCount(a), 2);
    const QModelIndex broken = model->index(1, 0);
    // The failed container is recognised by its icon alone; it keeps its place between ou=A and
    // uid=d.
    EXPECT_EQ(IconImage(broken.data(Qt::DecorationRole)), ResourceImage("pds_disconnect.png"));
    EXPECT_EQ(IconImage(a.data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));

    picker.IDCTree->expand(a);
    EXPECT_EQ(IconImage(a.data(Qt::DecorationRole)), ResourceImage("pds_folder_gopen.png"));
    const QModelIndex b = model->index(0, 0, a);
    // cn=B shows a different closed folder from ou=A: the two containers differ in kind, and the
    // icon follows it.
    EXPECT_EQ(IconImage(b.data(Qt::DecorationRole)), ResourceImage("pds_folder_closed.png"));
    picker.IDCTree->expand(b);  // no children: the icon stays
    EXPECT_EQ(IconImage(b.data(Qt::DecorationRole)), ResourceImage("pds_folder_closed.png"));
    picker.IDCTree->collapse(a);
    EXPECT_EQ(IconImage(a.data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));

    // An entry is no container; a container that could not be opened can still be chosen.
    picker.Clicked(model->index(1, 0, a));
    // Row 1 below ou=A is uid=c. GetChosen() must then be null, so the tests check it before going
    // through the pointer.
    EXPECT_FALSE(picker.okButton->isEnabled());
    EXPECT_EQ(picker.GetChosen(), nullptr);
    picker.Clicked(broken);
    EXPECT_TRUE(picker.okButton->isEnabled());
    ASSERT_NE(picker.GetChosen(), nullptr);
    EXPECT_STREQ(picker.GetChosen()->container->name, "ou=Broken,dc=x");
    picker.Clicked(b);
    EXPECT_STREQ(picker.GetChosen()->container->name, "cn=B,ou=A,dc=x");
}

// The keys a user moves the current item with, and the name the picker then holds; null: the
// current item cannot be chosen (an entry), and OK is disabled.
struct KeyStep {
    const char* what;
    std::function<void(QTreeView*)> keys;
    // Compared with the picker's name after the step, and also decides whether OK must be enabled.
    const char* chosen;
};

// Clicks first, runs the steps, then presses Return: what OK hands back is the item the keys
// reached, not the one clicked.
template <class Picker>
QString RunKeys(Picker& picker, const QModelIndex& first, const std::vector<KeyStep>& steps,
                const std::function<QString()>& chosen)
{
    QString returned;
    // exec() blocks, so the script is queued first and runs once the dialog's own event loop
    // turns. Its captures by reference hold because exec() returns before this function does.
    QTimer::singleShot(0, &picker, [&] {
        QTreeView* tree = picker.IDCTree;
        tree->setFocus();
        // An item view receives mouse events on its viewport, and visualRect() is given in the
        // viewport's coordinates.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(first).center());
        for (const KeyStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.keys(tree);
            // A null and an empty QString compare equal, so a picker without a choice matches a
            // step whose chosen is null.
            EXPECT_EQ(chosen(), step.chosen ? QString::fromUtf8(step.chosen) : QString());
            EXPECT_EQ(picker.okButton->isEnabled(), step.chosen != nullptr);
        }
        // Return reaches OK as the default button, and a disabled OK leaves the dialog open.
        QTest::keyClick(tree, Qt::Key_Return);
        // Without this exec() would never return when OK was disabled, and the test would hang.
        if (picker.isVisible()) picker.reject();  // OK disabled: Return did nothing
    });
    // Read after the dialog has closed. A rejected dialog returns an empty name, which then fails
    // the caller's comparison.
    if (picker.exec() == QDialog::Accepted) returned = chosen();
    return returned;
}

TEST_F(HierarchyPicker, KeysMoveTheChoiceAndOKReturnsIt)
{
    CContainerPicker picker(&hierarchy, nullptr);
    CPDSTreeModel* model = picker.Model();
    auto chosen = [&] {
        return picker.GetChosen() ? QString::fromUtf8(picker.GetChosen()->container->name) : QString();
    };
    // Returns a step that presses one key; k is captured by value because the step runs long after
    // this call has ended.
    auto key = [](Qt::Key k) { return [k](QTreeView* tree) { QTest::keyClick(tree, k); }; };
    const std::vector<KeyStep> steps = {
        {"Down from the clicked container", key(Qt::Key_Down), "ou=Broken,dc=x"},
        {"End: an entry, which is no container", key(Qt::Key_End), nullptr},
        {"Home", key(Qt::Key_Home), "ou=A,dc=x"},
        {"Right opens the container, Down goes into it", [](QTreeView* tree) {
             // Right opens the current container without moving, so it takes Down to reach its
             // first child.
             QTest::keyClick(tree, Qt::Key_Right);
             QTest::keyClick(tree, Qt::Key_Down);
         }, "cn=B,ou=A,dc=x"},
        {"typing the first letters of a name", [](QTreeView* tree) {
             // An empty search string resets what the view has collected so far, so the letters
             // typed next start a new search.
             tree->keyboardSearch(QString());
             // "ou=A" and "ou=Broken" differ from the fourth letter on, so the B is needed to tell
             // them apart.
             QTest::keyClicks(tree, "ou=B");
         }, "ou=Broken,dc=x"},
        {"Up: an entry inside the open container", key(Qt::Key_Up), nullptr},
        {"Up again", key(Qt::Key_Up), "cn=B,ou=A,dc=x"},
    };
    // With ou=A open, uid=c and then cn=B lie above ou=Broken, so two steps up end at cn=B. That
    // name must come back, not the clicked ou=A.
    EXPECT_EQ(RunKeys(picker, model->index(0, 0), steps, chosen), "cn=B,ou=A,dc=x");
}

TEST(HierarchyDepth, NoParentNoPlace)
{
    // A chain 1100 levels deep and a record two levels below the one before it.
    std::vector<std::unique_ptr<PDS_CONTAINER, void (*)(PDS_CONTAINER*)>> records;
    // Declared after records, so the hierarchy goes first and the containers it points to are
    // released afterwards.
    CContHierarchy hierarchy;
    // The hierarchy is a flat list of records with levels. No parent is named: a record belongs
    // below the nearest suitable record before it.
    auto add = [&](u32 level, const std::string& name) {
        PDS_CONTAINER* c = CPDSContainer::CreateEmptyObject();
        c->name = GLB_CharToChar(name.c_str());
        c->kind = PDS_KIND_OU;
        c->leaf = PDS_LEAF;  // nothing is asked below it
        records.emplace_back(c, CPDSContainer::ReleaseObject);
        hierarchy.AddToHierarchy(new PDS_CONTHIERARCHY{c, level});
    };
    for (u32 level = 0; level < 1100; ++level) add(level, "ou=L" + std::to_string(level));
    add(0, "ou=Second");
    add(2, "ou=Orphan");  // no level-1 record before it below ou=Second
    // Follows the orphan directly and still has to find its parent in ou=Second.
    add(1, "ou=Child");
    CPDSTreeModel model(&hierarchy, nullptr);
    // The two level-0 records; the orphan must not turn up here as a third.
    ASSERT_EQ(model.rowCount(), 2);
    int depth = 0;
    // Follows the first child down until there is none, counting ou=L0 as 1.
    for (QModelIndex i = model.index(0, 0); i.isValid(); i = model.index(0, 0, i)) ++depth;
    // Of the 1100 levels, 0 to 1099, the tree keeps 1023 and leaves out the 77 from level 1023
    // down.
    EXPECT_EQ(depth, 1023);  // levels 0 to 1022
    const QModelIndex second = model.index(1, 0);
    // One child and not two: the orphan is left out and not hung one level higher than it says.
    ASSERT_EQ(model.rowCount(second), 1);
    EXPECT_EQ(model.index(0, 0, second).data().toString(), "ou=Child");
}

// ---- the LDAP tree ------------------------------------------------------------------------

class LDAPPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDS_NEED_SLAPD();
        // A failed ASSERT in SetUp keeps the test body from running, so no picker is opened
        // without a connection.
        ASSERT_TRUE(wrapper.Logon(pdstest::Profile("", "(objectClass=*)", 0)));
    }
    void TearDown() override { wrapper.End(); }
    // Looks a row up by its label, so the tests do not depend on the order in which the server
    // lists entries. It gives -1 when the label is missing, and the index made from that is
    // invalid.
    static int RowOf(CLDAPTreeModel* model, const QModelIndex& parent, const QString& label)
    {
        for (int row = 0; row < model->rowCount(parent); ++row)
            if (model->index(row, 0, parent).data().toString() == label) return row;
        return -1;
    }
    CLDAPWrapper wrapper;
};

TEST_F(LDAPPicker, LazyTreeUnderTheModelTester)
{
    CLDAPPicker picker(pdstest::Server()->base.c_str(), nullptr);
    CLDAPTreeModel* model = picker.Model();
    ModelWatch watch(model);
    Announcements announced(model);
    EXPECT_FALSE(picker.okButton->isEnabled());
    // Nothing has been chosen yet, and the name is null and not merely empty.
    EXPECT_TRUE(picker.GetFileName().isNull());

    const int people = RowOf(model, QModelIndex(), "ou=People");
    const int caps = RowOf(model, QModelIndex(), "ou=Caps");
    const int config = RowOf(model, QModelIndex(), "cn=Config2");
    const int empty = RowOf(model, QModelIndex(), "ou=Empty");
    const int jdoe = RowOf(model, QModelIndex(), "uid=jdoe");
    ASSERT_GE(people, 0);
    ASSERT_GE(caps, 0);
    ASSERT_GE(config, 0);
    ASSERT_GE(empty, 0);
    ASSERT_GE(jdoe, 0);
    const QModelIndex peopleIndex = model->index(people, 0);
    EXPECT_EQ(IconImage(peopleIndex.data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));
    EXPECT_EQ(IconImage(model->index(caps, 0).data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));
    EXPECT_EQ(IconImage(model->index(config, 0).data(Qt::DecorationRole)), ResourceImage("pds_folder_closed.png"));
    EXPECT_EQ(IconImage(model->index(jdoe, 0).data(Qt::DecorationRole)), ResourceImage("pds_node_ro.png"));
    // Before a first expansion each container holds a placeholder, which cannot be chosen.
    ASSERT_EQ(model->rowCount(peopleIndex), 1);
    // Counting starts at 1, the placeholder; the announced rows then have to lead from there to
    // 70.
    announced.Watch(peopleIndex);
    // Clicks the placeholder itself, which has no name to return.
    picker.Clicked(model->index(0, 0, peopleIndex));
    EXPECT_FALSE(picker.okButton->isEnabled());

    picker.IDCTree->expand(peopleIndex);
    ASSERT_EQ(model->rowCount(peopleIndex), 70);
    EXPECT_EQ(IconImage(peopleIndex.data(Qt::DecorationRole)), ResourceImage("pds_folder_gopen.png"));
    const QModelIndex first = model->index(0, 0, peopleIndex);
    EXPECT_EQ(first.data().toString(), "uid=person01");
    // A leaf: its expansion finds nothing below it, and its expander goes.
    ASSERT_EQ(model->rowCount(first), 1);
    // Watched from 1 to 0: the placeholder must be announced as removed.
    announced.Watch(first);
    picker.IDCTree->expand(first);
    EXPECT_EQ(model->rowCount(first), 0);
    // Being expanded does not make an entry a folder; it keeps the icon it had.
    EXPECT_EQ(IconImage(first.data(Qt::DecorationRole)), ResourceImage("pds_node_ro.png"));
    picker.IDCTree->collapse(first);
    picker.IDCTree->expand(first);  // nothing happens a second time
    EXPECT_EQ(model->rowCount(first), 0);

    const QModelIndex emptyIndex = model->index(empty, 0);
    announced.Watch(emptyIndex);
    picker.IDCTree->expand(emptyIndex);
    EXPECT_EQ(model->rowCount(emptyIndex), 0);
    // Nothing was found to open, so the container goes on showing the closed folder.
    EXPECT_EQ(IconImage(emptyIndex.data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));

    picker.IDCTree->collapse(peopleIndex);
    EXPECT_EQ(IconImage(peopleIndex.data(Qt::DecorationRole)), ResourceImage("pds_folder_gclosed.png"));
    picker.IDCTree->expand(peopleIndex);  // listed once: collapsing kept the children
    EXPECT_EQ(model->rowCount(peopleIndex), 70);

    // Entries can be chosen as well as containers.
    picker.Clicked(model->index(41, 0, peopleIndex));
    EXPECT_TRUE(picker.okButton->isEnabled());
    // Rows count from 0, so row 41 is person42. The tree shows only uid=person42; the full name
    // adds that of the container.
    EXPECT_EQ(picker.GetFileName().toStdString(), "uid=person42," + pdstest::People());
    picker.Clicked(peopleIndex);
    EXPECT_EQ(picker.GetFileName().toStdString(), pdstest::People());

    // A container whose first child is itself a container reuses the placeholder for it.
    const QModelIndex values = model->index(RowOf(model, QModelIndex(), "ou=Values"), 0);
    // Both the container and its placeholder are watched, because the placeholder lives on as a
    // real row and gets a placeholder of its own.
    announced.Watch(values);
    announced.Watch(model->index(0, 0, values));  // the placeholder, soon the first child
    picker.IDCTree->expand(values);
    EXPECT_GT(model->rowCount(values), 5);
    // Checks all parents watched in this test together, including those expanded long before.
    announced.Verify();
    // Children not yet expanded hold one placeholder, and the first one, made from the old
    // placeholder, must look no different.
    for (int row = 0; row < model->rowCount(values); ++row) EXPECT_EQ(model->rowCount(model->index(row, 0, values)), 1);
}

TEST_F(LDAPPicker, KeysMoveTheChoiceAndOKReturnsIt)
{
    CLDAPPicker picker(pdstest::Server()->base.c_str(), nullptr);
    CLDAPTreeModel* model = picker.Model();
    const int people = RowOf(model, QModelIndex(), "ou=People");
    ASSERT_GE(people, 0);
    // Down from ou=People needs a row below it; without one the index built further on would be
    // invalid.
    ASSERT_GT(model->rowCount(), people + 1);
    const std::string base = pdstest::Server()->base;
    // The neighbour's name is taken from the model, since the order of the rows is the server's.
    // These strings must outlive the steps, which keep only their character pointers.
    const std::string below = model->index(people + 1, 0).data().toString().toStdString() + "," + base;
    const std::string last = model->index(model->rowCount() - 1, 0).data().toString().toStdString() + "," + base;
    const std::string peopleDN = pdstest::People();
    const std::string firstChild = "uid=person01," + peopleDN;
    auto chosen = [&] { return picker.GetFileName(); };
    auto key = [](Qt::Key k) { return [k](QTreeView* tree) { QTest::keyClick(tree, k); }; };
    const std::vector<KeyStep> steps = {
        {"Down from the clicked container", key(Qt::Key_Down), below.c_str()},
        {"End", key(Qt::Key_End), last.c_str()},
        {"typing the first letters of a name", [](QTreeView* tree) {
             tree->keyboardSearch(QString());
             // Three letters of the name after "ou=" lead back to the container from the end of
             // the list.
             QTest::keyClicks(tree, "ou=Peo");
         }, peopleDN.c_str()},
        {"Right lists the container, Down goes into it", [](QTreeView* tree) {
             // This first expansion asks the server while the dialog runs, and the children must
             // be there before Down is pressed.
             QTest::keyClick(tree, Qt::Key_Right);
             QTest::keyClick(tree, Qt::Key_Down);
         }, firstChild.c_str()},
    };
    // The click was on ou=People; the name returned is that of the child the keys went to.
    EXPECT_EQ(RunKeys(picker, model->index(people, 0), steps, chosen).toStdString(), firstChild);
}

TEST_F(LDAPPicker, StartWithoutChildrenGivesNoRows)
{
    CLDAPPicker picker(("ou=Empty," + pdstest::Server()->base).c_str(), nullptr);
    ModelWatch watch(picker.Model());
    // The placeholder used for unopened containers must not appear at the top level either: the
    // start is listed at once.
    EXPECT_EQ(picker.Model()->rowCount(), 0);
    EXPECT_FALSE(picker.okButton->isEnabled());
}

TEST_F(LDAPPicker, BrowseOnTheLogonPage)
{
    qbtest::TempDir dir;
    // This fixture has no page of its own, so the run, the state and the page are set up here as
    // the logon tests do it.
    pdstest::FreshRun(dir.path());
    CPDSIState state;
    CPDSILDAPLogon page(state, nullptr);
    pdstest::FillLogon(&page, pdstest::Server()->base);
    bool seen = false;
    // The logon runs behind the wait dialog first: the script waits for the picker.
    QTimer script;
    // Looks every 5 milliseconds at the dialog in front. While that is the wait dialog, or there
    // is none, the cast gives null and the timer simply tries again.
    QObject::connect(&script, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<CLDAPPicker*>(QApplication::activeModalWidget());
        if (!picker || seen) return;
        // Set before the picker is touched, so a further timeout cannot start the choice a second
        // time.
        seen = true;
        script.stop();
        CLDAPTreeModel* model = picker->Model();
        const QModelIndex people = model->index(RowOf(model, QModelIndex(), "ou=People"), 0);
        picker->Clicked(people);
        // Closes the picker and thereby lets the Browse click below return.
        picker->okButton->click();
    });
    script.start(5);
    // Blocks through the logon and the picker; the timer keeps firing inside their event loops.
    page.IDCBrowse->click();
    // Without this a picker that never opened would show only as a wrong path.
    EXPECT_TRUE(seen);
    EXPECT_EQ(page.m_oPath.toStdString(), pdstest::People());
    // Browse logged on through this state, and no fixture tears it down.
    state.TearDown();
}

}  // namespace
