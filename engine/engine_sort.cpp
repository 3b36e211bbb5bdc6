// Sort and compaction of a database.
//
// The records are ordered by a first and a second field, each ascending or descending; equal
// records keep the order of insertion into a list walked from its head: the first one read,
// then the later ones in reverse reading order.  That order is built here by sorting (key,
// position) pairs, batch by batch on helper threads, and merging the batches; then every run
// of equal records has its tail reversed.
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

// A key held by its first 16 bytes as two big-endian numbers, its size and its length byte:
// that decides every comparison of keys up to 16 bytes (nearly all names) without touching
// anything else; longer keys with equal prefixes are compared in full through their
// pointers (into the file, or into their batch's copies of decrypted keys).
struct HeldKey {
    u64 high, low;
    const u8* bytes;
};

// One record to sort.
struct SortItem {
    HeldKey key1, key2;
    u32 record;  // index into the scanned records
    u8 size1, size2, length1, length2;
};

// The held form of a key, its first 16 bytes zero-padded: a smaller prefix means a smaller key
// (a padding zero stands where the shorter key has ended).
HeldKey Held(const RW_KEY& k)
{
    u64 v[2] = {0, 0};
    for (u32 i = 0; i < 16; ++i) v[i / 8] = (v[i / 8] << 8) | (i < k.size ? k.bytes[i] : 0);
    return HeldKey{v[0], v[1], k.bytes};
}

