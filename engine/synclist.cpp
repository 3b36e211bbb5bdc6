// The merge list (see synclist.h).
//
// How the chain walk is reproduced without walking: elements with different ids never meet,
// so the elements are grouped by id (a stable sort keeps the arrival order inside a group)
// and each group is played through in arrival order:
//   - an element whose time equals that of an earlier element of its group is dropped (the
//     walk stops at that element, the first one not older);
//   - a device element loses its device-only mark when an earlier desktop element of its
//     group is older than it (passed by the walk), or when the first element the walk stops
//     at, the earlier element with the smallest newer time, comes from the desktop;
//   - when the group is complete, every element but the newest is marked invalid; the newest
//     keeps the flag it arrived with.
// The chain itself is the kept elements ordered by id, then time.
#include "synclist.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "engine_rewrite.h"
#include "record.h"

namespace {
enum : u32 { SYNC_FIRST_BLOCK = 4096, SYNC_LARGEST_BLOCK = 65536, SYNC_SMALL_GROUP = 16 };

// Elements in block k: the blocks double up to the largest size (a large list takes large,
// reused memory; a small one stays small).
u32 BlockSize(size_t k)
{
    return k >= 4 ? SYNC_LARGEST_BLOCK : SYNC_FIRST_BLOCK << k;
}
}

CSyncLinkedList::CSyncLinkedList(u32 capacity)
    : m_pHead(nullptr), m_nBlockUsed(0), m_nCursor(0), m_bSettled(true), m_bLinked(true)
{
    // The capacity comes from two headers that may be damaged: reserve only a sane amount.
    u32 reserve = capacity < (1u << 20) ? capacity : (1u << 20);
    try {
        m_oArrival.reserve(reserve);
        m_oOwnFlag.reserve(reserve);
    } catch (const std::bad_alloc&) {
    }
}

CSyncLinkedList::~CSyncLinkedList()
{
    for (size_t k = 0; k < m_oBlocks.size(); ++k) OSAL_FreeLarge(m_oBlocks[k], BlockSize(k) * sizeof(_ENGINE_SYNC_LL));
}

bool CSyncLinkedList::AddToSyncLinkedList(CRecord* record, bool fromDesktop)
{
    if (!record) return false;
    return AddToSyncLinkedList(record->m_oID, record->m_nTime, static_cast<u32>(record->m_nFileOffset),
                               record->m_nValid, fromDesktop);
}

