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

bool CEngine::Sort(u32 key1, bool descending1, u32 key2, bool descending2, bool purge,
                   ENGINE_PHASECALLBACK progress, const void* context)
{
    Stop();
    FILE* db = nullptr;
    RW_TEMP temp;
    try {
        RW_Image file;
        std::vector<RW_RECORD> recs;
        db = OpenDatabase("rb");
        RW_ReadWholeFile(db, file);
        CloseFile(db);
        if (file.size() < m_nRecordStart || m_nRecordStart < ENG_HEADER_SIZE) throw 637;
        RW_ScanRecords(file.data(), file.size(), m_nRecordStart, recs);

        // Phase 0: the keys of every record kept, copied into the arena.  With a password
        // they come from the decrypted data.
        const bool decrypt = m_oSecurity.nAlgorithm != ENG_ALGO_NONE;
        if (decrypt && !m_oSecurity.pDataCipher) throw 634;
        std::vector<SortItem> items;
        std::vector<ArenaKey> keys1, keys2;
        std::vector<u8> arena;
        items.reserve(recs.size());
        keys1.reserve(recs.size());
        keys2.reserve(recs.size());
        arena.reserve(recs.size() * 32);
        u64 denominator = recs.size();
        u64 n = 0;
        for (u32 i = 0; i < recs.size(); ++i) {
            const RW_RECORD& r = recs[i];
            if (purge && r.flag != ENG_REC_VALID) {
                --denominator;
                continue;
            }
            const u8* data = file.data() + r.offset + ENG_REC_HEADER_SIZE;
            u32 length = r.stored;
            std::unique_ptr<u8[]> plain;
            if (decrypt) {
                u32 plainLength = 0;
                plain.reset(m_oSecurity.pDataCipher->Decrypt(data, r.stored, &plainLength));
                if (!plain) throw 634;
                data = plain.get();
                length = plainLength;
            }
            if (!RW_PlainFieldsFit(data, length, r.count)) throw 643;
            ++n;
            if (progress && progress(0, RW_Percent(n, denominator), context)) return true;
            const RW_KEY k1 = RW_FieldKey(data, length, r.count, key1);
            const RW_KEY k2 = RW_FieldKey(data, length, r.count, key2);
            keys1.push_back(ArenaKey{static_cast<u32>(arena.size())});
            arena.insert(arena.end(), k1.bytes, k1.bytes + k1.size);
            keys2.push_back(ArenaKey{static_cast<u32>(arena.size())});
            arena.insert(arena.end(), k2.bytes, k2.bytes + k2.size);
            items.push_back(SortItem{Prefix(k1), Prefix(k2), static_cast<u32>(items.size()), i,
                                     static_cast<u8>(k1.size), static_cast<u8>(k2.size),
                                     static_cast<u8>(k1.lengthByte), static_cast<u8>(k2.lengthByte)});
        }

        const u8* base = arena.data();
        auto compare = [&](const SortItem& a, const SortItem& b) -> int {
            int c = CompareHeld(a.prefix1, b.prefix1, a.size1, b.size1, a.length1, b.length1,
                                base + keys1[a.key].offset, base + keys1[b.key].offset);
            if (c != 0) return descending1 ? -c : c;
            c = CompareHeld(a.prefix2, b.prefix2, a.size2, b.size2, a.length2, b.length2,
                            base + keys2[a.key].offset, base + keys2[b.key].offset);
            return descending2 ? -c : c;
        };
        std::stable_sort(items.begin(), items.end(),
                         [&compare](const SortItem& a, const SortItem& b) { return compare(a, b) < 0; });
        for (size_t s = 0; s < items.size();) {
            size_t e = s + 1;
            while (e < items.size() && compare(items[s], items[e]) == 0) ++e;
            if (e - s > 2) std::reverse(items.begin() + s + 1, items.begin() + e);
            s = e;
        }
        arena.clear();
        arena.shrink_to_fit();

        // Phase 1: header and descriptor table as they are, then the records in order.
        RW_CreateTemp(RW_TargetFolder(m_oPath.c_str()).c_str(), temp);
        const u32 kept = static_cast<u32>(items.size());
        {
            RW_Writer out(temp.file, 645);
            out.Append(file.data(), ENG_HEADER_SIZE);
            out.StartHash();
            out.Append(file.data() + ENG_HEADER_SIZE, static_cast<size_t>(m_nRecordStart - ENG_HEADER_SIZE));
            for (u32 k = 0; k < kept; ++k) {
                const RW_RECORD& r = recs[items[k].record];
                out.Append(file.data() + r.offset, ENG_REC_HEADER_SIZE + static_cast<size_t>(r.stored));
                if (progress && progress(1, RW_Percent(k + 1, kept), context)) {
                    RW_DiscardTemp(temp);
                    return true;
                }
            }
            out.Flush();
            RW_FinishHeader(temp.file, out.Hash(), kept, m_nReserved, ENG_GetU32(file.data() + ENG_OFS_SECURITY));
        }
        file.clear();
        if (!RW_Commit(temp, m_oPath.c_str())) return false;
        m_nRecordCount = kept;
        ResetListing();
        return true;
    } catch (int id) {
        CloseFile(db);
        RW_DiscardTemp(temp);
        switch (id) {
        case 0:
            break;
        case 619:
        case 645:
            Report(id, temp.shown.empty() ? m_oPath.c_str() : temp.shown.c_str());
            break;
        case 631:
        case 643:
            Report(id, nullptr);  // the record messages carry no file name
            id = 0;
            break;
        case 634:
            Report(id, m_oPath.c_str());
            id = 0;
            break;
        default:
            Report(id, m_oPath.c_str());
            break;
        }
        if (id == 0) Report(623, m_oPath.c_str());
        throw 0;
    }
}
