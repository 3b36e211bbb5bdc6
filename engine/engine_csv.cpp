// CSV import and export of a database.
//
// The import builds the complete new database in a temporary file beside the target and
// renames it over the target only when it has succeeded (a stop by the user counts as
// success with the records read so far); a failed import leaves an existing target as it
// was.  The export writes the valid records of a database without a password.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csv.h"
#include "enc.h"
#include "engine.h"
#include "engine_rewrite.h"
#include "idsource.h"
#include "strres.h"

namespace {

// The character a CSV_LINEBREAK stands for, as UTF-8: the character its code is in the
// file's character set (a code of 0x80 and above is a byte of that set); empty for none.  On
// import the low byte 0 means none; on export the character in the high byte counts (0: none,
// the line feed stays inside the quoted field, where the reader finds it again).
std::string LineBreakSequence(CSV_LINEBREAK lineBreak, u32 encoding, bool forImport)
{
    const unsigned low = lineBreak & 0xFF;
    if (forImport && low == 0) return std::string();
    const unsigned code = low == 1 ? ' ' : low == 2 ? '\t' : (lineBreak >> 8);
    return ENC_CharacterOfByte(code, encoding);
}

// Replaces every occurrence of seq in the NUL-terminated text by a line feed, in place;
// returns the new length.
size_t ReplaceByLineFeed(char* text, size_t len, const std::string& seq)
{
    if (seq.empty()) return len;
    const size_t k = seq.size();
    if (k == 1) {
        const char c = seq[0];
        for (char* p = static_cast<char*>(std::memchr(text, c, len)); p;
             p = static_cast<char*>(std::memchr(p + 1, c, len - static_cast<size_t>(p + 1 - text))))
            *p = '\n';
        return len;
    }
    size_t w = 0;
    for (size_t r = 0; r < len;) {
        if (r + k <= len && std::memcmp(text + r, seq.data(), k) == 0) {
            text[w++] = '\n';
            r += k;
        } else {
            text[w++] = text[r++];
        }
    }
    text[w] = 0;
    return w;
}

// The library's copy, called rather than expanded in line: field texts are short and of
// any length, where an expanded string move starts slowly.
void* (*volatile s_pCopy)(void*, const void*, size_t) = std::memcpy;

// One import, phase by phase.  The records are laid out in the writer's buffer, which hashes
// and writes them on its helper thread while the next ones are laid out.
class CImportRun {
public:
    CImportRun(CEngine& engine, CCSVPtrArray& settings, CSV_LINEBREAK lineBreak, IMP255 rule, u32 encoding)
        : m_rEngine(engine),
          m_rSettings(settings),
          m_oBreak(LineBreakSequence(lineBreak, encoding, true)),
          m_nRule(rule),
          m_nColumns(static_cast<u32>(settings.GetCount()))
    {
    }
    ~CImportRun() { Abandon(); }
    CImportRun(const CImportRun&) = delete;
    CImportRun& operator=(const CImportRun&) = delete;

