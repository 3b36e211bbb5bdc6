// CSV import and export of a database.
//
// The import builds the complete new database in a temporary file beside the target and
// renames it over the target only when it has succeeded (a stop by the user counts as
// success with the records read so far); a failed import leaves an existing target as it
// was.  The export writes the valid records of a database without a password.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csv.h"
#include "engine.h"
#include "strres.h"

namespace {

// The character that stands for a line feed inside a CSV field, as UTF-8 (one byte below
// 0x80, else the two bytes of U+0080..U+00FF); empty when there is none.
std::string LineBreakSequence(unsigned code)
{
    std::string s;
    if (code == 0 || code > 0xFF) return s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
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

// The largest length up to max that does not cut a UTF-8 character apart.
size_t Utf8Cut(const char* text, size_t len, size_t max)
{
    if (len <= max) return len;
    size_t cut = max;
    int back = 0;
    while (cut > 0 && back < 3 && (static_cast<u8>(text[cut]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    // Not UTF-8 at all (more continuation bytes than a character has): cut at max.
    if ((static_cast<u8>(text[cut]) & 0xC0) == 0x80) cut = max;
    return cut;
}

unsigned Percent(u64 done, u64 total)
{
    if (total == 0) return 0;
    u64 p = done * 100 / total;
    return static_cast<unsigned>(p > 100 ? 100 : p);
}

}  // namespace

bool CEngine::ImportDataBase(const char* csvPath, const char* databasePath, char separator,
                             ENGINE_PROGRESSCALLBACK progress, const void* context, CCSVPtrArray* settings,
                             CSV_LINEBREAK lineBreak, IMP255 rule, u32 encoding)
{
    if (!settings || settings->GetCount() == 0) {
        Report(629, nullptr);
        return false;
    }
    std::unique_ptr<CCSVio> csv;
    FILE* temp = nullptr;
    std::string tempPath;
    std::vector<char> streamBuffer;  // outlives the temporary file, which is closed on every path
    try {
        csv.reset(new CCSVio(csvPath, "rt", separator, encoding));

        const unsigned low = lineBreak & 0xFF;
        const unsigned code = low == 0 ? 0 : low == 1 ? ' ' : low == 2 ? '\t' : (lineBreak >> 8);
        const std::string breakSeq = LineBreakSequence(code);

        // The header line names the fields.
        if (!csv->ReadLine()) {
            if (csv->GetError()) throw 0;
            Report(630, nullptr);
            return false;
        }
        if (csv->GetColumnCount() >= 256) {
            Report(745, nullptr);
            return false;
        }
        if (csv->GetColumnCount() == 0) {
            Report(630, nullptr);
            return false;
        }
        if (!csv->ReArrangeColumns(settings, nullptr)) {
            // The header does not fit the settings (another separator or another file).
            Report(629, nullptr);
            return false;
        }

        std::vector<std::string> names;
        std::vector<FIELD_TEMPLATE> templates;
        {
            int k = 0;
            for (int i = 0; i < settings->GetCount(); ++i) {
                CSV_COLUMN* e = settings->GetEntry(i);
                if (!e || !e->mark) continue;
                const char* text = e->newName ? e->newName : csv->GetColumn(static_cast<u32>(k));
                if (!text) text = "";
                size_t len = std::strlen(text);
                names.emplace_back(text, Utf8Cut(text, len, ENG_MAX_NAME_TEXT));
                templates.push_back(FIELD_TEMPLATE{e->type, 0, nullptr});
                ++k;
            }
            for (size_t i = 0; i < templates.size(); ++i) templates[i].pName = names[i].c_str();
        }
        const u32 columns = static_cast<u32>(settings->GetCount());

        temp = CreateTempBeside(databasePath, tempPath);
        streamBuffer.resize(1 << 20);
        setvbuf(temp, streamBuffer.data(), _IOFBF, streamBuffer.size());

        DeleteContent();
        m_pFields = templates.empty() ? new CFieldsDSC(false)
                                      : new CFieldsDSC(static_cast<u8>(templates.size()), templates.data());
        Write(temp, databasePath);

        u64 position = m_nRecordStart;
        const u64 csvSize = csv->GetFileSize();
        CRecord record(nullptr);
        bool failed = false;
        while (csv->ReadLine()) {
            if (progress && progress(Percent(csv->GetPosition(), csvSize), context)) break;
            record.Clear();
            csv->AdjustFieldCount(columns);
            if (csv->GetColumnCount() > columns) {
                Report(629, nullptr);
                failed = true;
                break;
            }
            bool filled = true;
            if (!csv->ReArrangeColumns(settings, &filled)) {
                Report(629, nullptr);
                failed = true;
                break;
            }
            if (!filled) continue;  // a mandatory column is empty
            bool skip = false;
            const u32 n = csv->GetColumnCount();
            for (u32 i = 0; i < n; ++i) {
                char* text = csv->GetColumn(i);
                size_t len = ReplaceByLineFeed(text, std::strlen(text), breakSeq);
                if (len > ENG_MAX_FIELD_LENGTH - 1) {
                    if (rule == IMP255_SKIP) {
                        skip = true;
                        break;
                    }
                    if (rule == IMP255_CANCEL) {
                        Report(670, nullptr);
                        failed = true;
                        break;
                    }
                    len = Utf8Cut(text, len, ENG_MAX_FIELD_LENGTH - 1);
                    text[len] = 0;
                }
                record.AddStringField(text, static_cast<u8>(len + 1));
            }
            if (failed) break;
            if (skip) continue;
            // Record offsets are 32-bit values.
            if (position > ENG_MAX_OFFSET) throw 618;
            const u8* id = OSAL_GetUUID();
            if (!id) throw 618;
            record.Write(temp, id, OSAL_Time(nullptr));
            position += ENG_REC_HEADER_SIZE + record.m_nDataLength;
            ++m_nRecordCount;
        }
        // A read or conversion failure of the CSV file (already shown) fails the import.
        if (!failed && csv->GetError()) throw 0;
        csv->Close();
        if (failed) {
            DiscardTemp(temp, tempPath);
            return false;
        }
        UpdateHeader(temp, m_nRecordCount, m_nReserved);
        CommitTemp(temp, tempPath, databasePath);
        m_oPath = databasePath;
        return true;
    } catch (int e) {
        DiscardTemp(temp, tempPath);
        csv.reset();
        if (e != 0)
            Report(e, databasePath);
        else
            Report(621, csvPath, ENG_REPORT_INFO);
        throw 0;
    }
}

bool CEngine::ExportDataBase(const char* csvPath, const char* databasePath, char separator,
                             ENGINE_PROGRESSCALLBACK progress, const void* context, CSV_LINEBREAK lineBreak,
                             u32 encoding)
{
    FILE* db = nullptr;
    std::unique_ptr<CCSVio> csv;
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
            Report(665, nullptr);
            return false;
        }

        // A line feed inside a field is written as this character; without one (code 0) the
        // line feed stays inside the quoted field, where the reader finds it again.
        const unsigned low = lineBreak & 0xFF;
        const unsigned code = low == 1 ? ' ' : low == 2 ? '\t' : (lineBreak >> 8);
        const std::string breakSeq = LineBreakSequence(code);

        csv.reset(new CCSVio(csvPath, "wt", separator, encoding));
        const u32 descriptors = static_cast<u32>(m_pFields->GetCount());
        csv->ResetLine();
        for (CFieldDSC* d = m_pFields->GetFirstField(); d; d = m_pFields->GetNextField()) csv->AddColumn(d->GetName());
        if (!csv->WriteLine()) throw 0;

        Init(nullptr, 0, true, false);
        listing = true;
        const u64 total = m_nRecordCount;
        u64 i = 0;
        std::string text;
        for (;;) {
            std::unique_ptr<CRecord> record(GetNextResultChecked(false, false));
            if (!record) break;
            if (progress && progress(Percent(i, total), context)) break;
            csv->ResetLine();
            u32 fields = 0;
            for (RECORD_FIELD* f = record->GetFirstField(); f; f = record->GetNextField()) {
                const char* t = f->text;
                size_t len = f->length ? f->length - 1u : 0u;
                const void* nul = std::memchr(t, 0, len);
                if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - t);
                text.assign(t, len);
                if (!breakSeq.empty() && text.find('\n') != std::string::npos) {
                    std::string out;
                    out.reserve(text.size() * 2);
                    for (char c : text) {
                        if (c == '\n')
                            out += breakSeq;
                        else
                            out += c;
                    }
                    text.swap(out);
                }
                csv->AddColumn(text.c_str());
                ++fields;
            }
            for (; fields < descriptors; ++fields) csv->AddColumn();
            if (!csv->WriteLine()) throw 0;
            ++i;
        }
        Stop();
        listing = false;
        if (!csv->Flush()) throw 0;
        csv->Close();
        if (csv->GetError()) throw 0;
        return true;
    } catch (int e) {
        if (listing) Stop();
        CloseFile(db);
        csv.reset();
        if (e != 0)
            Report(e, databasePath);
        else
            Report(620, databasePath, ENG_REPORT_INFO);
        return false;
    }
}
