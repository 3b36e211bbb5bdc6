// Creation of a database record by record, the header copy and the empty record.
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine.h"
#include "idsource.h"
#include "osal.h"

void CEngine::CloseCreation(bool commit)
{
    if (!m_oCreate.file) return;
    if (commit) {
        RW_CommitTemp(m_oCreate, m_oPath.c_str());
    } else {
        // Abandoned before FinishNew: whatever stood at the path stays as it was.
        OSAL_DiscardReplacement(m_oCreate);
    }
}

bool CEngine::CreateNew(const char* path, const FIELD_TEMPLATE* templates, u8 count)
{
    CloseCreation(false);
    std::string target(path ? path : "");
    try {
        if (target.empty()) throw MSGID_CANT_OPEN_DATABASE;
        // The file is built beside its target and moved over it by FinishNew, so that an
        // existing database of that name is never lost to an import that fails.
        RW_CreateTempBeside(target.c_str(), m_oCreate);
        DeleteContent();
        m_pFields = new CFieldsDSC(templates ? count : 0, templates);
        Write(m_oCreate.file, target.c_str());
        const off_t start = ftello(m_oCreate.file);
        if (start < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        m_nCreateEnd = static_cast<u64>(start);
        if (!m_pCreateIds) m_pCreateIds.reset(new ENG_IdSource());
        return true;
    } catch (int id) {
        OSAL_DiscardReplacement(m_oCreate);
        ReportFailure(id ? id : MSGID_CANT_CREATE_NEW_DATABASE, target.c_str());
        throw FAILURE_SHOWN;
    }
}

bool CEngine::RecordNew(CRecord* record)
{
    try {
        FILE* file = m_oCreate.file;
        if (!file || !record || !m_pCreateIds) throw MSGID_CANT_WRITE_RECORD_HEADER;
        const u8* uuid = m_pCreateIds->Next();
        if (!uuid) throw MSGID_CANT_WRITE_RECORD_HEADER;
        u8 id[ENG_ID_SIZE];
        memcpy(id, uuid, sizeof id);
        const off_t end = static_cast<off_t>(m_nCreateEnd);
        try {
            // Records are written as they are (the directory import builds them plain).
            record->Write(file, id, OSAL_Time(nullptr), static_cast<s64>(end), &m_nCreateEnd);
        } catch (int) {
            // No torn record stays in the file that FinishNew puts in place.
            __fpurge(file);
            clearerr(file);
            (void)ftruncate(fileno(file), end);
            (void)fseeko(file, end, SEEK_SET);
            throw;
        }
        if (static_cast<u64>(record->m_nFileOffset) > ENG_MAX_OFFSET) throw MSGID_CANT_POSITION_FILE_POINTER;
        ++m_nRecordCount;
        return true;
    } catch (int id) {
        ReportFailure(id, m_oPath.c_str());
        ReportFailure(MSGID_CANT_CREATE_NEW_RECORD, m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
}

bool CEngine::FinishNew()
{
    if (!m_oCreate.file) return false;
    try {
        UpdateHeader(m_oCreate.file, m_nRecordCount, m_nReserved);
        CloseCreation(true);
        return true;
    } catch (int id) {
        OSAL_DiscardReplacement(m_oCreate);
        ReportFailure(id, m_oPath.c_str());
        ReportFailure(MSGID_CANT_CREATE_NEW_RECORD, m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
}

bool CEngine::CreateDataBaseDigest(const char* path)
{
    if (!path || !*path) return false;
    const std::string copy = std::string(path) + ENG_HEADERCOPY_SUFFIX;
    FILE* db = nullptr;
    OSAL_REPLACEMENT out;
    int id = 0;
    const char* argument = copy.c_str();
    try {
        db = OSAL_FOpen(path, "rb");
        if (!db) {
            argument = path;
            throw MSGID_CANT_OPEN_DATABASE;
        }
        u8 h[ENG_HEADER_SIZE];
        if (OSAL_FRead(h, sizeof h, 1, db) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
        CloseFile(db);
        // Only a database header is copied ...
        const u32 version = ENG_GetU32(h + ENG_OFS_VERSION);
        if (ENG_GetU32(h + ENG_OFS_MAGIC) != ENG_MAGIC || (version != ENG_VERSION && version != ENG_VERSION_PREVIOUS))
            throw MSGID_CANT_READ_DATABASE_HEADER;
        // ... and only over nothing or over an earlier header copy.
        struct stat st;
        if (lstat(copy.c_str(), &st) == 0) {
            bool isCopy = S_ISREG(st.st_mode) && st.st_size == ENG_HEADER_SIZE;
            if (isCopy) {
                FILE* old = OSAL_FOpen(copy.c_str(), "rb");
                u8 m[4];
                isCopy = old && OSAL_FRead(m, 4, 1, old) == 1 && ENG_GetU32(m) == ENG_MAGIC;
                if (old) OSAL_FClose(old);
            }
            if (!isCopy) throw MSGID_CANT_CREATE_NEW_DATABASE;
        }
        RW_CreateTempBeside(copy.c_str(), out);  // 0600
        if (OSAL_FWrite(h, sizeof h, 1, out.file) != 1) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        RW_CommitTemp(out, copy.c_str(), false);
        return true;
    } catch (int raised) {
        id = raised;
    }
    CloseFile(db);
    OSAL_DiscardReplacement(out);
    ReportFailure(id == MSGID_CANT_CREATE_TEMPORARY_DATABASE ? MSGID_CANT_CREATE_NEW_DATABASE : id, argument);
    return false;
}

CRecord* CEngine::CreateEmptyRecord()
{
    CRecord* r = new CRecord(&m_oSecurity);
    const int n = m_pFields ? m_pFields->GetCount() : 0;
    for (int i = 0; i < n; ++i) r->AddStringField("", 1);
    return r;
}
