// What the record-editor tests share: a field table and records of an engine in memory, the
// rows of an editor written out as text, the selection a user makes, and the saved record's
// bytes next to bytes the test writes itself.
#pragma once
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "detail.h"
#include "engine.h"
#include "globals.h"
#include "test_env.h"

namespace detailtest {

struct FieldSpec {
    unsigned char type;
    const char* name;
};

// The stored field sequence of texts, written here byte by byte: per field the length byte
// (text bytes + NUL), the text and the NUL.
inline std::string FieldBytes(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) {
        out += char(static_cast<unsigned char>(t.size() + 1));
        out += t;
        out += '\0';
    }
    return out;
}

inline std::string Bytes(const CRecord* record)
{
    if (!record || !record->m_pData)
        return std::string();
    return std::string(reinterpret_cast<const char*>(record->m_pData), record->m_nDataLength);
}

// The editor's output record is the caller's: it goes with the editor here.
struct EditorDeleter {
    void operator()(CDetail* editor) const
    {
        if (editor)
            delete editor->m_pNewRecord;
        delete editor;
    }
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nDevice = GLB_nPhoneDevice;
        Table({{5, "Name"}, {3, "Phone"}, {9, "Mail"}});
    }
    void TearDown() override
    {
        editor.reset();
        GLB_pEngine = nullptr;
        GLB_nPhoneDevice = m_nDevice;
    }

    // A database in memory with these fields; it is the open database.
    void Table(const std::vector<FieldSpec>& fields)
    {
        editor.reset();
        record.reset();
        engine.reset(new CEngine(qbtest::privateRoot().c_str(), false));
        for (const FieldSpec& f : fields) {
            CFieldDSC* d = new CFieldDSC(f.name);
            d->m_nType = f.type;
            engine->GetFields()->InsertField(d, -1);
        }
        GLB_pEngine = engine.get();
    }
    CRecord* Record(const std::vector<std::string>& texts)
    {
        record.reset(new CRecord(&engine->m_oSecurity));
        for (const std::string& t : texts)
            record->AddStringField(t.c_str(), static_cast<u8>(t.size() + 1));
        return record.get();
    }
    // An editor filled from the record (null: a new record).
    CDetail& Open(CRecord* what, bool readOnly = false)
    {
        editor.reset(new CDetail(nullptr));
        editor->SetDetail(engine.get(), what, readOnly);
        return *editor;
    }

    QStandardItemModel* Model() { return editor->model(); }
    QTreeView* View() { return editor->form().IDCTable; }
    // The user selects a row (nothing for -1).
    void Select(int row)
    {
        QItemSelectionModel* selection = View()->selectionModel();
        if (row < 0) {
            selection->clearSelection();
            return;
        }
        selection->select(Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(Model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    // The user types a line's text in place.
    void Type(int row, const QString& text) { Model()->item(row, 1)->setText(text); }

    // The rows: "name>text" for a head line, "+>text" for a continuation line, "~" behind a
    // hidden one, rows joined by " | ".
    std::string Rows()
    {
        std::string out;
        for (int r = 0; r < Model()->rowCount(); ++r) {
            if (r)
                out += " | ";
            const QStandardItem* head = Model()->item(r, 0);
            out += head->data(DETAIL_ROLE_HEAD).toBool() ? head->text().toStdString() : std::string("+");
            out += ">" + Model()->item(r, 1)->text().toStdString();
            if (View()->isRowHidden(r, QModelIndex()))
                out += "~";
        }
        return out;
    }
    // Saves and gives the saved record's bytes.
    std::string Save()
    {
        editor->on_IDCSave_clicked();
        EXPECT_NE(editor->m_pNewRecord, nullptr);
        return Bytes(editor->m_pNewRecord);
    }
    int SavedCount() const { return editor->m_pNewRecord ? editor->m_pNewRecord->m_nFieldCount : -1; }

    std::unique_ptr<CEngine> engine;
    std::unique_ptr<CRecord> record;
    std::unique_ptr<CDetail, EditorDeleter> editor;

private:
    int m_nDevice = 1;
};

}  // namespace detailtest
