// Sort and compaction of a database.
//
// The records are ordered by a first and a second field, each ascending or descending; equal
// records keep the order of insertion into a list walked from its head: the first one read,
// then the later ones in reverse reading order.  That order is built here with a stable sort
// of (key, position) pairs, after which every run of equal records has its tail reversed.
// Records are copied as stored: a database with a password stays encrypted under its
// unchanged data key (zero IV: the same plain text gives the same cipher text), so only the
// sort keys need the plain text.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "crypto.h"
#include "engine.h"
#include "engine_rewrite.h"

namespace {

// One record to sort.  Both keys are held by their first 8 bytes as big-endian numbers, their
// sizes and length bytes: that decides every comparison of keys up to 8 bytes (most names)
// without touching anything else; longer keys with equal prefixes are compared in full in a
// compact copy of all keys (the arena), never in the scattered record data.
struct SortItem {
    u64 prefix1;
    u64 prefix2;
    u32 key;     // index of the full keys in the arena tables
    u32 record;  // index into the scanned records
    u8 size1, size2, length1, length2;
};

struct ArenaKey {
    u32 offset;
};

// The first 8 bytes of a key, zero-padded: a smaller prefix means a smaller key (a padding
// zero stands where the shorter key has ended).
u64 Prefix(const RW_KEY& k)
{
    u64 v = 0;
    for (u32 i = 0; i < 8; ++i) v = (v << 8) | (i < k.size ? k.bytes[i] : 0);
    return v;
}

// RW_CompareKeys on the held form.
inline int CompareHeld(u64 pa, u64 pb, u32 sa, u32 sb, u32 la, u32 lb, const u8* a, const u8* b)
{
    if (pa != pb) return pa < pb ? -1 : 1;
    if (sa > 8 && sb > 8) {
        const u32 m = sa < sb ? sa : sb;
        const int c = std::memcmp(a + 8, b + 8, m - 8);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // Equal over the shorter one: the shorter key first, then the smaller length byte.
    if (sa != sb) return sa < sb ? -1 : 1;
    if (la != lb) return la < lb ? -1 : 1;
    return 0;
}

}  // namespace

void CEngine::CallBack(void* object)
{
    delete static_cast<CRecord*>(object);
}

namespace {

// The phases of one sort.
class CSortRun {
public:
    CSortRun(const CEngine& engine, ENGINE_PHASECALLBACK progress, const void* context)
        : m_rEngine(engine), m_pProgress(progress), m_pContext(context)
    {
    }

    // The database into memory and its records checked (raises).
    void ReadFile(FILE* db)
    {
        RW_ReadWholeFile(db, m_oFile);
        const u64 start = m_rEngine.GetRecordAreaStart();
        if (m_oFile.size() < start || start < ENG_HEADER_SIZE) throw MSGID_CANT_READ_DATABASE_HEADER;
        RW_ScanRecords(m_oFile.data(), m_oFile.size(), start, m_oRecs);
    }

    // Phase 0: the keys of every record kept, copied into the arena.  With a password they
    // come from the decrypted data.  false when the callback stopped the sort.
    bool ReadKeys(u32 key1, u32 key2, bool purge)
    {
        const ENGINE_SECURITY& security = m_rEngine.m_oSecurity;
        const bool decrypt = security.nAlgorithm != ENG_ALGO_NONE;
        if (decrypt && !security.pDataCipher) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
        m_oItems.reserve(m_oRecs.size());
        m_oKeys1.reserve(m_oRecs.size());
        m_oKeys2.reserve(m_oRecs.size());
        m_oArena.reserve(m_oRecs.size() * 32);
        u64 denominator = m_oRecs.size();
        u64 n = 0;
        for (u32 i = 0; i < m_oRecs.size(); ++i) {
            const RW_RECORD& r = m_oRecs[i];
            if (purge && r.flag != ENG_REC_VALID) {
                --denominator;
                continue;
            }
            const u8* data = m_oFile.data() + r.offset + ENG_REC_HEADER_SIZE;
            u32 length = r.stored;
            std::unique_ptr<u8[]> plain;
            if (decrypt) {
                u32 plainLength = 0;
                plain.reset(security.pDataCipher->Decrypt(data, r.stored, &plainLength));
                if (!plain) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
                data = plain.get();
                length = plainLength;
            }
            if (!RW_PlainFieldsFit(data, length, r.count)) throw MSGID_CANT_READ_RECORD_CONTENT;
            ++n;
            if (m_pProgress && m_pProgress(0, ENG_Percent(n, denominator), m_pContext)) return false;
            const RW_KEY k1 = RW_FieldKey(data, length, r.count, key1);
            const RW_KEY k2 = RW_FieldKey(data, length, r.count, key2);
            m_oKeys1.push_back(ArenaKey{static_cast<u32>(m_oArena.size())});
            m_oArena.insert(m_oArena.end(), k1.bytes, k1.bytes + k1.size);
            m_oKeys2.push_back(ArenaKey{static_cast<u32>(m_oArena.size())});
            m_oArena.insert(m_oArena.end(), k2.bytes, k2.bytes + k2.size);
            m_oItems.push_back(SortItem{Prefix(k1), Prefix(k2), static_cast<u32>(m_oItems.size()), i,
                                        static_cast<u8>(k1.size), static_cast<u8>(k2.size),
                                        static_cast<u8>(k1.lengthByte), static_cast<u8>(k2.lengthByte)});
        }
        return true;
    }

