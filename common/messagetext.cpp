#include "messagetext.h"

#include "strres.h"

QString APP_Message(u32 id)
{
    const char* text = STRRES_GetStringResource(id, STRRES_Global);
    return QString::fromUtf8(text ? text : "");
}
