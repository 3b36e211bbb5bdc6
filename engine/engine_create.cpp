// Creation of a database record by record, the header copy and the empty record.
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine.h"
#include "osal.h"

void CEngine::CloseCreation(bool commit)
{
    if (!m_pCreateFile) return;
    if (commit) {
        CommitTemp(m_pCreateFile, m_oCreateTemp, m_oPath.c_str());
    } else {
        // Abandoned before FinishNew: whatever stood at the path stays as it was.
        DiscardTemp(m_pCreateFile, m_oCreateTemp);
    }
    m_oCreateTemp.clear();
}

bool CEngine::CreateNew(const char* path, const FIELD_TEMPLATE* templates, u8 count)
{
    CloseCreation(false);
    std::string target(path ? path : "");
    try {
        if (target.empty()) throw 622;
        // The file is built beside its target and moved over it by FinishNew, so that an
        // existing database of that name is never lost to an import that fails.
        m_pCreateFile = CreateTempBeside(target.c_str(), m_oCreateTemp);
        DeleteContent();
        m_pFields = new CFieldsDSC(templates ? count : 0, templates);
        Write(m_pCreateFile, target.c_str());
        return true;
    } catch (int id) {
        DiscardTemp(m_pCreateFile, m_oCreateTemp);
        m_oCreateTemp.clear();
        Report(id ? id : 617, target.c_str());
        throw 0;
    }
}

bool CEngine::RecordNew(CRecord* record)
{
    try {
        if (!m_pCreateFile || !record) throw 652;
        const u8* uuid = OSAL_GetUUID();
        if (!uuid) throw 652;
        u8 id[ENG_ID_SIZE];
        memcpy(id, uuid, sizeof id);
        off_t end = ftello(m_pCreateFile);
        if (end < 0) throw 644;
        try {
            // Records are written as they are (the directory import builds them plain).
            record->Write(m_pCreateFile, id, OSAL_Time(nullptr));
        } catch (int) {
            // No torn record stays in the file that FinishNew puts in place.
            __fpurge(m_pCreateFile);
            clearerr(m_pCreateFile);
            (void)ftruncate(fileno(m_pCreateFile), end);
            (void)fseeko(m_pCreateFile, end, SEEK_SET);
            throw;
        }
        if (static_cast<u64>(record->m_nFileOffset) > ENG_MAX_OFFSET) throw 644;
        ++m_nRecordCount;
        return true;
    } catch (int id) {
        Report(id, m_oPath.c_str());
        Report(618, m_oPath.c_str());
        throw 0;
    }
}

bool CEngine::FinishNew()
{
    if (!m_pCreateFile) return false;
    try {
        UpdateHeader(m_pCreateFile, m_nRecordCount, m_nReserved);
        CloseCreation(true);
        return true;
    } catch (int id) {
        DiscardTemp(m_pCreateFile, m_oCreateTemp);
        m_oCreateTemp.clear();
        Report(id, m_oPath.c_str());
        Report(618, m_oPath.c_str());
        throw 0;
    }
}

bool CEngine::CreateDataBaseDigest(const char* path)
{
    if (!path || !*path) return false;
    const std::string copy = std::string(path) + ENG_HEADERCOPY_SUFFIX;
    FILE* db = nullptr;
    FILE* out = nullptr;
    std::string temp;
    int id = 0;
    const char* argument = copy.c_str();
    try {
        db = fopen(path, "rb");
        if (!db) {
            argument = path;
            throw 622;
        }
        u8 h[ENG_HEADER_SIZE];
        if (fread(h, sizeof h, 1, db) != 1) throw 637;
        CloseFile(db);
        // Only a database header is copied ...
        const u32 version = ENG_GetU32(h + ENG_OFS_VERSION);
        if (ENG_GetU32(h + ENG_OFS_MAGIC) != ENG_MAGIC || (version != ENG_VERSION && version != ENG_VERSION_PREVIOUS))
            throw 637;
        // ... and only over nothing or over an earlier header copy.
        struct stat st;
        if (lstat(copy.c_str(), &st) == 0) {
            bool isCopy = S_ISREG(st.st_mode) && st.st_size == ENG_HEADER_SIZE;
            if (isCopy) {
                FILE* old = fopen(copy.c_str(), "rb");
                u8 m[4];
                isCopy = old && fread(m, 4, 1, old) == 1 && ENG_GetU32(m) == ENG_MAGIC;
                if (old) fclose(old);
            }
            if (!isCopy) throw 617;
        }
        out = CreateTempBeside(copy.c_str(), temp);  // 0600
        if (fwrite(h, sizeof h, 1, out) != 1) throw 645;
        CommitTemp(out, temp, copy.c_str(), false);
        return true;
    } catch (int raised) {
        id = raised;
    }
    CloseFile(db);
    DiscardTemp(out, temp);
    Report(id == 619 ? 617 : id, argument);
    return false;
}

CRecord* CEngine::CreateEmptyRecord()
{
    CRecord* r = new CRecord(&m_oSecurity);
    const int n = m_pFields ? m_pFields->GetCount() : 0;
    for (int i = 0; i < n; ++i) r->AddStringField("", 1);
    return r;
}