    // The new order: a stable sort, then every run of equal records with its tail reversed.
    void Order(bool descending1, bool descending2)
    {
        const u8* base = m_oArena.data();
        const std::vector<ArenaKey>& keys1 = m_oKeys1;
        const std::vector<ArenaKey>& keys2 = m_oKeys2;
        auto compare = [&](const SortItem& a, const SortItem& b) -> int {
            int c = CompareHeld(a.prefix1, b.prefix1, a.size1, b.size1, a.length1, b.length1,
                                base + keys1[a.key].offset, base + keys1[b.key].offset);
            if (c != 0) return descending1 ? -c : c;
            c = CompareHeld(a.prefix2, b.prefix2, a.size2, b.size2, a.length2, b.length2,
                            base + keys2[a.key].offset, base + keys2[b.key].offset);
            return descending2 ? -c : c;
        };
        std::stable_sort(m_oItems.begin(), m_oItems.end(),
                         [&compare](const SortItem& a, const SortItem& b) { return compare(a, b) < 0; });
        for (size_t s = 0; s < m_oItems.size();) {
            size_t e = s + 1;
            while (e < m_oItems.size() && compare(m_oItems[s], m_oItems[e]) == 0) ++e;
            if (e - s > 2) std::reverse(m_oItems.begin() + s + 1, m_oItems.begin() + e);
            s = e;
        }
        m_oArena.clear();
        m_oArena.shrink_to_fit();
    }

    // Phase 1: header and descriptor table as they are, then the records in the new order,
    // count and hash.  The writer has ended when this returns (also by a raise).  false when
    // the callback stopped the sort.
    bool WriteSorted(FILE* out)
    {
        const u64 start = m_rEngine.GetRecordAreaStart();
        const u32 kept = Kept();
        RW_Writer writer(out, MSGID_CANT_WRITE_RECORD_CONTENT);
        writer.Append(m_oFile.data(), ENG_HEADER_SIZE);
        writer.StartHash();
        writer.Append(m_oFile.data() + ENG_HEADER_SIZE, static_cast<size_t>(start - ENG_HEADER_SIZE));
        writer.StartRecords();
        for (u32 k = 0; k < kept; ++k) {
            const RW_RECORD& r = m_oRecs[m_oItems[k].record];
            writer.Append(m_oFile.data() + r.offset, ENG_REC_HEADER_SIZE + static_cast<size_t>(r.stored));
            if (m_pProgress && m_pProgress(1, ENG_Percent(k + 1, kept), m_pContext)) return false;
        }
        writer.Flush();
        RW_FinishHeader(out, writer.Hash(), kept, m_rEngine.m_nReserved, ENG_GetU32(m_oFile.data() + ENG_OFS_SECURITY));
        m_oFile.clear();
        return true;
    }

    u32 Kept() const { return static_cast<u32>(m_oItems.size()); }

private:
    const CEngine& m_rEngine;
    ENGINE_PHASECALLBACK m_pProgress;
    const void* m_pContext;
    RW_Image m_oFile;
    std::vector<RW_RECORD> m_oRecs;
    std::vector<SortItem> m_oItems;
    std::vector<ArenaKey> m_oKeys1, m_oKeys2;
    std::vector<u8> m_oArena;
};

}  // namespace

bool CEngine::Sort(u32 key1, bool descending1, u32 key2, bool descending2, bool purge,
                   ENGINE_PHASECALLBACK progress, const void* context)
{
    Stop();
    FILE* db = nullptr;
    OSAL_REPLACEMENT temp;
    bool writing = false;  // failures name the new file from here on
    try {
        CSortRun run(*this, progress, context);
        db = OpenDatabase("rb");
        run.ReadFile(db);
        CloseFile(db);
        if (!run.ReadKeys(key1, key2, purge)) return true;
        run.Order(descending1, descending2);
        writing = true;
        RW_CreateTempBeside(m_oPath.c_str(), temp);
        if (!run.WriteSorted(temp.file)) {
            OSAL_DiscardReplacement(temp);
            return true;
        }
        if (const int id = RW_Commit(temp, m_oPath.c_str())) {
            ReportFailure(id, temp.Name(m_oPath.c_str()));
            return false;
        }
        m_nRecordCount = run.Kept();
        ResetListing();
        return true;
    } catch (int id) {
        CloseFile(db);
        OSAL_DiscardReplacement(temp);
        ReportFailure(id, writing ? temp.Name(m_oPath.c_str()) : m_oPath.c_str());
        if (id == FAILURE_SHOWN || FailureIsRecordLevel(id)) ReportFailure(MSGID_CANT_SORT_DATABASE, m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
}
