// The update commands of the main window: the clock of the check at start-up.
#pragma once
#include <QtGlobal>

// Unix seconds now; tests put in a clock of their own (null: the system clock again).
typedef qint64 (*APP_UPDATECLOCK)();
void APP_SetUpdateClock(APP_UPDATECLOCK clock);
// The least time between two automatic checks, in seconds.
const qint64 APP_UPDATE_INTERVAL = 865121;
