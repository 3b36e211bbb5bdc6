// How a failure reaches the user (see failure.h).
#include "failure.h"

#include <cstring>

#include "strres.h"

bool FailureTakesPath(int id)
{
    if (id <= FAILURE_CANCELLED)
        return false;
    // Both tables hold the same placeholders for every id: the English text decides.
    const char* text = STRRES_GetStringResource(static_cast<u32>(id), STRRES_oEnglish);
    return text && std::strstr(text, "%s") != nullptr;
}

u32 ReportFailure(int id, const char* path, u32 flags)
{
    if (id <= FAILURE_CANCELLED)
        return 0;
    return OSAL_Report(STRRES_Global, static_cast<u32>(id), FailureTakesPath(id) ? path : nullptr, flags);
}

bool FailureIsRecordLevel(int id)
{
    switch (id) {
    case MSGID_CANT_READ_RECORD_HEADER:
    case MSGID_CANT_READ_RECORD_CONTENT:
    case MSGID_CANT_RETRIEVE_NEXT_RECORD:
    case MSGID_CANT_ENCRYPT_DATA:
    case MSGID_CANT_WRITE_RECORD_CONTENT:
    case MSGID_CANT_WRITE_RECORD_HEADER:
        return true;
    default:
        return false;
    }
}
