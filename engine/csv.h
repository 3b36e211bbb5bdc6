// CSV reader and writer, and the per-column settings of a CSV import.
//
// CCSVio reads a CSV file logical line by logical line (a quoted field may run over several
// physical lines), converts it from the file's character set to UTF-8 and splits it into
// columns; or it builds lines of quoted fields and writes them in the file's character set.
// CCSVPtrArray holds one settings entry per CSV column (header text, new name, sample,
// pass kind, assigned field type, source column) and lets the reader rearrange a line by
// them.
//
// The file is read and written in large blocks through buffers of the reader's own; the
// line buffers grow with the line, so nothing is ever written beyond them.  A raw logical
// line of 65025 bytes or more is refused (message 675).
#pragma once
#include <cstdio>
#include <vector>

#include "glb_containers.h"
#include "qbtypes.h"

// How line breaks inside fields are carried in a CSV file: low byte 0 none (import only),
// 1 a space, 2 a TAB, 3 the character whose code is in the high byte (code * 256 + 3).
typedef u16 CSV_LINEBREAK;
// Rule for an imported value of 255 bytes or more: 0 cut it to 254 bytes, 1 skip the
// record, 2 cancel the import.
typedef u32 IMP255;
enum : u32 { IMP255_TRUNCATE = 0, IMP255_SKIP = 1, IMP255_CANCEL = 2 };

enum : u32 {
    CSV_MAXLINE = 65025,        // a raw logical line must stay below this many bytes
    CSV_MAXFIELDTEXT = 254,     // bytes of a field's text (the NUL makes 255)
    CSV_ENCODING_ASCII = 14,
    CSV_ENCODING_LATIN1 = 15,
    CSV_ENCODING_UTF8 = 16,
};

// What the reader tells the user beside its failures (which it shows itself): a quoted value
// whose closing quote never comes.  The window layers install the function that says so, in
// the user's language; without one nothing is said.  line counts the file's lines from 1.
enum : u32 {
    CSV_NOTE_OPEN_QUOTE = 1,      // the quote opened in line runs to the end of the file
    CSV_NOTE_QUOTE_TOO_LONG = 2,  // the quote opened in line runs past the line limit (675 shown)
};
typedef void (*CSV_NOTEHANDLER)(u32 note, u32 line);
void CSV_SetNoteHandler(CSV_NOTEHANDLER handler);

// Whether the file at path is UTF-8 throughout (a byte-order mark allowed): 1 yes; 0 no, with
// the line (from 1) of the first byte that is no UTF-8 in *line; -1 it cannot be read.  Shows
// nothing.
int CSV_CheckUTF8(const char* path, u32* line);

// The name of a field type (the engine's table), handed in by the callers of the settings.
typedef const char* (*CSV_TYPENAME)(u8 type);

// One column's settings.  The texts are new[] strings owned by the array.
struct CSV_COLUMN {
    char* header;   // the column's text in the header line
    char* newName;  // the field name chosen by the user; null keeps the header text
    char* sample;   // the column's value in the first data line, for display
    u8 skip;        // pass kinds: import = mark 1 skip 0; mandatory = mark 1 skip 1;
    u8 mark;        //             skip = mark 0 skip 1
    u8 type;        // assigned FIELD_TYPE, 5 (String) by default
    u32 source;     // the column's position in the file
};

// The column settings of a CSV import, one CSV_COLUMN* per column.  The entries may be
// reordered with the array operations (RemoveAt / InsertBefore); the source column keeps
// each entry tied to its column in the file.
class CCSVPtrArray : public GLB_CDynArray {
public:
    CCSVPtrArray();
    virtual ~CCSVPtrArray();  // deletes the entries still held
    CCSVPtrArray(const CCSVPtrArray&) = delete;
    CCSVPtrArray& operator=(const CCSVPtrArray&) = delete;

    // The index of the entry holding this very pointer; otherwise a new entry (mark 1,
    // skip 0, type 5, source column = its index) is appended.  The array takes the text.
    int Add(char* headerText);
    const char* GetItem(int i) const;
    bool GetSkip(int i) const;
    bool SetSkip(int i, bool skip);
    bool GetMark(int i) const;
    bool SetMark(int i, bool mark);
    u8 GetAssignedFieldType(int i) const;  // 255 for no such entry
    void SetAssignedFieldType(int i, u8 type);
    // The name typeName gives the entry's assigned type; null for no such entry.
    const char* GetAssignedFieldName(int i, CSV_TYPENAME typeName) const;
    char* GetNew(int i) const;
    // Stores the pointer and returns the previous one for the caller to free; null (and the
    // name not taken) for no such entry.
    char* SetNew(char* name, int i);
    char* GetContent(int i) const;
    char* SetContent(char* text, int i);
    u32 GetOrgIndex(int i) const;  // all ones for no such entry
    // From the last entry to the first, deletes each entry with its texts, except marked
    // entries when keepMarked is set; the marked count becomes the number kept.
    void RemoveAll(bool keepMarked);

    CSV_COLUMN* GetEntry(int i) const { return static_cast<CSV_COLUMN*>(ElementAt(i)); }
    // All entries at once (GetCount() of them), for walks once per line.
    CSV_COLUMN* const* GetEntries() const { return reinterpret_cast<CSV_COLUMN* const*>(m_pData); }
    // Number of entries whose mark is set now.
    u32 GetMarkedCount() const;

private:
    u32 m_nMarked;
};

