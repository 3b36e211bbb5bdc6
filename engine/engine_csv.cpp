// CSV import and export of a database.
//
// The import builds the complete new database in a temporary file beside the target and
// renames it over the target only when it has succeeded (a stop by the user counts as
// success with the records read so far); a failed import leaves an existing target as it
// was.  The export writes the valid records of a database without a password.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "csv.h"
#include "engine.h"
#include "glb.h"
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

// Random (version 4) record ids, drawn from the kernel in large batches: one request per
// few thousand records instead of one per record.
class CIdSource {
public:
    const u8* Next()
    {
        if (m_nPos + ENG_ID_SIZE > m_nFill && !Refill()) return OSAL_GetUUID();
        u8* id = m_oPool + m_nPos;
        m_nPos += ENG_ID_SIZE;
        id[6] = static_cast<u8>((id[6] & 0x0F) | 0x40);
        id[8] = static_cast<u8>((id[8] & 0x3F) | 0x80);
        return id;
    }

private:
    bool Refill()
    {
        size_t got = 0;
        while (got < sizeof m_oPool) {
            ssize_t n = getrandom(m_oPool + got, sizeof m_oPool - got, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got += static_cast<size_t>(n);
        }
        m_nFill = got - got % ENG_ID_SIZE;
        m_nPos = 0;
        return m_nFill > 0;
    }

    u8 m_oPool[ENG_ID_SIZE * 2048];
    size_t m_nPos = 0;
    size_t m_nFill = 0;
};

// The library's copy, called rather than expanded in line: field texts are short and of
// any length, where an expanded string move starts slowly.
void* (*volatile s_pCopy)(void*, const void*, size_t) = std::memcpy;

// Records of a new plain database, laid out in large blocks and written block by block.
// The file hash runs over the written blocks on a helper thread while the next block is
// being filled (a hash of the whole data area is a long chain of dependent steps that
// would otherwise add to the import's time); without the thread it runs in line.
class CRecordSink {
public:
    enum : size_t { BLOCK = 1u << 20, ROOM = BLOCK + ENG_REC_HEADER_SIZE + ENG_MAX_PLAIN_DATA + 64 };
    CRecordSink(FILE* file, u64 start, u64 hashStart) : m_pFile(file), m_nWritten(start), m_nHash(hashStart)
    {
        m_pBuf[0] = new u8[ROOM];
        m_pBuf[1] = new u8[ROOM];
        try {
            m_oThread = std::thread(&CRecordSink::Run, this);
        } catch (...) {
            // No thread: the blocks are hashed in line.
        }
    }
    ~CRecordSink()
    {
        Stop();
        delete[] m_pBuf[0];
        delete[] m_pBuf[1];
    }
    CRecordSink(const CRecordSink&) = delete;
    CRecordSink& operator=(const CRecordSink&) = delete;

