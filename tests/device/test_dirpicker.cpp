// The device folder picker against a device with folders (the loopback sync server), under
// QAbstractItemModelTester: lazy listing, folders told from files by a search of their
// content, choosing, and the comparison dialog's Browse button.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>

#include "dirpicker.h"
#include "sync_fixture.h"

using namespace synctest;

namespace {

class DirPicker : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        for (const char* folder : {"My Documents/Data/Deep", "My Documents/Mail", "Apps", "Empty"})
            QDir().mkpath(QString::fromStdString(m_deviceRoot + "/" + folder));
        for (const char* file : {"My Documents/x.QBD", "My Documents/run.exe", "My Documents/readme.txt",
                                 "My Documents/Mail/in.txt", "My Documents/Data/Deep/deep.QBD", "Apps/one.exe",
                                 "file.txt"})
            qbtest::writeFile(m_deviceRoot + "/" + file, "x");
        ConnectNetwork();
    }

    static QModelIndex Find(CTreeModel* model, const QModelIndex& parent, const QString& name)
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            if (at.data().toString() == name)
                return at;
        }
        return QModelIndex();
    }
    static std::map<std::string, int> Level(CTreeModel* model, const QModelIndex& parent)
    {
        std::map<std::string, int> out;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            out[at.data().toString().toStdString()] = model->ItemOf(at)->Kind();
        }
        return out;
    }
    int Searches() const
    {
        int n = 0;
        for (u32 c : m_server->commands())
            n += c == NC_CMD_FINDFIRST;
        return n;
    }
};

enum { UNKNOWN = 0, DOCUMENT = 1, EXECUTABLE = 2, FOLDER = 3, OPEN = 4, PLACEHOLDER = 5 };

TEST_F(DirPicker, ListsLazilyAndChoosesFolders)
{
    CDirPicker picker(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN, m_connection, nullptr);
    CTreeModel* model = picker.m_pModel;
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), STRRES_GetStringResource(802, STRRES_Global));
    EXPECT_FALSE(picker.okButton->isEnabled());

    // The root: over the network a folder is a name whose content can be searched; an empty
    // folder cannot be told from a file.
    EXPECT_EQ(Level(model, QModelIndex()),
              (std::map<std::string, int>{{"My Documents", FOLDER}, {"Apps", FOLDER}, {"Empty", UNKNOWN},
                                          {"file.txt", DOCUMENT}}));
    const QModelIndex docs = Find(model, QModelIndex(), "My Documents");
    ASSERT_TRUE(docs.isValid());
    ASSERT_EQ(model->rowCount(docs), 1);  // the placeholder, so the view offers to expand it
    EXPECT_EQ(model->ItemOf(model->index(0, 0, docs))->Kind(), PLACEHOLDER);
    EXPECT_FALSE(model->index(0, 0, docs).data().isValid());

    const int before = Searches();
    picker.IDCTree->expand(docs);
    EXPECT_EQ(model->ItemOf(docs)->Kind(), OPEN);
    EXPECT_EQ(Level(model, docs),
              (std::map<std::string, int>{{"Data", FOLDER}, {"Mail", FOLDER}, {"x.QBD", UNKNOWN},
                                          {"run.exe", EXECUTABLE}, {"readme.txt", DOCUMENT}}));
    picker.IDCTree->collapse(docs);
    EXPECT_EQ(model->ItemOf(docs)->Kind(), FOLDER);
    const int listed = Searches();
    picker.IDCTree->expand(docs);  // listed once
    EXPECT_EQ(Searches(), listed);
    EXPECT_GT(listed, before);

    // Choosing: a folder enables OK, a file or a placeholder does not.
    const QModelIndex data = Find(model, docs, "Data");
    const QModelIndex file = Find(model, docs, "x.QBD");
    const QModelIndex exe = Find(model, docs, "run.exe");
    emit picker.IDCTree->clicked(file);
    EXPECT_FALSE(picker.okButton->isEnabled());
    emit picker.IDCTree->clicked(data);
    EXPECT_TRUE(picker.okButton->isEnabled());
    EXPECT_EQ(picker.GetFileName().toStdString(), "/My Documents/Data/");
    emit picker.IDCTree->clicked(exe);
    EXPECT_FALSE(picker.okButton->isEnabled());
    EXPECT_TRUE(picker.GetFileName().isNull());
    emit picker.IDCTree->clicked(model->index(0, 0, data));  // the placeholder
    EXPECT_FALSE(picker.okButton->isEnabled());

    // Two levels down.
    picker.IDCTree->expand(data);
    const QModelIndex deep = Find(model, data, "Deep");
    ASSERT_TRUE(deep.isValid());
    emit picker.IDCTree->clicked(deep);
    EXPECT_EQ(picker.GetFileName().toStdString(), "/My Documents/Data/Deep/");
    picker.IDCTree->expand(deep);
    EXPECT_EQ(Level(model, deep), (std::map<std::string, int>{{"deep.QBD", UNKNOWN}}));
    EXPECT_EQ(m_server->openSearches(), 0u);
}

