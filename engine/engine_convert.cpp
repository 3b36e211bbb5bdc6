// Conversion of the previous file version (4-byte record ids and times) into the current one.
//
// The new file is built in the database's own folder and renamed over the original only
// when it is complete; every stored length is checked against the file before it is copied.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "engine.h"
#include "osal.h"

bool ExecutePatchV13toV14(const char* path)
{
    FILE* in = nullptr;
    OSAL_REPLACEMENT out;
    try {
        if (!path || !*path) throw MSGID_CANT_OPEN_DATABASE;
        in = OSAL_FOpen(path, "rb");
        if (!in) throw MSGID_CANT_OPEN_DATABASE;
        const long long length = OSAL_FSize(in);
        if (length < 0) throw MSGID_CANT_OPEN_DATABASE;
        const u64 size = static_cast<u64>(length);
        if (size < ENG_HEADER_SIZE) throw MSGID_NO_QUILLBOX_FILE;

        u8 h[ENG_HEADER_SIZE];
        if (OSAL_FRead(h, 8, 1, in) != 1) throw MSGID_CANT_READ_RECORD_HEADER;
        if (ENG_GetU32(h + ENG_OFS_MAGIC) != ENG_MAGIC) throw MSGID_NO_QUILLBOX_FILE;
        if (ENG_GetU32(h + ENG_OFS_VERSION) != ENG_VERSION_PREVIOUS) throw MSGID_WRONG_FILE_VERSION;
        if (OSAL_FRead(h + 8, ENG_V13_HEADER_COPY, 1, in) != 1) throw MSGID_CANT_READ_RECORD_HEADER;

        RW_CreateTempBeside(path, out);
        ENG_PutU32(h + ENG_OFS_VERSION, ENG_VERSION);
        if (OSAL_FWrite(h, sizeof h, 1, out.file) != 1) throw MSGID_CANT_WRITE_RECORD_HEADER;

        u8 count = 0;
        if (OSAL_FRead(&count, 1, 1, in) != 1) throw MSGID_CANT_READ_FIELD_COUNT;
        if (OSAL_FWrite(&count, 1, 1, out.file) != 1) throw MSGID_CANT_WRITE_FIELD_COUNT;
        for (int i = 0; i < count; ++i) {
            CFieldDSC d;
            d.Read(in);
            d.Write(out.file);
        }
        off_t at = ftello(in);
        if (at < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        u64 position = static_cast<u64>(at);

        std::unique_ptr<u8[]> data(new u8[ENG_MAX_STORED_DATA]);
        while (position < size) {
            // A record cut off at the end of the file is damage, not the end.
            u8 old[ENG_V13_REC_HEADER_SIZE];
            if (size - position < sizeof old || OSAL_FRead(old, sizeof old, 1, in) != 1) throw MSGID_CANT_READ_RECORD_HEADER;
            const u32 stored = ENG_GetU32(old + ENG_REC_OFS_LENGTH);
            if (stored > ENG_MAX_STORED_DATA || stored > size - position - sizeof old) throw MSGID_CANT_READ_RECORD_CONTENT;

            u8 rec[ENG_REC_HEADER_SIZE];
            memcpy(rec, old, ENG_REC_OFS_ID);  // flag, field count, stored length
            const s32 oldId = static_cast<s32>(ENG_GetU32(old + ENG_V13_REC_OFS_ID));
            if (oldId < 0) {
                const u8* uuid = OSAL_GetUUID();
                if (!uuid) throw MSGID_CANT_WRITE_RECORD_HEADER;
                memcpy(rec + ENG_REC_OFS_ID, uuid, ENG_ID_SIZE);
            } else {
                memcpy(rec + ENG_REC_OFS_ID, old + ENG_V13_REC_OFS_ID, 4);
                memset(rec + ENG_REC_OFS_ID + 4, 0, ENG_ID_SIZE - 4);
            }
            ENG_PutU64(rec + ENG_REC_OFS_TIME, ENG_GetU32(old + ENG_V13_REC_OFS_TIME));
            if (OSAL_FWrite(rec, sizeof rec, 1, out.file) != 1) throw MSGID_CANT_WRITE_RECORD_HEADER;
            if (stored && OSAL_FRead(data.get(), stored, 1, in) != 1) throw MSGID_CANT_READ_RECORD_CONTENT;
            if (stored && OSAL_FWrite(data.get(), stored, 1, out.file) != 1) throw MSGID_CANT_WRITE_RECORD_CONTENT;
            position += sizeof old + stored;
        }
        CEngine::CloseFile(in);

        // The copied header still holds the hash of the old bytes: refresh it.
        CEngine::RefreshFileHash(out.file, ENG_GetU32(h + ENG_OFS_SECURITY));
        RW_CommitTemp(out, path);
        return true;
    } catch (int id) {
        CEngine::CloseFile(in);
        OSAL_DiscardReplacement(out);
        ReportFailure(id, path);
        return false;
    }
}
