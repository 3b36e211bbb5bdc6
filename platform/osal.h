// Operating-system layer: file times, text conversion, stdio files with fixed failure
// values, moving files across volumes, temporary files, directory search, UUIDs, the user
// name, the network interfaces and the preparation of an e-mail message.
//
// Plain functions without state of their own, callable from any thread.  Failures are
// returned, never shown: null for handles and names, false, -1 for sizes, 0xFFFFFFFF for
// byte counts, 0 for the time of a found entry.  All paths are UTF-8.
//
// The message-box functions of this prefix live in strres.h, the digest and cipher
// functions in crypto.h.
#pragma once
#include <cstdio>
#include <string>

#include "qbtypes.h"

// ---------------------------------------------------------------------------------------
// Time

// A 64-bit count of 100-nanosecond intervals since 1601-01-01 00:00 UTC; only whole seconds
// are ever stored in it.
struct OSAL_FILETIME {
    u32 low;
    u32 high;
};

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr u64 OSAL_FILETIME_UNIX_EPOCH = 116444736000000000ULL;

// Current time in whole Unix seconds; also stored through out when it is not null.
long long OSAL_Time(long long* out);
// Stores the file time of the Unix seconds.
void OSAL_UnixTimeToFileTime(long long seconds, OSAL_FILETIME* out);
// Unix seconds of a file time, cut toward zero (0 for null).
long long OSAL_FileTimeToUnixTime(const OSAL_FILETIME* time);
// Cuts the value (in place) down to an even number of whole Unix seconds.
void OSAL_AdjustFileTime(OSAL_FILETIME* time);
// Local time of the value as "YYYY-MM-DD, hh:mm:ss" in a buffer of the calling thread that
// its next call overwrites.
const char* OSAL_ReadableFileTime(const OSAL_FILETIME* time);

// The 64-bit value of a file time and back (found-entry times are handed out this way).
inline u64 OSAL_FileTimeToU64(const OSAL_FILETIME* time)
{
    return time ? (static_cast<u64>(time->high) << 32) | time->low : 0;
}
inline OSAL_FILETIME OSAL_U64ToFileTime(u64 value)
{
    return OSAL_FILETIME{static_cast<u32>(value), static_cast<u32>(value >> 32)};
}

// ---------------------------------------------------------------------------------------
// Text (UTF-8 is decoded by this layer itself: the result never depends on the locale)

// new[] wchar_t copy of the whole text with its terminating 0; null for a null or empty text
// or for text that is not valid UTF-8.
wchar_t* OSAL_ConvertUTF8toWChar(const char* text);
// false when data[n] is a NUL and the text up to the first NUL is valid UTF-8; true
// otherwise and for null data.  The byte data[n] must be readable.
bool OSAL_IsBinaryData(const unsigned char* data, unsigned n);

// ---------------------------------------------------------------------------------------
// The file I/O of the plain layers
//
// Every open, read, write, flush, fsync, close, link, rename, remove and size of a file that
// the operating-system layer and the engine do goes through this one table of operating-system
// calls, so that a test can replace an entry (fail the n-th fsync, refuse unnamed temporary
// files, report a full disk) and watch what the code above makes of it.  The entries keep
// the calling form and the failure values of the system calls they stand for (-1 and errno,
// a short count and the stream's error flag).  They are read from any thread: a test
// changes them only while no operation runs.
struct OSAL_FILEIO {
    int (*open)(const char* path, int flags, unsigned mode);                     // open(2)
    size_t (*read)(void* buffer, size_t size, size_t count, FILE* file);         // fread
    size_t (*write)(const void* buffer, size_t size, size_t count, FILE* file);  // fwrite
    int (*flush)(FILE* file);                                                    // fflush
    int (*fsync)(int fd);                                                        // fsync(2)
    int (*close)(FILE* file);                                                    // fclose
    // Gives the open file fd (an unnamed temporary file among them) the name path: 0 or -1.
    int (*link)(int fd, const char* path);
    int (*rename)(const char* from, const char* to);  // rename(2)
    int (*remove)(const char* path);                  // unlink(2)
    long long (*size)(int fd);                        // st_size of fstat(2); -1
    long long (*space)(const char* folder);           // bytes free for this user there; -1
};
// The table in use.
extern OSAL_FILEIO OSAL_oFileIO;
// The operating system's own entries (what a test puts back).
const OSAL_FILEIO& OSAL_SystemFileIO();

