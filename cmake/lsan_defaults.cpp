// The LeakSanitizer defaults as an object of their own, for programs without a test main.
#include "lsan_defaults.h"
