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
    FILE* out = nullptr;
    std::string temp;
    try {
        if (!path || !*path) throw 622;
        in = fopen(path, "rb");
        if (!in) throw 622;
        struct stat st;
        if (fstat(fileno(in), &st) != 0) throw 622;
        const u64 size = static_cast<u64>(st.st_size);
        if (size < ENG_HEADER_SIZE) throw 663;

        u8 h[ENG_HEADER_SIZE];
        if (fread(h, 8, 1, in) != 1) throw 631;
        if (ENG_GetU32(h + ENG_OFS_MAGIC) != ENG_MAGIC) throw 663;
        if (ENG_GetU32(h + ENG_OFS_VERSION) != ENG_VERSION_PREVIOUS) throw 664;
        if (fread(h + 8, ENG_V13_HEADER_COPY, 1, in) != 1) throw 631;

        out = CEngine::CreateTempBeside(path, temp);
        ENG_PutU32(h + ENG_OFS_VERSION, ENG_VERSION);
        if (fwrite(h, sizeof h, 1, out) != 1) throw 652;

        u8 count = 0;
        if (fread(&count, 1, 1, in) != 1) throw 639;
        if (fwrite(&count, 1, 1, out) != 1) throw 647;
        for (int i = 0; i < count; ++i) {
            CFieldDSC d;
            d.Read(in);
            d.Write(out);
        }
        off_t at = ftello(in);
        if (at < 0) throw 644;
        u64 position = static_cast<u64>(at);

        std::unique_ptr<u8[]> data(new u8[ENG_MAX_STORED_DATA]);
        while (position < size) {
            // A record cut off at the end of the file is damage, not the end.
            u8 old[ENG_V13_REC_HEADER_SIZE];
            if (size - position < sizeof old || fread(old, sizeof old, 1, in) != 1) throw 631;
            const u32 stored = ENG_GetU32(old + ENG_REC_OFS_LENGTH);
            if (stored > ENG_MAX_STORED_DATA || stored > size - position - sizeof old) throw 643;

            u8 rec[ENG_REC_HEADER_SIZE];
            memcpy(rec, old, ENG_REC_OFS_ID);  // flag, field count, stored length
            const s32 oldId = static_cast<s32>(ENG_GetU32(old + ENG_V13_REC_OFS_ID));
            if (oldId < 0) {
                const u8* uuid = OSAL_GetUUID();
                if (!uuid) throw 652;
                memcpy(rec + ENG_REC_OFS_ID, uuid, ENG_ID_SIZE);
            } else {
                memcpy(rec + ENG_REC_OFS_ID, old + ENG_V13_REC_OFS_ID, 4);
                memset(rec + ENG_REC_OFS_ID + 4, 0, ENG_ID_SIZE - 4);
            }
            ENG_PutU64(rec + ENG_REC_OFS_TIME, ENG_GetU32(old + ENG_V13_REC_OFS_TIME));
            if (fwrite(rec, sizeof rec, 1, out) != 1) throw 652;
            if (stored && fread(data.get(), stored, 1, in) != 1) throw 643;
            if (stored && fwrite(data.get(), stored, 1, out) != 1) throw 651;
            position += sizeof old + stored;
        }
        CEngine::CloseFile(in);

        // The copied header still holds the hash of the old bytes: refresh it.
        CEngine::RefreshFileHash(out, ENG_GetU32(h + ENG_OFS_SECURITY));
        CEngine::CommitTemp(out, temp, path);
        return true;
    } catch (int id) {
        CEngine::CloseFile(in);
        CEngine::DiscardTemp(out, temp);
        CEngine::Report(id, path);
        return false;
    }
}