class CCSVio {
public:
    // Opens the file with the stdio mode ("rt" reads, "wt" writes); the encoding is an index
    // of ENC_EncoderNames.  When the file cannot be opened: message 671 with the path, then
    // the integer 0 is raised.
    CCSVio(const char* path, const char* mode, char separator, u32 encoding);
    virtual ~CCSVio();
    CCSVio(const CCSVio&) = delete;
    CCSVio& operator=(const CCSVio&) = delete;

    // Closes the file (pending output is written first); the columns stay usable.
    void Close();

    // Reads the next logical line and splits it into columns.  Empty lines are skipped; a
    // carriage return before a line feed belongs to the line end; a quoted field may run over
    // several lines (joined by line feeds); a double quote inside unquoted text, and text
    // behind a closing quote, are kept as text (ab"c is ab"c, "x"y is xy, ""q is "q); a
    // byte-order mark at the start of a UTF-8 file is no text; a NUL byte ends its column's
    // text.  A quoted field whose closing quote never comes runs to the end of the file: its
    // text up to there (without the file's last line end) is the line's last field, and the
    // reader tells (CSV_NOTE_OPEN_QUOTE, GetOpenQuoteLine).  false at the end of the file and
    // after a failure (shown: 672 read, 674 conversion, 675 over-long line; GetError tells
    // which).
    bool ReadLine();
    // The next column text of the current line (owned by the reader), null after the last.
    char* GetNextColumn();
    // Appends empty columns until the line has at least n; returns the column count.
    u32 AdjustFieldCount(u32 n);
    // Reorders and filters the columns by the settings: the line must have exactly as many
    // columns as there are entries; the columns of marked entries stay, in entry order.  An
    // empty column of a mandatory entry sets *mandatoryFilled to false.
    bool ReArrangeColumns(CCSVPtrArray* settings, bool* mandatoryFilled);

    // Empties the line being built.
    void ResetLine();
    // Appends a quoted field (every double quote doubled) and the separator.
    void AddColumn(const char* text);
    // The same for the first len bytes of text.
    void AddColumn(const char* text, size_t len);
    // Appends an empty quoted field.
    void AddColumn();
    // Ends the line with a line feed, converts and writes it (674 conversion, 673 write).
    bool WriteLine();
    // Writes what is pending in the output buffer; false after 673.
    bool Flush();

    u32 GetColumnCount() const { return static_cast<u32>(m_oColumns.size()); }
    // Column i of the current line, null when there is none.
    char* GetColumn(u32 i) const { return i < m_oColumns.size() ? m_oColumns[i] : nullptr; }
    // Bytes of column i's text (without its NUL), 0 when there is none.
    u32 GetColumnLength(u32 i) const { return i < m_oLengths.size() ? m_oLengths[i] : 0; }
    u32 GetLineCount() const { return m_nLineCount; }
    // The line of the file (from 1) whose quote ran to the end of the file, 0 when none did.
    u32 GetOpenQuoteLine() const { return m_nOpenQuoteLine; }
    // Message id of the failure that stopped the reader or writer, 0 when none.
    u32 GetError() const { return m_nError; }
    // Bytes of the file consumed so far (reading) or handed to the file (writing).
    u64 GetPosition() const { return m_nFilePos; }
    // Size of the file when it was opened for reading.
    u64 GetFileSize() const { return m_nFileSize; }

private:
    bool Fail(u32 id);
    bool FillBlock();
    // Reads one physical line into the line buffer at offset off (converted to UTF-8);
    // false at the end of the file (no message) or after a failure.
    bool ReadPhysical(u64 off);
    bool Convert(const u8* in, u64 n, u64 off);
    void ReserveLine(u64 bytes);
    void ReserveRaw(u64 bytes);
    void ClearColumns();
    // Splits the next field from the parse position; false when there is none.
    bool SplitField(u64* start, u64* length);
    bool Emit(const u8* data, u64 n);

    FILE* m_pFile;
    u32 m_nEncoding;
    u8* m_pLine;   // the current line in UTF-8
    u8* m_pRaw;    // the line in the file's character set
    u64 m_nParse;  // where the next field starts
    u64 m_nWrite;  // end of the line being built
    u8 m_cEmpty;   // the text of filling columns
    std::vector<char*> m_oColumns;  // the column texts of the current line
    std::vector<u32> m_oLengths;    // and their lengths
    u32 m_nLineCount;
    u32 m_nPhysicalLine;   // lines of the file read so far (blank ones and those inside quotes too)
    u32 m_nQuoteLine;      // the line of the quote that opened the field being split
    u32 m_nOpenQuoteLine;  // the line of a quote that ran to the end of the file, 0 none
    u32 m_nCursor;
    char m_cSeparator;

    bool m_bWriting;
    u32 m_nError;
    u64 m_nLineCap;
    u64 m_nRawCap;
    u64 m_nLineLen;      // bytes of converted text in the line buffer
    u64 m_nLogicalRaw;   // raw bytes of the logical line taken so far
    u8* m_pBlock;        // file block (reading) or output block (writing)
    u64 m_nBlockCap;
    u64 m_nBlockPos;
    u64 m_nBlockLen;
    bool m_bEof;
    bool m_bNulInLine;   // the logical line holds a NUL byte of its own
    u64 m_nFilePos;
    u64 m_nFileSize;
    std::vector<u64> m_oOffsets;    // column starts while a line is split
    std::vector<char*> m_oScratch;  // rearranged columns
    std::vector<u32> m_oScratchLengths;
};
