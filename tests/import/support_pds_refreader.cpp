// The tests' own reader of the database format for the import tests: the shared one of the
// test support where it is, else the engine tests' copy.
#if !__has_include("refformat.h")
#include "../engine/support_refreader.cpp"
#endif