    // The header line names the fields.  false when it is refused (630, 745, 629 shown);
    // raises 0 when the reader failed (shown).
    bool ReadFieldNames(CCSVio& csv);
    // The new database beside the target: header and field table.
    void CreateDatabase(const char* databasePath);
    // Every further line as a record, until the end or a stop.  false when a line is refused
    // (629, 670 shown).
    bool ImportLines(CCSVio& csv, ENGINE_PROGRESSCALLBACK progress, const void* context);
    // Count, reserved word and hash, and the file in place of the target.
    void Finish(const char* databasePath);
    // Ends the writer and removes the new file.
    void Abandon();

private:
    CEngine& m_rEngine;
    CCSVPtrArray& m_rSettings;
    const std::string m_oBreak;
    const IMP255 m_nRule;
    const u32 m_nColumns;
    std::vector<std::string> m_oNames;
    std::vector<FIELD_TEMPLATE> m_oTemplates;
    OSAL_REPLACEMENT m_oTemp;
    std::unique_ptr<RW_Writer> m_pWriter;
};

bool CImportRun::ReadFieldNames(CCSVio& csv)
{
    if (!csv.ReadLine()) {
        if (csv.GetError()) throw FAILURE_SHOWN;
        ReportFailure(MSGID_CSV_EMPTY_OR_CORRUPTED, nullptr);
        return false;
    }
    if (csv.GetColumnCount() >= 256) {
        ReportFailure(MSGID_CSV_TOO_MANY_FIELDS, nullptr);
        return false;
    }
    if (csv.GetColumnCount() == 0) {
        ReportFailure(MSGID_CSV_EMPTY_OR_CORRUPTED, nullptr);
        return false;
    }
    if (!csv.ReArrangeColumns(&m_rSettings, nullptr)) {
        // The header does not fit the settings (another separator or another file).
        ReportFailure(MSGID_CSV_COLUMNS_DIFFER, nullptr);
        return false;
    }
    u32 k = 0;
    for (int i = 0; i < m_rSettings.GetCount(); ++i) {
        CSV_COLUMN* e = m_rSettings.GetEntry(i);
        if (!e || !e->mark) continue;
        const char* text = e->newName ? e->newName : csv.GetColumn(k);
        if (!text) text = "";
        const size_t len = std::strlen(text);
        m_oNames.emplace_back(text, ENC_UTF8CutLength(text, len, ENG_MAX_NAME_TEXT));
        m_oTemplates.push_back(FIELD_TEMPLATE{e->type, 0, nullptr});
        ++k;
    }
    for (size_t i = 0; i < m_oTemplates.size(); ++i) m_oTemplates[i].pName = m_oNames[i].c_str();
    return true;
}

void CImportRun::CreateDatabase(const char* databasePath)
{
    RW_CreateTempBeside(databasePath, m_oTemp);
    m_rEngine.DeleteContent();
    m_rEngine.m_pFields = m_oTemplates.empty()
                              ? new CFieldsDSC(false)
                              : new CFieldsDSC(static_cast<u8>(m_oTemplates.size()), m_oTemplates.data());
    std::vector<u8> start;
    m_rEngine.BuildFileStart(start);
    m_pWriter.reset(new RW_Writer(m_oTemp.file, MSGID_CANT_WRITE_RECORD_CONTENT));
    m_pWriter->Append(start.data(), ENG_HEADER_SIZE);
    m_pWriter->StartHash();
    m_pWriter->Append(start.data() + ENG_HEADER_SIZE, start.size() - ENG_HEADER_SIZE);
    m_pWriter->StartRecords();
    m_rEngine.AdoptFileStart(databasePath);
}

bool CImportRun::ImportLines(CCSVio& csv, ENGINE_PROGRESSCALLBACK progress, const void* context)
{
    const u64 csvSize = csv.GetFileSize();
    ENG_IdSource ids;
    s64 now = OSAL_Time(nullptr);
    u64 position = m_rEngine.m_nRecordStart;
    while (csv.ReadLine()) {
        if (progress && progress(ENG_Percent(csv.GetPosition(), csvSize), context)) break;
        csv.AdjustFieldCount(m_nColumns);
        bool filled = true;
        if (csv.GetColumnCount() > m_nColumns || !csv.ReArrangeColumns(&m_rSettings, &filled)) {
            ReportFailure(MSGID_CSV_COLUMNS_DIFFER, nullptr);
            return false;
        }
        if (!filled) continue;  // a mandatory column is empty
        // The record is laid out in the writer's buffer: its header, then its fields.
        u8* const record = m_pWriter->Room(ENG_REC_HEADER_SIZE + ENG_MAX_PLAIN_DATA);
        size_t size = ENG_REC_HEADER_SIZE;
        u32 fields = 0;
        bool skip = false;
        const u32 n = csv.GetColumnCount();
        for (u32 i = 0; i < n; ++i) {
            char* text = csv.GetColumn(i);
            size_t len = ReplaceByLineFeed(text, csv.GetColumnLength(i), m_oBreak);
            if (len > ENG_MAX_FIELD_LENGTH - 1) {
                if (m_nRule == IMP255_SKIP) {
                    skip = true;
                    break;
                }
                if (m_nRule == IMP255_CANCEL) {
                    ReportFailure(MSGID_CSV_FIELD_TOO_LONG, nullptr);
                    return false;
                }
                len = ENC_UTF8CutLength(text, len, ENG_MAX_FIELD_LENGTH - 1);
            }
            u8* at = record + size;
            at[0] = static_cast<u8>(len + 1);
            s_pCopy(at + 1, text, len);
            at[1 + len] = 0;
            size += len + 2;
            ++fields;
        }
        if (skip) continue;
        // Record offsets are 32-bit values.
        if (position > ENG_MAX_OFFSET) throw MSGID_CANT_CREATE_NEW_RECORD;
        const u8* id = ids.Next();
        if (!id) throw MSGID_CANT_CREATE_NEW_RECORD;
        if ((m_rEngine.m_nRecordCount & 1023) == 0) now = OSAL_Time(nullptr);
        RW_PutRecordHeader(record, ENG_REC_VALID, static_cast<u8>(fields),
                           static_cast<u32>(size - ENG_REC_HEADER_SIZE), id, now);
        m_pWriter->Commit(size);
        position += size;
        ++m_rEngine.m_nRecordCount;
    }
    // A read or conversion failure of the CSV file (already shown) fails the import.
    if (csv.GetError()) throw FAILURE_SHOWN;
    return true;
}

void CImportRun::Finish(const char* databasePath)
{
    m_pWriter->Flush();
    const u64 hash = m_pWriter->Hash();
    m_pWriter.reset();
    RW_FinishHeader(m_oTemp.file, hash, m_rEngine.m_nRecordCount, m_rEngine.m_nReserved, ENG_ALGO_NONE);
    RW_CommitTemp(m_oTemp, databasePath);
}

void CImportRun::Abandon()
{
    m_pWriter.reset();  // the helper thread ends before the file goes
    OSAL_DiscardReplacement(m_oTemp);
}

}  // namespace