bool CSyncLinkedList::AddToSyncLinkedList(const u8* id, s64 time, u32 offset, u8 invalid, bool fromDesktop)
{
    // The arrays grow as vectors do, geometrically: the header counts that sized them may
    // announce too few records (0 among them).
    try {
        if (m_oBlocks.empty() || m_nBlockUsed == BlockSize(m_oBlocks.size() - 1)) {
            m_oBlocks.push_back(nullptr);
            m_oBlocks.back() = static_cast<_ENGINE_SYNC_LL*>(OSAL_AllocLarge(BlockSize(m_oBlocks.size() - 1) * sizeof(_ENGINE_SYNC_LL)));
            if (!m_oBlocks.back()) throw std::bad_alloc();
            m_nBlockUsed = 0;
        }
        m_oArrival.push_back(nullptr);
        try {
            m_oOwnFlag.push_back(invalid);
        } catch (const std::bad_alloc&) {
            m_oArrival.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        if (!m_oBlocks.empty() && !m_oBlocks.back()) m_oBlocks.pop_back();
        return false;
    }
    _ENGINE_SYNC_LL* e = &m_oBlocks.back()[m_nBlockUsed++];
    std::memcpy(e->id, id, sizeof e->id);
    e->time = time;
    e->offset = offset;
    e->invalid = invalid;
    e->fromDesktop = fromDesktop ? 1 : 0;
    e->deviceOnly = fromDesktop ? 0 : 1;
    e->next = nullptr;
    m_oArrival.back() = e;
    m_bSettled = false;
    return true;
}

void CSyncLinkedList::Settle()
{
    if (m_bSettled) return;
    m_bSettled = true;
    m_bLinked = false;
    const size_t n = m_oArrival.size();
    // Group by id, arrival order inside a group: the ids are sorted as two big-endian
    // numbers held, with the time, beside the arrival index, so that the sort and the walk
    // through the groups stay inside one array (sorted in parts on helper threads).
    struct Key {
        u64 high;
        u64 low;
        s64 time;
        u32 arrival;
        u32 fromDesktop;
    };
    RW_LargeArray<Key> keys(n), scratch(n);
    if (n && (!keys.data() || !scratch.data())) throw std::bad_alloc();
    for (size_t i = 0; i < n; ++i) {
        const _ENGINE_SYNC_LL* e = m_oArrival[i];
        u64 high = 0, low = 0;
        for (int b = 0; b < 8; ++b) {
            high = (high << 8) | e->id[b];
            low = (low << 8) | e->id[8 + b];
        }
        keys[i] = Key{high, low, e->time, static_cast<u32>(i), e->fromDesktop};
    }
    RW_SortInParallel(keys, scratch, n, [](const Key& a, const Key& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.arrival < b.arrival;
    });
    scratch.Reset(0);

    // What the walk through the groups decides, by arrival index (set afterwards in one
    // pass in arrival order, the order the elements lie in memory).
    enum : u8 { MARK_INVALID = 1, MARK_SEEN_ON_DESKTOP = 2, MARK_DROPPED = 4 };
    std::vector<u8> marks(n, 0);
    std::vector<u32> kept;  // kept elements of the current group (indexes into keys), arrival order
    m_oChain.clear();
    m_oChain.reserve(n);
    std::map<s64, u32> times;  // large groups: kept elements by time

    size_t g = 0;
    while (g < n) {
        size_t end = g + 1;
        while (end < n && keys[end].high == keys[g].high && keys[end].low == keys[g].low) ++end;
        if (end - g == 1) {  // the usual case: an id met once
            m_oChain.push_back(m_oArrival[keys[g].arrival]);
            g = end;
            continue;
        }
        if (end - g == 2) {  // the other usual case: an id met on both sides (or twice on one)
            const Key& first = keys[g];
            const Key& second = keys[g + 1];
            if (first.time == second.time) {
                marks[second.arrival] |= MARK_DROPPED;
                m_oChain.push_back(m_oArrival[first.arrival]);
            } else {
                // The second stops at the first or passes it: either way it meets the first's side.
                if (!second.fromDesktop && first.fromDesktop) marks[second.arrival] |= MARK_SEEN_ON_DESKTOP;
                const Key& older = first.time < second.time ? first : second;
                const Key& newer = first.time < second.time ? second : first;
                marks[older.arrival] |= MARK_INVALID;
                m_oChain.push_back(m_oArrival[older.arrival]);
                m_oChain.push_back(m_oArrival[newer.arrival]);
            }
            g = end;
            continue;
        }
        kept.clear();
        const bool large = end - g > SYNC_SMALL_GROUP;
        times.clear();
        bool haveDesktop = false;
        s64 oldestDesktop = 0;
        for (size_t k = g; k < end; ++k) {
            const Key& e = keys[k];
            // The first earlier element that is not older than e.
            const Key* stop = nullptr;
            if (large) {
                auto it = times.lower_bound(e.time);
                if (it != times.end()) stop = &keys[it->second];
            } else {
                for (u32 idx : kept) {
                    const Key& o = keys[idx];
                    if (o.time >= e.time && (!stop || o.time < stop->time)) stop = &o;
                }
            }
            if (stop && stop->time == e.time) {
                marks[e.arrival] |= MARK_DROPPED;
                continue;
            }
            if (!e.fromDesktop) {
                if ((haveDesktop && oldestDesktop < e.time) || (stop && stop->fromDesktop))
                    marks[e.arrival] |= MARK_SEEN_ON_DESKTOP;
            } else if (!haveDesktop || e.time < oldestDesktop) {
                haveDesktop = true;
                oldestDesktop = e.time;
            }
            kept.push_back(static_cast<u32>(k));
            if (large) times.emplace(e.time, static_cast<u32>(k));
        }
        // Chain order inside the group: by time; all but the newest are invalid.
        std::sort(kept.begin(), kept.end(), [&keys](u32 a, u32 b) { return keys[a].time < keys[b].time; });
        for (size_t k = 0; k < kept.size(); ++k) {
            const u32 arrival = keys[kept[k]].arrival;
            if (k + 1 < kept.size()) marks[arrival] |= MARK_INVALID;
            m_oChain.push_back(m_oArrival[arrival]);
        }
        g = end;
    }

    // Every element starts over from the flag it arrived with (a later addition may have
    // made an earlier newest element old), then takes what the walk decided.
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        _ENGINE_SYNC_LL* e = m_oArrival[i];
        e->invalid = (m_oOwnFlag[i] || (marks[i] & MARK_INVALID)) ? 1 : 0;
        e->deviceOnly = (e->fromDesktop || (marks[i] & MARK_SEEN_ON_DESKTOP)) ? 0 : 1;
        e->next = nullptr;
        if (marks[i] & MARK_DROPPED) continue;
        m_oArrival[w] = m_oArrival[i];
        m_oOwnFlag[w] = m_oOwnFlag[i];
        ++w;
    }
    m_oArrival.resize(w);
    m_oOwnFlag.resize(w);
}

_ENGINE_SYNC_LL* CSyncLinkedList::GetFirstElement()
{
    Settle();
    m_nCursor = 0;
    return GetNextElement();
}

_ENGINE_SYNC_LL* CSyncLinkedList::GetNextElement()
{
    Settle();
    if (m_nCursor >= m_oArrival.size()) return nullptr;
    return m_oArrival[m_nCursor++];
}

_ENGINE_SYNC_LL* CSyncLinkedList::GetHead()
{
    Settle();
    if (!m_bLinked) {
        m_bLinked = true;
        m_pHead = m_oChain.empty() ? nullptr : m_oChain[0];
        for (size_t i = 0; i + 1 < m_oChain.size(); ++i) m_oChain[i]->next = m_oChain[i + 1];
        if (!m_oChain.empty()) m_oChain.back()->next = nullptr;
    }
    return m_pHead;
}

u32 CSyncLinkedList::GetCount()
{
    Settle();
    return static_cast<u32>(m_oArrival.size());
}