// fopen through the table's open: the modes of fopen ("r", "r+", "w", "w+", "a", "a+", with
// 'b' and 't' ignored, 'e' close-on-exec, 'x' exclusive creation); null and errno on failure.
FILE* OSAL_FOpen(const char* path, const char* mode);
inline size_t OSAL_FRead(void* buffer, size_t size, size_t count, FILE* file)
{
    return OSAL_oFileIO.read(buffer, size, count, file);
}
inline size_t OSAL_FWrite(const void* buffer, size_t size, size_t count, FILE* file)
{
    return OSAL_oFileIO.write(buffer, size, count, file);
}
inline int OSAL_FFlush(FILE* file) { return OSAL_oFileIO.flush(file); }
inline int OSAL_FClose(FILE* file) { return OSAL_oFileIO.close(file); }
// Flushes the stream and then fsyncs its file: 0 or -1.
int OSAL_FSync(FILE* file);
// The size of an open stream's file (nothing flushed), -1 on failure.
long long OSAL_FSize(FILE* file);
// Bytes free for this user in folder, -1 when it cannot be examined.
inline long long OSAL_FreeSpace(const char* folder) { return OSAL_oFileIO.space(folder); }

// ---------------------------------------------------------------------------------------
// Files

// fopen with "w+" when create (a new, empty file; an existing one is truncated), else "r+"
// when write, else "r".  The FILE* or null.
FILE* OSAL_CreateFile(bool write, bool create, const char* path);
// size * count when all items were transferred, else 0xFFFFFFFF (short transfers too).
u32 OSAL_ReadFile(void* buffer, unsigned size, unsigned count, FILE* file);
u32 OSAL_WriteFile(const void* buffer, unsigned size, unsigned count, FILE* file);
// fclose; 0 on success.
int OSAL_CloseFile(FILE* file);
// Size of the open file (pending writes are flushed first), -1 on failure.
long long OSAL_GetFileSize(FILE* file);
// Flushes the stream, sets the modification time to the whole seconds of the value and keeps
// the access time; false when the file cannot be examined or changed.
bool OSAL_SetFileDate(FILE* file, const OSAL_FILETIME* time);

// A new[] name: folder, a '/' (only when the folder does not end with one), prefix and seven
// characters.  The file is created exclusively (O_CREAT|O_EXCL, mode 0600) and left empty,
// so the name is the caller's alone; the caller opens it (OSAL_CreateFile with create) and
// removes it when it is not needed.  Null when no file could be created.
char* OSAL_GetTempFileName(const char* folder, const char* prefix);

// A run's private folder: "quillbox-<pid>-XXXXXX" (mkdtemp, mode 0700) inside root; the pid in
// the name tells a folder left behind by a run that was killed outright.  "" when it cannot
// be made.
extern const char OSAL_RUN_TEMPDIR_PREFIX[];  // "quillbox-"
std::string OSAL_MakeRunTempDir(const std::string& root);
// The process id that a name "<prefix><pid>-<random><suffix>" of ours carries (a run's folder, a
// file being written beside its target): random is randomChars ASCII letters or digits, the pid
// has no leading zero and fits 31 bits.  0 for any other name.
long OSAL_OwnerInName(const char* name, const char* prefix, size_t randomChars, const char* suffix);
// Removes a folder and everything below it, never following a link and staying on its volume.
void OSAL_RemoveTree(const std::string& path);

// The application's private temporary folder: a run's folder (above) inside the system's
// temporary folder ($TMPDIR or /tmp) made on the first call and removed with its contents at
// exit.  Start-up calls it once and keeps a copy of the path; later calls give the same
// path (valid until OSAL_RemovePrivateTempDir).  Null when it cannot be made.
const char* OSAL_GetPrivateTempDir();
// Removes the private temporary folder now (also done at exit); the next
// OSAL_GetPrivateTempDir makes a new one.
void OSAL_RemovePrivateTempDir();

// Moves a file: rename(2); when the two paths lie on different volumes, a copy that keeps
// the mode and the modification time (see OSAL_MoveByCopy).  true on success.
bool OSAL_Rename(const char* from, const char* to);
// The copy path of OSAL_Rename: copies from into a new file in the folder of to (same mode,
// modification and access time), fsyncs it, renames it over to and then removes from.  On
// any failure the source stays and no partial target is left behind.
bool OSAL_MoveByCopy(const char* from, const char* to);
// Deletes the file; true on success.
bool OSAL_Remove(const char* path);

