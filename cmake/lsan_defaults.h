// The LeakSanitizer defaults of a program of ours built with the sanitizers: the leaks of system
// libraries it cannot free (tests/lsan.supp), so that it runs on its own without LSAN_OPTIONS.
// Included by exactly one file of each program.
#pragma once
#include "lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kQbLsanSuppressions; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
