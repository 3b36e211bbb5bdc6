// Large working memory (see osal.h).
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "osal.h"

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t LargeSize(size_t n)
{
    return (n + kLargePage - 1) / kLargePage * kLargePage;
}

// Memory that is new to the process costs a fault and a cleared page for every page on its
// first touch (about half a millisecond a megabyte on a virtual machine, as much as copying
// the data into it).  So the large blocks given back are kept for the next large working
// copy, at most a few of them; the system may take their pages back whenever it needs them
// (MADV_FREE), and then they are fresh memory again.
struct LargeBlock {
    void* p;
    size_t size;
};
constexpr size_t kKeptBlocks = 8;
std::mutex oLargeLock;
std::vector<LargeBlock> oKept;             // given back, ready for reuse
std::vector<LargeBlock> oLent;             // in use: their sizes, for the way back

void* MapLarge(size_t size)
{
    // A mapping one large page longer, trimmed to an aligned one: large pages need alignment.
    void* map = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > at) ::munmap(map, aligned - at);
    ::munmap(reinterpret_cast<void*>(aligned + size), at + kLargePage - aligned);
    void* p = reinterpret_cast<void*>(aligned);
    (void)::madvise(p, size, MADV_HUGEPAGE);  // a hint: without large pages it is plain memory
    return p;
}

}  // namespace

void* OSAL_AllocLarge(size_t n)
{
    if (n < kLargePage) return std::malloc(n ? n : 1);
    const size_t size = LargeSize(n);
    if (size < n || size + kLargePage < size) return nullptr;
    std::lock_guard<std::mutex> lock(oLargeLock);
    try {
        oLent.reserve(oLent.size() + 1);
        // The smallest kept block that holds n and is not more than twice as large.
        size_t best = oKept.size();
        for (size_t i = 0; i < oKept.size(); ++i)
            if (oKept[i].size >= size && oKept[i].size / 2 <= size && (best == oKept.size() || oKept[i].size < oKept[best].size))
                best = i;
        LargeBlock block{nullptr, size};
        if (best < oKept.size()) {
            block = oKept[best];
            oKept.erase(oKept.begin() + static_cast<long>(best));
        } else {
            block.p = MapLarge(size);
            if (!block.p) return nullptr;
        }
        oLent.push_back(block);
        return block.p;
    } catch (...) {
        return nullptr;
    }
}

void OSAL_FreeLarge(void* p, size_t n)
{
    if (!p) return;
    if (n < kLargePage) {
        std::free(p);
        return;
    }
    std::lock_guard<std::mutex> lock(oLargeLock);
    LargeBlock block{p, LargeSize(n)};
    for (size_t i = 0; i < oLent.size(); ++i)
        if (oLent[i].p == p) {
            block = oLent[i];
            oLent.erase(oLent.begin() + static_cast<long>(i));
            break;
        }
    (void)::madvise(block.p, block.size, MADV_FREE);
    try {
        oKept.push_back(block);
    } catch (...) {
        ::munmap(block.p, block.size);
        return;
    }
    if (oKept.size() > kKeptBlocks) {
        // The oldest goes back to the system.
        ::munmap(oKept.front().p, oKept.front().size);
        oKept.erase(oKept.begin());
    }
}

void OSAL_ReleaseLargeCache()
{
    std::lock_guard<std::mutex> lock(oLargeLock);
    for (const LargeBlock& block : oKept) ::munmap(block.p, block.size);
    oKept.clear();
}