// ---------------------------------------------------------------------------------------
// Directory search
//
// The pattern is a path whose last component holds shell wildcards.  It is split into the
// directory part (up to and including the last '/' or '\'), the name pattern and the
// extension pattern (from the last dot of the last component, dot included; empty without
// a dot).  An entry matches when its name and its extension (split the same way) match the
// two patterns without regard to case; a leading dot is not special.  So "*.qbd" finds
// "A.QBD", "*.*" finds every name holding a dot (also "." and ".."), "*" only names
// without a dot.  Entries come in the order of the directory stream.

// The search positioned on its first match, or null when the directory cannot be opened or
// nothing matches (then nothing needs closing).
void* OSAL_FindFirstFile(const char* pattern);
// Next match; false at the end and for null.
bool OSAL_FindNextFile(void* handle);
// new[] copy of the current entry's name (no directory), null for null.
char* OSAL_FoundFileName(void* handle);
// Modification time of the current entry as a 64-bit OSAL_FILETIME value, 0 when unknown.
u64 OSAL_FoundFileTime(void* handle);
// Size of the current entry, -1 when it cannot be examined, 0 for null.
long long OSAL_FoundFileSize(void* handle);
// true when the current entry is a directory.
bool OSAL_FoundFileIsDir(void* handle);
// Closes the search; null is ignored.
void OSAL_FindClose(void* handle);

// ---------------------------------------------------------------------------------------
// System

// The 16 bytes of a new random UUID in RFC 4122 byte order, in a buffer of the calling
// thread that its next call overwrites; null on failure.
const u8* OSAL_GetUUID();
// count random (version 4) ids of 16 bytes each into out, from one request to the kernel;
// false when it gives none (then out holds nothing to use).
bool OSAL_GetUUIDs(u8* out, u32 count);
// Memory for a large working copy (a whole file in memory, the order of its records): from
// the system in large pages where it offers them, so that filling it does not fault page by
// page, and in the usual way below 2 MiB.  Null when there is none.  Given back with
// OSAL_FreeLarge and the same size.
void* OSAL_AllocLarge(size_t n);
void OSAL_FreeLarge(void* p, size_t n);
// Large blocks given back are kept for the next large working copy (the system may take their
// pages whenever it needs them); this returns the kept ones to the system at once.
void OSAL_ReleaseLargeCache();
// new[] copy of the login name of the effective user; null when it cannot be found.
char* OSAL_GetUserName();

enum : unsigned { OSAL_MAXINTERFACES = 16 };

// The machine's network interfaces (made with new by OSAL_GetIPAddresses, released with
// OSAL_IPAddressesRelease).
struct OSAL_IPADDRESSES {
    char* address[OSAL_MAXINTERFACES];            // IPv4 address as dotted text (new[]), or null
    char* interfaceName[OSAL_MAXINTERFACES];      // for example "eth0" (new[])
    const void* rawAddress[OSAL_MAXINTERFACES];   // always null in the structure handed out
    unsigned char* mac[OSAL_MAXINTERFACES];       // hardware address (new[], at least 6 bytes), or null
    unsigned int count;                           // slots 0 to count - 1 are filled
};

// Interfaces in the order of their first entry in the system's list (at most 16); entries
// that carry no address and entries of other kinds (IPv6 among them) are skipped.  Null when
// the list cannot be read.
OSAL_IPADDRESSES* OSAL_GetIPAddresses();
void OSAL_IPAddressesRelease(OSAL_IPADDRESSES* addresses);

// Prepares a new, unsent message in the user's mail application (xdg-email, started with an
// argument list, never through a shell).  The recipient (may be null or empty) must be one
// syntactically valid e-mail address; it is handed over percent-encoded inside a mailto: URI
// so that its text cannot add attachments, headers or further recipients.  Subject and body
// may be null; a null or empty attachment path adds no attachment.  The sender cannot be
// chosen this way: the mail application uses the user's own identity.  client is ignored.
// true when the mail application was started, false when the recipient was refused or
// xdg-email could not be started.
bool OSAL_SendEMAIL(const char* recipient, const char* subject, const char* body,
                    const char* attachmentPath, unsigned client);