bool CEngine::ImportDataBase(const char* csvPath, const char* databasePath, char separator,
                             ENGINE_PROGRESSCALLBACK progress, const void* context, CCSVPtrArray* settings,
                             CSV_LINEBREAK lineBreak, IMP255 rule, u32 encoding)
{
    if (!settings || settings->GetCount() == 0) {
        ReportFailure(MSGID_CSV_COLUMNS_DIFFER, nullptr);
        return false;
    }
    CImportRun run(*this, *settings, lineBreak, rule, encoding);
    std::unique_ptr<CCSVio> csv;
    try {
        RW_CheckWritable(databasePath);
        csv.reset(new CCSVio(csvPath, "rt", separator, encoding));
        if (!run.ReadFieldNames(*csv)) return false;
        run.CreateDatabase(databasePath);
        if (!run.ImportLines(*csv, progress, context)) return false;
        csv->Close();
        run.Finish(databasePath);
        return true;
    } catch (int id) {
        run.Abandon();
        csv.reset();
        if (id == FAILURE_SHOWN)
            ReportFailure(MSGID_CANT_IMPORT_CSV, csvPath, ENG_REPORT_INFO);
        else
            ReportFailure(id, databasePath);
        throw FAILURE_SHOWN;
    }
}

bool CEngine::ExportDataBase(const char* csvPath, const char* databasePath, char separator,
                             ENGINE_PROGRESSCALLBACK progress, const void* context, CSV_LINEBREAK lineBreak,
                             u32 encoding)
{
    FILE* db = nullptr;
    std::unique_ptr<CCSVio> csv;
    OSAL_REPLACEMENT out;  // the new CSV file, beside the old one until it is complete
    bool listing = false;
    try {
        m_oPath = databasePath ? databasePath : "";
        db = OpenDatabase("rb");
        if (!m_pFields) m_pFields = new CFieldsDSC(false);
        if (!Read(db, databasePath, 0)) {
            CloseFile(db);
            return false;
        }
        CloseFile(db);
        if (HasPassword()) {
            ReportFailure(MSGID_CSV_EXPORT_PASSWORD_PROTECTED, nullptr);
            return false;
        }

        // A line feed inside a field is written as this character; without one (code 0) the
        // line feed stays inside the quoted field, where the reader finds it again.
        const std::string breakSeq = LineBreakSequence(lineBreak, encoding, false);

        // Writing the CSV file over the database itself would destroy the records before
        // they are read.
        struct stat dbStat, csvStat;
        if (csvPath && stat(databasePath, &dbStat) == 0 && stat(csvPath, &csvStat) == 0 &&
            dbStat.st_dev == csvStat.st_dev && dbStat.st_ino == csvStat.st_ino)
            throw MSGID_CANT_EXPORT_DATABASE;
        // Built beside the target and renamed over it when complete: a failed export leaves an
        // older CSV file as it was.  A new file is as private as the database (0600); one that
        // is replaced keeps its mode.  A target that is no plain file (a device, a pipe) is
        // written directly.
        const bool beside = OSAL_CanReplace(csvPath);
        if (beside && !OSAL_BeginReplacement(csvPath, out))
            FailureRaise(MSGID_CANT_CREATE_COMMA_SEPERATED, FAILURE_STAGE_CREATE, out.error);
        csv.reset(new CCSVio(beside ? OSAL_ReplacementPath(out).c_str() : csvPath, "wt", separator, encoding));
        const u32 descriptors = static_cast<u32>(m_pFields->GetCount());
        csv->ResetLine();
        for (CFieldDSC* d = m_pFields->GetFirstField(); d; d = m_pFields->GetNextField()) csv->AddColumn(d->GetName());
        if (!csv->WriteLine()) throw FAILURE_SHOWN;

        Init(nullptr, 0, true, false);
        listing = true;
        const u64 total = m_nRecordCount;
        u64 i = 0;
        std::string text;
        bool damaged = false;  // the walk ended at bytes it cannot pass (their messages shown)
        for (;;) {
            std::unique_ptr<CRecord> record;
            try {
                record.reset(GetNextResultChecked(false, false));
            } catch (int) {
                // A damaged database is opened for reading and export only: the CSV file keeps
                // the records before the damage, so that the user can save them.  A file that
                // could not be read is no such database: the export fails.
                listing = false;
                if (!RecordsStopBeforeTheEnd()) throw;
                damaged = true;
                break;
            }
            if (!record) break;
            if (progress && progress(ENG_Percent(i, total), context)) break;
            csv->ResetLine();
            u32 fields = 0;
            for (RECORD_FIELD* f = record->GetFirstField(); f; f = record->GetNextField()) {
                const char* t = f->text;
                size_t len = f->length ? f->length - 1u : 0u;
                const void* nul = std::memchr(t, 0, len);
                if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - t);
                if (breakSeq.empty() || !std::memchr(t, '\n', len)) {
                    csv->AddColumn(t, len);
                    ++fields;
                    continue;
                }
                text.clear();
                for (size_t k = 0; k < len; ++k) {
                    if (t[k] == '\n')
                        text += breakSeq;
                    else
                        text += t[k];
                }
                csv->AddColumn(text.data(), text.size());
                ++fields;
            }
            for (; fields < descriptors; ++fields) csv->AddColumn();
            if (!csv->WriteLine()) throw FAILURE_SHOWN;
            ++i;
        }
        if (listing) Stop();
        listing = false;
        if (!csv->Flush()) throw FAILURE_SHOWN;
        csv->Close();
        if (csv->GetError()) throw FAILURE_SHOWN;
        if (beside && !OSAL_CommitReplacement(out, csvPath, true))
            FailureRaise(MSGID_CANT_WRITE_CSV_FILE,
                         out.stage == OSAL_STAGE_RENAME ? FAILURE_STAGE_RENAME
                         : out.stage == OSAL_STAGE_LINK ? FAILURE_STAGE_LINK
                                                        : FAILURE_STAGE_FLUSH,
                         out.error);
        if (damaged) ReportFailure(ENG_NOTICE_PARTIAL_EXPORT, csvPath, ENG_REPORT_INFO);
        return true;
    } catch (int e) {
        if (listing) Stop();
        CloseFile(db);
        csv.reset();
        OSAL_DiscardReplacement(out);
        if (e == FAILURE_SHOWN)
            ReportFailure(MSGID_CANT_EXPORT_DATABASE, databasePath, ENG_REPORT_INFO);
        else
            ReportFailure(e, e == MSGID_CANT_CREATE_COMMA_SEPERATED ? csvPath : databasePath);
        return false;
    }
}