// RW_CompareKeys on the held form.
inline int CompareHeld(const HeldKey& a, const HeldKey& b, u32 sa, u32 sb, u32 la, u32 lb)
{
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    if (sa > 16 && sb > 16) {
        const u32 m = sa < sb ? sa : sb;
        const int c = std::memcmp(a.bytes + 16, b.bytes + 16, m - 16);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // Equal over the shorter one: the shorter key first, then the smaller length byte.
    if (sa != sb) return sa < sb ? -1 : 1;
    if (la != lb) return la < lb ? -1 : 1;
    return 0;
}

// The order of the keys, each ascending or descending.
struct KeyOrder {
    bool descending1, descending2;
    int operator()(const SortItem& a, const SortItem& b) const
    {
        int c = CompareHeld(a.key1, b.key1, a.size1, b.size1, a.length1, b.length1);
        if (c != 0) return descending1 ? -c : c;
        c = CompareHeld(a.key2, b.key2, a.size2, b.size2, a.length2, b.length2);
        return descending2 ? -c : c;
    }
};

// The order of a stable sort by the keys: equal keys by their place in the file.
struct StableOrder {
    KeyOrder keys;
    bool operator()(const SortItem& a, const SortItem& b) const
    {
        const int c = keys(a, b);
        return c != 0 ? c < 0 : a.record < b.record;
    }
};

// The records of one batch: where they start in the order, how many were kept; with a
// password the copies of their decrypted keys.
struct SortBatch {
    size_t begin = 0;
    size_t count = 0;
    std::vector<u8> keys;
};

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
        RW_ReadRecords(db, m_rEngine.GetRecordAreaStart(), m_oFile, m_oRecs);
    }

    // Phase 0: the keys of every record kept, each batch of records on a helper thread
    // (with a password from the decrypted data, by a cipher of the batch's own) and sorted
    // there; the progress is told record by record as the batches arrive, in file order.
    // false when the callback stopped the sort.
    bool ReadKeys(u32 key1, u32 key2, bool purge, bool descending1, bool descending2)
    {
        const ENGINE_SECURITY& security = m_rEngine.m_oSecurity;
        const bool decrypt = security.nAlgorithm != ENG_ALGO_NONE;
        if (decrypt && !security.pDataCipher) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
        const size_t records = m_oRecs.size();
        const size_t per = std::max<size_t>(kBatchRecords, (records + 2 * RW_Helpers() - 1) / (2 * RW_Helpers()));
        m_oBatches.assign((records + per - 1) / per, SortBatch());
        if (!m_oItems.Reset(records) || !m_oMerged.Reset(records)) throw MSGID_CANT_READ_RECORD_CONTENT;
        const StableOrder order{KeyOrder{descending1, descending2}};
        RW_Batches batches(
            m_oBatches.size(),
            [&](size_t b) {
                SortBatch& batch = m_oBatches[b];
                batch.begin = b * per;
                ReadBatch(batch, static_cast<u32>(batch.begin), static_cast<u32>(std::min(records, (b + 1) * per)), key1,
                          key2, purge, decrypt ? security.pDataCipher : nullptr);
                std::sort(m_oItems.data() + batch.begin, m_oItems.data() + batch.begin + batch.count, order);
            },
            MSGID_CANT_READ_RECORD_CONTENT);
        u64 denominator = records;
        u64 n = 0;
        for (size_t b = 0; b < m_oBatches.size(); ++b) {
            batches.Take(b);
            if (!m_pProgress) continue;
            for (size_t i = b * per; i < std::min(records, (b + 1) * per); ++i) {
                if (purge && m_oRecs[i].flag != ENG_REC_VALID) {
                    --denominator;
                    continue;
                }
                if (m_pProgress(0, ENG_Percent(++n, denominator), m_pContext)) return false;
            }
        }
        return true;
    }

    // The new order: the sorted batches merged, then every run of equal records with its tail
    // reversed.
    void Order(bool descending1, bool descending2)
    {
        const KeyOrder keys{descending1, descending2};
        const StableOrder order{keys};
        std::vector<RW_RUN> runs;
        for (const SortBatch& b : m_oBatches) runs.push_back(RW_RUN{b.begin, b.begin + b.count});
        m_nKept = RW_MergeRuns(m_oItems, m_oMerged, std::move(runs), order);
        SortItem* const items = m_oItems.data();
        for (size_t s = 0; s < m_nKept;) {
            size_t e = s + 1;
            while (e < m_nKept && keys(items[s], items[e]) == 0) ++e;
            if (e - s > 2) std::reverse(items + s + 1, items + e);
            s = e;
        }
        m_oMerged.Reset(0);
        m_oBatches.clear();  // the copied keys are no longer needed
        m_oBatches.shrink_to_fit();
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

    u32 Kept() const { return static_cast<u32>(m_nKept); }

private:
    // Batches of at least this many records: below it one batch does (no helper threads).
    static constexpr size_t kBatchRecords = 2048;

    // The records [from, to) kept, with their keys, into batch (raises).
    void ReadBatch(SortBatch& batch, u32 from, u32 to, u32 key1, u32 key2, bool purge, const CCrypto* dataCipher)
    {
        std::unique_ptr<CCrypto> cipher;
        if (dataCipher) {
            cipher.reset(new CCrypto());
            if (!cipher->InitAs(*dataCipher))
                throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
        }
        std::vector<u32> offsets;  // with a password: where each key starts in batch.keys
        if (cipher) {
            batch.keys.reserve(static_cast<size_t>(to - from) * 32);
            offsets.reserve(2 * static_cast<size_t>(to - from));
        }
        std::unique_ptr<u8[]> plain;
        for (u32 i = from; i < to; ++i) {
            const RW_RECORD& r = m_oRecs[i];
            if (purge && r.flag != ENG_REC_VALID) continue;
            const u8* data = m_oFile.data() + r.offset + ENG_REC_HEADER_SIZE;
            u32 length = r.stored;
            if (cipher) {
                u32 plainLength = 0;
                plain.reset(cipher->Decrypt(data, r.stored, &plainLength));
                if (!plain) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
                data = plain.get();
                length = plainLength;
            }
            if (!RW_PlainFieldsFit(data, length, r.count)) throw MSGID_CANT_READ_RECORD_CONTENT;
            const RW_KEY k1 = RW_FieldKey(data, length, r.count, key1);
            const RW_KEY k2 = RW_FieldKey(data, length, r.count, key2);
            m_oItems[batch.begin + batch.count++] =
                SortItem{Held(k1), Held(k2), i, static_cast<u8>(k1.size), static_cast<u8>(k2.size),
                         static_cast<u8>(k1.lengthByte), static_cast<u8>(k2.lengthByte)};
            if (cipher) {
                offsets.push_back(static_cast<u32>(batch.keys.size()));
                batch.keys.insert(batch.keys.end(), k1.bytes, k1.bytes + k1.size);
                offsets.push_back(static_cast<u32>(batch.keys.size()));
                batch.keys.insert(batch.keys.end(), k2.bytes, k2.bytes + k2.size);
            }
        }
        if (cipher) {
            // The copies are complete: point the keys at them.
            for (size_t k = 0; k < batch.count; ++k) {
                m_oItems[batch.begin + k].key1.bytes = batch.keys.data() + offsets[2 * k];
                m_oItems[batch.begin + k].key2.bytes = batch.keys.data() + offsets[2 * k + 1];
            }
        }
    }

    const CEngine& m_rEngine;
    ENGINE_PHASECALLBACK m_pProgress;
    const void* m_pContext;
    RW_Image m_oFile;
    std::vector<RW_RECORD> m_oRecs;
    std::vector<SortBatch> m_oBatches;
    RW_LargeArray<SortItem> m_oItems;   // the order: kept records of each batch from its first index
    RW_LargeArray<SortItem> m_oMerged;  // the other side of each merge round
    size_t m_nKept = 0;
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
        RW_CheckWritable(m_oPath.c_str());
        CSortRun run(*this, progress, context);
        db = OpenDatabase("rb");
        run.ReadFile(db);
        CloseFile(db);
        if (!run.ReadKeys(key1, key2, purge, descending1, descending2)) return true;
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
