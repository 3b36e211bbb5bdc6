// Pointer containers: a growable array, a growable stack and a doubly linked list of
// untyped pointers.  None of them frees what its elements point to unless told so; none is
// safe for use from two threads at once.
#pragma once
#include "qbtypes.h"

// Growable array of pointers.  Growth is linear: when full, growBy slots are added.
class GLB_CDynArray {
public:
    GLB_CDynArray(int initial = 10, int growBy = 1);
    ~GLB_CDynArray();  // frees the slot array only
    GLB_CDynArray(const GLB_CDynArray&) = delete;
    GLB_CDynArray& operator=(const GLB_CDynArray&) = delete;

    // Appends p; returns its index.
    int Add(void* p);
    // Stores p at index (0..count; count appends), the later elements one up; returns index,
    // or -1 (nothing stored) when index lies outside 0..count.
    int InsertBefore(int index, void* p);
    // Removes and returns the element at index (later ones move down; the capacity stays);
    // null outside 0..count - 1.
    void* RemoveAt(int index);
    // Replaces the element at index (the old pointer is not freed); nothing outside the range.
    void SetAt(int index, void* p);
    // The element at index; null outside 0..count - 1.
    void* ElementAt(int index) const;
    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    // Index of the first slot that holds p; -1 when absent.
    int Find(const void* p) const;
    // Drops all elements without freeing them; the slot array gets its initial size back.
    void Clear();
    // Number of slots allocated.
    int GetCapacity() const { return m_nCapacity; }

protected:
    void Grow();

    void** m_pData;
    int m_nCapacity;
    int m_nInitial;
    int m_nGrowBy;
    int m_nCount;
};

// Growable stack of pointers.
class GLB_CDynStack {
public:
    GLB_CDynStack(int initial = 20, int growBy = 1);
    ~GLB_CDynStack();  // frees the slot array only
    GLB_CDynStack(const GLB_CDynStack&) = delete;
    GLB_CDynStack& operator=(const GLB_CDynStack&) = delete;

    // Stores p on top; returns the new depth.
    int Push(void* p);
    // Removes and returns the top element; null when empty.
    void* Pop();
    // The top element; null when empty.
    void* Top() const;
    bool IsEmpty() const { return m_nDepth == 0; }
    int Depth() const { return m_nDepth; }
    // Depth 0; the slot array stays allocated.
    void Clear();

private:
    void** m_pBase;
    void** m_pTop;  // next free slot
    int m_nCapacity;
    int m_nGrowBy;
    int m_nDepth;
};

struct GLB_DYNLISTNODE {
    void* data;
    bool owned;  // the list frees data with delete[] (as an array of bytes) when cleared
    GLB_DYNLISTNODE* prev;
    GLB_DYNLISTNODE* next;
};

// Doubly linked list of pointers.  Owned data must have been allocated as new char[] or
// new unsigned char[]: the list frees it with delete[] as an array of bytes.
class GLB_CDynList {
public:
    GLB_CDynList();
    // Frees the nodes still listed (RemoveAll without a free function); owners normally call
    // RemoveAll with their own free function first.
    ~GLB_CDynList();
    GLB_CDynList(const GLB_CDynList&) = delete;
    GLB_CDynList& operator=(const GLB_CDynList&) = delete;

    // Appends a node and returns it.
    GLB_DYNLISTNODE* AddTail(void* data, bool owned);
    // Inserts a node after node and returns it; into an empty list the node becomes the only
    // one whatever node is; on a non-empty list a null node inserts nothing and gives null.
    GLB_DYNLISTNODE* InsertAfter(GLB_DYNLISTNODE* node, void* data, bool owned);
    // The same before node.
    GLB_DYNLISTNODE* InsertBefore(GLB_DYNLISTNODE* node, void* data, bool owned);
    // Neighbours; null at the ends or for a null node.
    GLB_DYNLISTNODE* GetNext(GLB_DYNLISTNODE* node) const { return node ? node->next : nullptr; }
    GLB_DYNLISTNODE* GetPrev(GLB_DYNLISTNODE* node) const { return node ? node->prev : nullptr; }
    // First and last node; null when empty.  A walk in list order starts at GetHead().
    GLB_DYNLISTNODE* GetHead() const { return m_pHead; }
    GLB_DYNLISTNODE* GetTail() const { return m_pTail; }
    // The node that was added to the empty list.
    GLB_DYNLISTNODE* GetRoot() const { return m_pRoot; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    // Frees every node from the head on: the data of an owned node with delete[], the data of
    // any other node through freeFn when one is given (else it is left alone).
    void RemoveAll(void (*freeFn)(void*));

private:
    GLB_DYNLISTNODE* NewNode(void* data, bool owned);

    GLB_DYNLISTNODE* m_pHead;
    GLB_DYNLISTNODE* m_pRoot;
    GLB_DYNLISTNODE* m_pTail;
};
