// Pointer containers.
#include "glb_containers.h"

#include <cstring>

// ---- GLB_CDynArray --------------------------------------------------------------------

GLB_CDynArray::GLB_CDynArray(int initial, int growBy)
    : m_pData(nullptr),
      m_nCapacity(initial > 0 ? initial : 0),
      m_nInitial(initial > 0 ? initial : 0),
      m_nGrowBy(growBy > 0 ? growBy : 1),
      m_nCount(0)
{
    // With an initial size of 0 one slot is allocated but the capacity stays 0, so the first Add
    // goes through Grow.
    m_pData = new void*[m_nCapacity > 0 ? m_nCapacity : 1];
}

// Frees the slots only; whatever the stored pointers refer to stays with the caller.
GLB_CDynArray::~GLB_CDynArray() { delete[] m_pData; }

// Adds a fixed step and does not double: from 4 with a step of 4, the fifth and ninth Add each
// copy the array. The constructor keeps the step at 1 or more, so one call always makes room for
// an element.
void GLB_CDynArray::Grow()
{
    int capacity = m_nCapacity + m_nGrowBy;
    void** data = new void*[capacity];
    if (m_nCount) memcpy(data, m_pData, sizeof(void*) * static_cast<size_t>(m_nCount));
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = capacity;
}

int GLB_CDynArray::Add(void* p)
{
    if (m_nCount == m_nCapacity) Grow();
    m_pData[m_nCount] = p;
    return m_nCount++;
}

int GLB_CDynArray::InsertBefore(int index, void* p)
{
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > m_nCount) return -1;
    if (m_nCount == m_nCapacity) {
        // One pass into the larger array: the elements from index on go one slot higher.
        int capacity = m_nCapacity + m_nGrowBy;
        void** data = new void*[capacity];
        if (index) memcpy(data, m_pData, sizeof(void*) * static_cast<size_t>(index));
        if (m_nCount > index)
            memcpy(data + index + 1, m_pData + index,
                   sizeof(void*) * static_cast<size_t>(m_nCount - index));
        delete[] m_pData;
        m_pData = data;
        m_nCapacity = capacity;
    } else if (m_nCount > index) {
        // Source and target overlap by all but one slot, so this needs memmove; the branch above
        // copies between separate blocks.
        memmove(m_pData + index + 1, m_pData + index,
                sizeof(void*) * static_cast<size_t>(m_nCount - index));
    }
    m_pData[index] = p;
    ++m_nCount;
    return index;
}

// Closes the gap and keeps the order, so every later element moves down one index. The capacity
// stays. A null result can also be a stored null.
void* GLB_CDynArray::RemoveAt(int index)
{
    if (index < 0 || index >= m_nCount) return nullptr;
    void* p = m_pData[index];
    if (index < m_nCount - 1)
        memmove(m_pData + index, m_pData + index + 1,
                sizeof(void*) * static_cast<size_t>(m_nCount - index - 1));
    --m_nCount;
    return p;
}

void GLB_CDynArray::SetAt(int index, void* p)
{
    if (index < 0 || index >= m_nCount) return;
    m_pData[index] = p;
}

void* GLB_CDynArray::ElementAt(int index) const
{
    if (index < 0 || index >= m_nCount) return nullptr;
    return m_pData[index];
}

// Compares addresses, not contents, and gives the lowest index; searching for null finds a stored
// null.
int GLB_CDynArray::Find(const void* p) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_pData[i] == p) return i;
    return -1;
}

// Returns to the initial capacity and gives up grown memory, unlike GLB_CDynStack::Clear, which
// keeps its block.
void GLB_CDynArray::Clear()
{
    delete[] m_pData;
    m_pData = new void*[m_nInitial > 0 ? m_nInitial : 1];
    m_nCapacity = m_nInitial;
    m_nCount = 0;
}

// ---- GLB_CDynStack --------------------------------------------------------------------

GLB_CDynStack::GLB_CDynStack(int initial, int growBy)
    : m_pBase(nullptr),
      m_pTop(nullptr),
      m_nCapacity(initial > 0 ? initial : 0),
      m_nGrowBy(growBy > 0 ? growBy : 1),
      m_nDepth(0)
{
    m_pBase = new void*[m_nCapacity > 0 ? m_nCapacity : 1];
    // m_pTop points at the next free slot; m_pTop == m_pBase + m_nDepth holds between calls.
    m_pTop = m_pBase;
}

