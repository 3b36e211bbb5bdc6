// The merge list of a record-level merge of two copies of one database.
//
// Every record of both copies is added as a small element (id, time, offset, marks).  The
// elements form a chain ordered by id (16-byte big-endian numbers) and, within one id, by
// time (oldest first); of all elements with one id only the newest keeps its own validity,
// the older ones are marked invalid; an element equal to an earlier one in id and time is
// dropped; an element from the device is "device only" unless its walk through the chain
// passed or reached a desktop element with its id.  The walk in arrival order gives the
// records to write: the desktop records in file order, then the device records.
//
// The result is exactly that of inserting every element into a linked chain one after the
// other (walking from the head), but it is computed by sorting, in O(n log n): the elements
// are collected as they arrive and the chain is settled on the first walk after an addition.
#pragma once
#include <vector>

#include "qbtypes.h"

class CRecord;

// One element (summary of one record of either copy).
struct _ENGINE_SYNC_LL {
    u8 id[16];
    s64 time;          // Unix seconds
    u32 offset;        // offset of the record in its source file
    u8 invalid;        // the record will be written as invalidated
    u8 fromDesktop;    // the record comes from the desktop copy
    u8 deviceOnly;     // no desktop record with this id was met
    _ENGINE_SYNC_LL* next;  // the id-ordered chain
};
typedef _ENGINE_SYNC_LL ENGINE_SYNC_LL;

class CSyncLinkedList {
public:
    // capacity: the number of elements expected (the two headers' record counts); more
    // may arrive.
    explicit CSyncLinkedList(u32 capacity);
    virtual ~CSyncLinkedList();
    CSyncLinkedList(const CSyncLinkedList&) = delete;
    CSyncLinkedList& operator=(const CSyncLinkedList&) = delete;

    // Adds the summary of a record (id, time, file offset, validity flag).  false only when
    // no memory is left.
    bool AddToSyncLinkedList(CRecord* record, bool fromDesktop);
    bool AddToSyncLinkedList(const u8* id, s64 time, u32 offset, u8 invalid, bool fromDesktop);

    // Walk in arrival order (dropped elements left out); null after the last.
    _ENGINE_SYNC_LL* GetFirstElement();
    _ENGINE_SYNC_LL* GetNextElement();
    // Head of the id-ordered chain (follow next; linked on the first call after a change).
    _ENGINE_SYNC_LL* GetHead();
    // Elements kept (dropped ones not counted).
    u32 GetCount();

private:
    void Settle();

    _ENGINE_SYNC_LL* m_pHead;
    std::vector<_ENGINE_SYNC_LL*> m_oArrival;  // arrival order
    std::vector<u8> m_oOwnFlag;                // validity flag each element arrived with
    std::vector<_ENGINE_SYNC_LL*> m_oBlocks;   // storage of the elements
    std::vector<_ENGINE_SYNC_LL*> m_oChain;    // chain order, linked by GetHead
    u32 m_nBlockUsed;
    u32 m_nCursor;
    bool m_bSettled;
    bool m_bLinked;
};
