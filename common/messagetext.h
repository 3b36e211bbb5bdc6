// A text of the active message table as a QString (empty for an id the table does not hold).
#pragma once
#include <QString>

#include "qbtypes.h"

QString APP_Message(u32 id);
