// What the directory-import tests share: the test slapd (tests/run/service_slapd.sh), the
// folders the wizard uses, the tests' own reader of the database format, a property id and
// the bytes of a set-up file worked out here from the file layout, and a wizard driven page
// by page the way a user drives it.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "csv.h"
#include "globals.h"
#include "importpds.h"
#include "ldap_profile.h"
#include "ldap_source.h"
#include "ldaplogon.h"
#include "osal.h"
#include "pdspages.h"
#include "test_env.h"

#include "refformat.h"

namespace pdstest {

struct Slapd {
    std::string host, base;
    u32 port = 0;
    u32 bulk = 0;
};

// The test slapd, or null when it is not running.
inline const Slapd* Server()
{
    static Slapd server;
    static int present = -1;
    if (present < 0) {
        const char* port = std::getenv("QB_SLAPD_PORT");
        present = port && *port ? 1 : 0;
        if (present) {
            auto env = [](const char* name) {
                const char* v = std::getenv(name);
                return std::string(v ? v : "");
            };
            server.host = env("QB_SLAPD_HOST");
            server.port = static_cast<u32>(std::stoul(env("QB_SLAPD_PORT")));
            server.base = env("QB_SLAPD_BASE");
            server.bulk = static_cast<u32>(std::stoul(env("QB_SLAPD_BULK")));
        }
    }
    return present ? &server : nullptr;
}

#define PDS_NEED_SLAPD()                                                                               \
    do {                                                                                               \
        if (!pdstest::Server())                                                                        \
            GTEST_SKIP() << "no slapd: QB_SLAPD_PORT is not set (test.sh starts tests/run/service_slapd.sh)"; \
    } while (0)

inline std::string People()
{
    return "ou=People," + Server()->base;
}
inline std::string Values()
{
    return "ou=Values," + Server()->base;
}
inline std::string Bulk()
{
    return "ou=Bulk," + Server()->base;
}

// The kept values of the wizard back to those of a fresh start, the database folder and the
// private temporary folder set, and no saved profiles.
inline void FreshRun(const std::string& databaseFolder)
{
    PDSI_oReloadFile.clear();
    PDSI_oTargetFile.clear();
    PDSI_oSetupFile.clear();
    PDSI_bLDAP = false;
    PDSI_nIMP255 = IMP255_TRUNCATE;
    GLB_oPath = QString::fromStdString(databaseFolder);
    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());
    GLB_oLDAPLogin.clear();
    QSettings().remove("Settings/LDAPLoginProfiles");
}

// An anonymous profile of the test slapd: the entries below path matching filter.
inline CLDAPProfile* Profile(const std::string& path, const char* filter = "(objectClass=inetOrgPerson)",
                             u32 scope = 2)
{
    auto* p = new CLDAPProfile;
    p->SetHost(Server()->host.c_str());
    p->m_nPort = Server()->port;
    p->m_nVersion = 3;
    p->m_bAnonymous = true;
    p->SetBaseDN(Server()->base.c_str());
    p->SetPath(path.c_str());
    p->SetFilter(filter);
    p->m_nSearchScope = scope;
    return p;
}

// ---- the file formats, from their layout ------------------------------------------------

// The property id of an attribute name: the reflected CRC-32 (0xEDB88320, no final
// inversion) from 0x78ABC8FA, its low byte replaced by 5 after the top byte of the CRC is
// folded onto it.
inline u32 AttributeId(const std::string& name)
{
    u32 crc = 0x78ABC8FAu;
    for (unsigned char c : name) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ((crc & 0xFFFFFF00u) ^ (crc << 24)) | 5u;
}

