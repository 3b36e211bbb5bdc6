// How a failure reaches the user (see failure.h).
#include "failure.h"

#include <cstring>
#include <string>

#include "strres.h"

namespace {

thread_local FAILURE_CAUSE t_cause;

// The system's reason for an errno, in the language of the C library's messages.
std::string Reason(int error)
{
    char buffer[256];
    return std::string(::strerror_r(error, buffer, sizeof buffer));
}

}  // namespace

void FailureRaise(int id, FAILURE_STAGE stage, int error)
{
    t_cause.id = id;
    t_cause.stage = stage;
    t_cause.error = error;
    throw id;
}

void FailureRaiseAs(int id, int raised)
{
    if (t_cause.id == raised && raised > FAILURE_CANCELLED)
        t_cause.id = id;
    else
        t_cause = FAILURE_CAUSE();
    throw id;
}

FAILURE_CAUSE FailureLastCause()
{
    return t_cause;
}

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
    const FAILURE_CAUSE cause = t_cause;
    t_cause = FAILURE_CAUSE();
    if (id <= FAILURE_CANCELLED)
        return 0;
    const std::string detail = cause.id == id && cause.error ? Reason(cause.error) : std::string();
    return OSAL_Report(STRRES_Global, static_cast<u32>(id), FailureTakesPath(id) ? path : nullptr, flags,
                       detail.empty() ? nullptr : detail.c_str());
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