    // Starts a record: room for its header.
    void Begin()
    {
        m_nStart = m_nSize;
        m_nFields = 0;
        m_nSize += ENG_REC_HEADER_SIZE;
    }
    // A field of len text bytes (below 255) and its NUL; at most 255 fields a record.
    void Field(const char* text, size_t len)
    {
        u8* at = m_pBuf[m_nCur] + m_nSize;
        at[0] = static_cast<u8>(len + 1);
        s_pCopy(at + 1, text, len);
        at[1 + len] = 0;
        m_nSize += len + 2;
        ++m_nFields;
    }
    void Drop() { m_nSize = m_nStart; }
    // Ends the record with its id and time; returns its size in the file.
    u64 End(const u8* id, s64 time)
    {
        u8* h = m_pBuf[m_nCur] + m_nStart;
        h[ENG_REC_OFS_FLAG] = ENG_REC_VALID;
        h[ENG_REC_OFS_COUNT] = static_cast<u8>(m_nFields);
        ENG_PutU32(h + ENG_REC_OFS_LENGTH, static_cast<u32>(m_nSize - m_nStart - ENG_REC_HEADER_SIZE));
        std::memcpy(h + ENG_REC_OFS_ID, id, ENG_ID_SIZE);
        ENG_PutU64(h + ENG_REC_OFS_TIME, static_cast<u64>(time));
        u64 size = m_nSize - m_nStart;
        if (m_nSize >= BLOCK) Flush();
        return size;
    }
    // Writes the pending block and hands it to the hash.
    void Flush()
    {
        if (!m_nSize) return;
        if (std::fwrite(m_pBuf[m_nCur], 1, m_nSize, m_pFile) != m_nSize) throw 651;
#if defined(SYNC_FILE_RANGE_WRITE)
        // Start writing the block to the disk now, so that the final flush to the disk has
        // little left to wait for.
        if (std::fflush(m_pFile) == 0) {
            const int fd = fileno(m_pFile);
            (void)sync_file_range(fd, static_cast<off64_t>(m_nWritten), static_cast<off64_t>(m_nSize), SYNC_FILE_RANGE_WRITE);
        }
#endif
        m_nWritten += m_nSize;
        if (!m_oThread.joinable()) {
            m_nHash = GLB_FNVHash(m_pBuf[m_nCur], m_nSize, static_cast<long long>(m_nHash));
        } else {
            std::unique_lock<std::mutex> lock(m_oLock);
            m_oCv.wait(lock, [this] { return m_pPending == nullptr; });  // the other block is free
            m_pPending = m_pBuf[m_nCur];
            m_nPending = m_nSize;
            m_oCv.notify_all();
            m_nCur ^= 1;
        }
        m_nSize = 0;
        m_nStart = 0;
    }
    // Writes what is left and gives the hash of everything written.
    u64 Finish()
    {
        Flush();
        Stop();
        return m_nHash;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_oLock);
        for (;;) {
            m_oCv.wait(lock, [this] { return m_pPending != nullptr || m_bStop; });
            if (m_pPending) {
                const u8* data = m_pPending;
                size_t n = m_nPending;
                lock.unlock();
                u64 h = GLB_FNVHash(data, n, static_cast<long long>(m_nHash));
                lock.lock();
                m_nHash = h;
                m_pPending = nullptr;
                m_oCv.notify_all();
            } else {
                return;  // stopped and nothing pending
            }
        }
    }
    void Stop()
    {
        if (!m_oThread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_oLock);
            m_bStop = true;
            m_oCv.notify_all();
        }
        m_oThread.join();
    }

    FILE* m_pFile;
    u64 m_nWritten;  // file position of the block being filled
    u8* m_pBuf[2];
    int m_nCur = 0;
    size_t m_nSize = 0;
    size_t m_nStart = 0;
    u32 m_nFields = 0;
    std::thread m_oThread;
    std::mutex m_oLock;
    std::condition_variable m_oCv;
    const u8* m_pPending = nullptr;
    size_t m_nPending = 0;
    bool m_bStop = false;
    u64 m_nHash;
};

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
        DeleteContent();
        m_pFields = templates.empty() ? new CFieldsDSC(false)
                                      : new CFieldsDSC(static_cast<u8>(templates.size()), templates.data());
        Write(temp, databasePath);
        // The hash starts with the descriptor table as it lies in the file.
        if (std::fflush(temp) != 0) throw 645;
        u64 tableHash = 0;
        {
            const u64 tableSize = m_nRecordStart - ENG_DATA_START;
            std::vector<u8> table(static_cast<size_t>(tableSize));
            if (tableSize && pread(fileno(temp), table.data(), table.size(), ENG_DATA_START) != static_cast<ssize_t>(tableSize))
                throw 634;
            tableHash = GLB_FNVHash(table.data(), table.size(), 0);
        }
        if (std::fseek(temp, 0, SEEK_END) != 0) throw 644;

        u64 position = m_nRecordStart;
        const u64 csvSize = csv->GetFileSize();
        std::unique_ptr<CIdSource> ids(new CIdSource);
        CRecordSink sink(temp, m_nRecordStart, tableHash);
        s64 now = OSAL_Time(nullptr);
        bool failed = false;
        while (csv->ReadLine()) {
            if (progress && progress(Percent(csv->GetPosition(), csvSize), context)) break;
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
            sink.Begin();
            const u32 n = csv->GetColumnCount();
            for (u32 i = 0; i < n; ++i) {
                char* text = csv->GetColumn(i);
                size_t len = ReplaceByLineFeed(text, csv->GetColumnLength(i), breakSeq);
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
                }
                sink.Field(text, len);
            }
            if (failed) break;
            if (skip) {
                sink.Drop();
                continue;
            }
            // Record offsets are 32-bit values.
            if (position > ENG_MAX_OFFSET) throw 618;
            const u8* id = ids->Next();
            if (!id) throw 618;
            if ((m_nRecordCount & 1023) == 0) now = OSAL_Time(nullptr);
            position += sink.End(id, now);
            ++m_nRecordCount;
        }
        const u64 hash = failed ? 0 : sink.Finish();
        // A read or conversion failure of the CSV file (already shown) fails the import.
        if (!failed && csv->GetError()) throw 0;
        csv->Close();
        if (failed) {
            DiscardTemp(temp, tempPath);
            return false;
        }
        // Count, reserved word and file hash.
        if (hash == 0) throw 633;
        u8 b[8];
        ENG_PutU32(b, m_nRecordCount);
        ENG_PutU32(b + 4, m_nReserved);
        if (fseeko(temp, ENG_OFS_COUNT, SEEK_SET) != 0) throw 644;
        if (std::fwrite(b, sizeof b, 1, temp) != 1) throw 645;
        ENG_PutU64(b, hash);
        if (fseeko(temp, ENG_OFS_HASH, SEEK_SET) != 0) throw 644;
        if (std::fwrite(b, sizeof b, 1, temp) != 1) throw 633;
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

        // Writing the CSV file over the database itself would destroy the records before
        // they are read.
        struct stat dbStat, csvStat;
        if (csvPath && stat(databasePath, &dbStat) == 0 && stat(csvPath, &csvStat) == 0 &&
            dbStat.st_dev == csvStat.st_dev && dbStat.st_ino == csvStat.st_ino)
            throw 620;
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