// A folder whose listing finds nothing (here: no folders in mode 1) keeps its placeholder and
// is listed again at the next expansion.
TEST_F(DirPicker, FoldersOnly)
{
    CDirPicker picker(CDirPicker::MODE_NO_FILES, m_connection, nullptr);
    CTreeModel* model = picker.m_pModel;
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(Level(model, QModelIndex()), (std::map<std::string, int>{{"My Documents", FOLDER}, {"Apps", FOLDER}}));
    const QModelIndex apps = Find(model, QModelIndex(), "Apps");
    const int before = Searches();
    picker.IDCTree->expand(apps);
    ASSERT_EQ(model->rowCount(apps), 1);
    EXPECT_EQ(model->ItemOf(model->index(0, 0, apps))->Kind(), PLACEHOLDER);
    picker.IDCTree->collapse(apps);
    picker.IDCTree->expand(apps);
    EXPECT_EQ(Searches(), before + 4);  // each time the listing and the probe of one.exe
    // In mode 1 a file could be chosen, if one were shown; a folder can.
    emit picker.IDCTree->clicked(apps);
    EXPECT_TRUE(picker.okButton->isEnabled());
}

// Names the device should not send are not listed; a root that cannot be listed gives an
// empty tree.
TEST_F(DirPicker, HostileAndFailingDevice)
{
    using F = qbtest::SyncFault;
    m_server->script({F::FoundName, NC_CMD_FOUNDNAME, 0, ".."});
    qbtest::boxes().expect(555);
    {
        CDirPicker picker(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN, m_connection, nullptr);
        EXPECT_EQ(picker.m_pModel->rowCount(), 3);  // the refused entry is left out
        for (int row = 0; row < 3; ++row)
            EXPECT_NE(picker.m_pModel->index(row, 0).data().toString(), "..");
    }
    m_server->script({F::Status, NC_CMD_FINDFIRST, 557, ""});
    qbtest::boxes().expect(557);
    CDirPicker picker(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN, m_connection, nullptr);
    EXPECT_EQ(picker.m_pModel->rowCount(), 0);
    EXPECT_FALSE(picker.okButton->isEnabled());
}

// The local file system lists "." and ".." for "*.*": the tree never shows them.
TEST(DirPickerLocal, NoDotEntries)
{
    CDirPicker picker(CDirPicker::MODE_NO_FILES, nullptr, nullptr);
    QAbstractItemModelTester tester(picker.m_pModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int row = 0; row < picker.m_pModel->rowCount(); ++row) {
        const QString name = picker.m_pModel->index(row, 0).data().toString();
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }
}

// The comparison dialog's device Browse runs the picker (files shown, only folders chosen)
// and takes the chosen folder.
TEST_F(DirPicker, BrowseFromTheComparison)
{
    CSyncfiles* dialog = Dialog();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        CDirPicker* picker = qobject_cast<CDirPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        seen = true;
        EXPECT_EQ(picker->m_nMode, static_cast<u32>(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN));
        const QModelIndex apps = Find(picker->m_pModel, QModelIndex(), "Apps");
        emit picker->IDCTree->clicked(apps);
        picker->okButton->click();
    });
    QMetaObject::invokeMethod(dialog, "on_IDCBrowseDevice_clicked", Qt::DirectConnection);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog->IDCDeviceFolder->text().toStdString(), "/Apps/");
    EXPECT_EQ(dialog->m_oDeviceFolder.toStdString(), "/Apps/");
}

}  // namespace