inline void Le32(std::string& out, u32 v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct SetupField {
    std::string name;
    u32 id;
    u8 type;
    u8 skip;
};

// The bytes of an LDAP import set-up file: magic, version, count, the start container
// (level, name with its NUL, kind, leaf, no data), then each field.
inline std::string SetupBytes(const std::string& container, const std::vector<SetupField>& fields,
                              u32 magic = 0xDB514258u, u32 version = 0x01000000u)
{
    std::string out;
    Le32(out, magic);
    Le32(out, version);
    Le32(out, static_cast<u32>(fields.size()));
    Le32(out, 0);  // level
    Le32(out, static_cast<u32>(container.size() + 1));
    out += container;
    out += '\0';
    Le32(out, 0);  // kind
    Le32(out, 0);  // leaf
    Le32(out, 0);  // no data
    for (const SetupField& f : fields) {
        Le32(out, static_cast<u32>(f.name.size() + 1));
        out += f.name;
        out += '\0';
        Le32(out, f.id);
        out += static_cast<char>(f.type);
        out += static_cast<char>(f.skip);
    }
    return out;
}

// The database at path as the tests' own reader sees it.
inline qbref::File ReadDatabase(const std::string& path)
{
    return qbref::parseFile(path);
}

inline std::vector<std::string> FieldNames(const qbref::File& f)
{
    std::vector<std::string> names;
    for (const auto& d : f.descriptors) names.push_back(d.name);
    return names;
}

inline std::vector<int> FieldTypes(const qbref::File& f)
{
    std::vector<int> types;
    for (const auto& d : f.descriptors) types.push_back(d.type);
    return types;
}

// ---- the wizard, page by page -----------------------------------------------------------

template <class Page>
Page* PageOf(QWizard& wizard, int id)
{
    return static_cast<Page*>(wizard.page(id));
}

// The logon page filled for the test slapd (or for the fixture's address when none runs, for
// the tests that only read the page back): anonymous, the base of the fixture, the container
// path and the filter.
inline void FillLogon(CPDSILDAPLogon* page, const std::string& path,
                      const char* filter = "(objectClass=inetOrgPerson)")
{
    static const Slapd kNone{"127.0.0.1", "dc=example,dc=com", 389, 0};
    const Slapd* server = Server() ? Server() : &kNone;
    page->IDCHost->setText(QString::fromStdString(server->host));
    page->IDCPort->setText(QString::number(server->port));
    page->IDCAnonymous->setChecked(true);
    page->IDCBaseDNs->setEditText(QString::fromStdString(server->base));
    page->IDCPath->setText(QString::fromStdString(path));
    page->IDCFilterSearch->setChecked(true);
    page->IDCFilter->setPlainText(QString::fromLatin1(filter));
}

// The row of the Fields or Order table whose field name reads name; -1 when none does.
inline int RowOf(QStandardItemModel* model, const QString& name)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row, 0)->text() == name) return row;
    return -1;
}

// A double click into the field-name cell of a row of the Fields page.
inline void ToggleMark(CPDSIFields* page, const QString& name)
{
    const int row = RowOf(page->Table(), name);
    ASSERT_GE(row, 0) << name.toStdString();
    page->ItemDoubleClicked(page->Table()->index(row, 0));
}

// A choice in the combo box of a delegate column of the Order page, as the user makes it.
inline void EditCell(CPDSIOrder* page, int row, int column, int choice)
{
    QAbstractItemDelegate* delegate = page->IDCList->itemDelegateForColumn(column);
    const QModelIndex index = page->Model()->index(row, column);
    QWidget* editor = delegate->createEditor(page->IDCList->viewport(), QStyleOptionViewItem(), index);
    auto* combo = static_cast<QComboBox*>(editor);
    delegate->setEditorData(editor, index);
    combo->setCurrentIndex(combo->findData(choice));
    delegate->setModelData(editor, page->Model(), index);
    delete editor;
}

inline void SelectRow(CPDSIOrder* page, int row)
{
    page->IDCList->selectionModel()->select(page->Model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Selects entry row of the Fields page's entry list.
inline void SelectEntry(CPDSIFields* page, int row)
{
    page->IDCList->setCurrentRow(row);
}

}  // namespace pdstest