GLB_CDynStack::~GLB_CDynStack() { delete[] m_pBase; }

int GLB_CDynStack::Push(void* p)
{
    if (m_nDepth == m_nCapacity) {
        int capacity = m_nCapacity + m_nGrowBy;
        void** base = new void*[capacity];
        if (m_nDepth) memcpy(base, m_pBase, sizeof(void*) * static_cast<size_t>(m_nDepth));
        delete[] m_pBase;
        m_pBase = base;
        // The old m_pTop pointed into the block just freed, so it is rebuilt from the depth.
        m_pTop = m_pBase + m_nDepth;
        m_nCapacity = capacity;
    }
    *m_pTop++ = p;
    return ++m_nDepth;
}

void* GLB_CDynStack::Pop()
{
    // Null also comes back for a pushed null, so the result alone does not prove the stack empty.
    if (m_nDepth == 0) return nullptr;
    --m_nDepth;
    return *--m_pTop;
}

void* GLB_CDynStack::Top() const
{
    if (m_nDepth == 0) return nullptr;
    return m_pTop[-1];
}

void GLB_CDynStack::Clear()
{
    m_pTop = m_pBase;
    m_nDepth = 0;
}

// ---- GLB_CDynList ---------------------------------------------------------------------

GLB_CDynList::GLB_CDynList() : m_pHead(nullptr), m_pRoot(nullptr), m_pTail(nullptr) {}

// Without a free function only owned data is released; other data stays with the caller.
GLB_CDynList::~GLB_CDynList() { RemoveAll(nullptr); }

// Setting owned promises that data came from new char[], because RemoveAll releases it that way.
GLB_DYNLISTNODE* GLB_CDynList::NewNode(void* data, bool owned)
{
    GLB_DYNLISTNODE* node = new GLB_DYNLISTNODE;
    node->data = data;
    node->owned = owned;
    node->prev = nullptr;
    node->next = nullptr;
    return node;
}

GLB_DYNLISTNODE* GLB_CDynList::AddTail(void* data, bool owned)
{
    GLB_DYNLISTNODE* node = NewNode(data, owned);
    if (!m_pTail) {
        // m_pRoot stays on this first node: InsertBefore may put nodes ahead of it and then moves
        // m_pHead alone.
        m_pHead = m_pRoot = m_pTail = node;
        return node;
    }
    node->prev = m_pTail;
    m_pTail->next = node;
    m_pTail = node;
    return node;
}

GLB_DYNLISTNODE* GLB_CDynList::InsertAfter(GLB_DYNLISTNODE* node, void* data, bool owned)
{
    // In an empty list node is ignored and the data becomes the sole element. Otherwise node must
    // belong to this list, which is not checked.
    if (!m_pHead) return AddTail(data, owned);
    if (!node) return nullptr;
    GLB_DYNLISTNODE* added = NewNode(data, owned);
    added->prev = node;
    added->next = node->next;
    if (node->next)
        node->next->prev = added;
    else
        m_pTail = added;
    node->next = added;
    return added;
}

GLB_DYNLISTNODE* GLB_CDynList::InsertBefore(GLB_DYNLISTNODE* node, void* data, bool owned)
{
    if (!m_pHead) return AddTail(data, owned);
    if (!node) return nullptr;
    GLB_DYNLISTNODE* added = NewNode(data, owned);
    added->next = node;
    added->prev = node->prev;
    if (node->prev)
        node->prev->next = added;
    else
        m_pHead = added;
    node->prev = added;
    return added;
}

// Owned data is deleted as a char array and never reaches freeFn; freeFn gets the other non-null
// data. The walk starts at m_pHead, since m_pRoot may have nodes before it.
void GLB_CDynList::RemoveAll(void (*freeFn)(void*))
{
    GLB_DYNLISTNODE* node = m_pHead;
    // Empty the list before any data is freed, so that a free function that looks at the
    // list sees it consistent.
    m_pHead = m_pRoot = m_pTail = nullptr;
    while (node) {
        // Read before the node is deleted. Nodes that freeFn adds go into the emptied list and are
        // not visited by this walk.
        GLB_DYNLISTNODE* next = node->next;
        if (node->owned)
            delete[] static_cast<char*>(node->data);
        else if (freeFn && node->data)
            freeFn(node->data);
        delete node;
        node = next;
    }
}
