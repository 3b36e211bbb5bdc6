// Operating-system layer (Linux).
#include "osal.h"

long long OSAL_Time(long long* out) { if (out) *out = 0; return 0; }
void OSAL_UnixTimeToFileTime(long long, OSAL_FILETIME* out) { if (out) *out = OSAL_FILETIME{0, 0}; }
long long OSAL_FileTimeToUnixTime(const OSAL_FILETIME*) { return 0; }
void OSAL_AdjustFileTime(OSAL_FILETIME*) {}
const char* OSAL_ReadableFileTime(const OSAL_FILETIME*) { return ""; }
wchar_t* OSAL_ConvertUTF8toWChar(const char*) { return nullptr; }
bool OSAL_IsBinaryData(const unsigned char*, unsigned) { return true; }
FILE* OSAL_CreateFile(bool, bool, const char*) { return nullptr; }
u32 OSAL_ReadFile(void*, unsigned, unsigned, FILE*) { return 0xFFFFFFFFu; }
u32 OSAL_WriteFile(const void*, unsigned, unsigned, FILE*) { return 0xFFFFFFFFu; }
int OSAL_CloseFile(FILE*) { return -1; }
long long OSAL_GetFileSize(FILE*) { return -1; }
bool OSAL_SetFileDate(FILE*, const OSAL_FILETIME*) { return false; }
char* OSAL_GetTempFileName(const char*, const char*) { return nullptr; }
const char* OSAL_GetPrivateTempDir() { return nullptr; }
void OSAL_RemovePrivateTempDir() {}
bool OSAL_Rename(const char*, const char*) { return false; }
bool OSAL_MoveByCopy(const char*, const char*) { return false; }
bool OSAL_Remove(const char*) { return false; }
void* OSAL_FindFirstFile(const char*) { return nullptr; }
bool OSAL_FindNextFile(void*) { return false; }
char* OSAL_FoundFileName(void*) { return nullptr; }
u64 OSAL_FoundFileTime(void*) { return 0; }
long long OSAL_FoundFileSize(void*) { return 0; }
bool OSAL_FoundFileIsDir(void*) { return false; }
void OSAL_FindClose(void*) {}
const u8* OSAL_GetUUID() { return nullptr; }
char* OSAL_GetUserName() { return nullptr; }
OSAL_IPADDRESSES* OSAL_GetIPAddresses() { return nullptr; }
void OSAL_IPAddressesRelease(OSAL_IPADDRESSES* a) { delete a; }
bool OSAL_SendEMAIL(const char*, const char*, const char*, const char*, unsigned) { return false; }
