// The whole-file operations as the fault tests run them: one small fixture per operation
// (sort, setting and removing the password, merge, conversion of the previous version, CSV
// import over an existing database, CSV export), the run, and whether a file is the complete
// result.  Shared by the tests that disturb the operations (file-size limits, deaths, file
// call faults, cancels).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "csv.h"
#include "engine.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "test_env.h"

namespace rewrites {

using namespace qbref;
using namespace sectest;

inline const char* password() { return "fault password"; }

enum class Op { Sort, Encrypt, Decrypt, Merge, Convert, Import, Export };

inline const char* name(Op op)
{
    switch (op) {
    case Op::Sort: return "sort";
    case Op::Encrypt: return "encrypt";
    case Op::Decrypt: return "decrypt";
    case Op::Merge: return "merge";
    case Op::Convert: return "convert";
    case Op::Import: return "import";
    case Op::Export: return "export";
    }
    return "?";
}

// Previous-version file: 14-byte record headers (flag, count, length, i32 id, u32 time).
inline Bytes previousVersionFile(u32 records, u32 textLength = 100, u32 filler = 0)
{
    Bytes f = makeHeader(records, 7, 0x01030000);
    Bytes dsc = makeDescriptors({"A", "B"});
    f.insert(f.end(), dsc.begin(), dsc.end());
    for (u32 i = 0; i < records; ++i) {
        std::vector<std::string> fields = {std::string(textLength + i % 50, char('a' + i % 26)), std::to_string(i)};
        for (u32 k = 0; k < filler; ++k) fields.push_back(std::string(250, char('A' + (i + k) % 26)));
        Bytes data = makeFields(fields);
        size_t at = f.size();
        f.resize(at + 14);
        f[at] = u8(i % 5 == 0);
        f[at + 1] = u8(fields.size());
        putU32(f, at + 2, u32(data.size()));
        putU32(f, at + 6, 1000 + i);
        putU32(f, at + 10, 1600000000u + i);
        f.insert(f.end(), data.begin(), data.end());
    }
    return f;
}

// The same file converted, written from the description of the two formats (hash refreshed):
// the header and descriptor table as they were but the version, each record with the 16-byte id
// and 64-bit time of the current version.
inline Bytes convertedByHand(const Bytes& old)
{
    const qbref::File f = qbref::parse(std::string(old.begin(), old.end()), true);
    std::string out(old.begin(), old.begin() + static_cast<long>(f.recordStart));
    qbref::put32(out, 4, 0x01040000);
    for (const qbref::Record& r : f.records) out += qbref::record(r.flag, r.fieldCount, r.data, r.id, r.time);
    out = qbref::withHash(out);
    return Bytes(out.begin(), out.end());
}

struct Fixture {
    qbtest::TempDir pc;
    qbtest::TempDir dev;  // the device folder, and the CSV files
    std::string db = pc.file("Base.qbd");
    std::string device = dev.file("BASE.QBD");
    std::string csv = dev.file("base.csv");
    Bytes oldDb, oldDevice;
    Db plain;  // records of the new file, where it is not known byte for byte
    std::vector<std::string> csvHeader;             // an import's columns
    std::vector<std::vector<std::string>> csvRows;  // and its records
};

// records: the size of the database; textLength: the length of its long field; filler:
// fields of 250 bytes behind the two of every record (large records, few of them: the
// reference models walk lists).
inline void prepare(Op op, Fixture& f, u32 records = 150, u32 textLength = 120, u32 filler = 0)
{
    Db db = simpleDb(records, 4);
    for (Rec& r : db.recs) {
        std::vector<std::string> fields = {std::string(textLength, 'q') + texts(r)[0], texts(r)[1]};
        for (u32 k = 0; k < filler; ++k) fields.push_back(std::string(250, char('A' + (k + r.id[1]) % 26)));
        r.data = makeFields(fields);
        r.fieldCount = u8(fields.size());
    }
    f.plain = db;
    switch (op) {
    case Op::Sort:
    case Op::Encrypt:
    case Op::Export:
        f.oldDb = buildDb(db);
        break;
    case Op::Decrypt:
        f.oldDb = buildDb(protect(db, password(), testDataKey(4)));
        break;
    case Op::Merge: {
        f.oldDb = buildDb(db);
        Db device = simpleDb(records * 4 / 5, 5);
        for (Rec& r : device.recs) {
            r.time += 1;  // newer copies of the same ids
            std::vector<std::string> fields = {std::string(textLength * 3 / 4, 'd') + texts(r)[0], "dev"};
            for (u32 k = 0; k < filler; ++k) fields.push_back(std::string(250, char('a' + (k + r.id[1]) % 26)));
            r.data = makeFields(fields);
            r.fieldCount = u8(fields.size());
        }
        f.oldDevice = buildDb(device);
        writeBytes(f.device, f.oldDevice);
        break;
    }
    case Op::Convert:
        f.oldDb = previousVersionFile(records, textLength * 5 / 6, filler);
        break;
    case Op::Import: {
        f.oldDb = buildDb(db);  // the import replaces it
        f.csvHeader = {"Name", "Number"};
        for (u32 k = 0; k < filler; ++k) f.csvHeader.push_back("F" + std::to_string(k));
        std::string text;
        for (size_t k = 0; k < f.csvHeader.size(); ++k) text += (k ? "," : "") + f.csvHeader[k];
        text += "\n";
        for (u32 i = 0; i < records; ++i) {
            std::vector<std::string> row = {std::string(textLength, 'c') + std::to_string(i), std::to_string(i * 7)};
            for (u32 k = 0; k < filler; ++k) row.push_back(std::string(250, char('a' + (i + k) % 26)));
            for (size_t k = 0; k < row.size(); ++k) text += (k ? ",\"" : "\"") + row[k] + "\"";
            text += "\n";
            f.csvRows.push_back(row);
        }
        qbtest::writeFile(f.csv, text);
        break;
    }
    }
    writeBytes(f.db, f.oldDb);
}

// The engine the operation works on, opened (and logged in) before it runs: null for the
// operations that make their own.
inline std::unique_ptr<CEngine> engineFor(Op op, const Fixture& f)
{
    switch (op) {
    case Op::Sort:
    case Op::Encrypt:
        return openEngine(f.db);
    case Op::Decrypt:
        return openEngine(f.db, password());
    default:
        return nullptr;
    }
}

// Runs the operation; the engine comes from engineFor (opened before the operation is to be
// disturbed).  A raised id is swallowed (its boxes are in the recorder).
inline void run(Op op, Fixture& f, CEngine* e, ENGINE_PHASECALLBACK phase = nullptr,
                ENGINE_PROGRESSCALLBACK percent = nullptr, const void* context = nullptr)
{
    try {
        switch (op) {
        case Op::Sort:
            if (e) e->Sort(0, true, 1, false, true, phase, context);
            break;
        case Op::Encrypt:
            if (e) e->EncryptBase(percent, context, password());
            break;
        case Op::Decrypt:
            if (e) e->DecryptBase(percent, context, password());
            break;
        case Op::Merge: {
            CEngine merge(tempFolder(), false);
            OSAL_FILETIME t;
            OSAL_UnixTimeToFileTime(1700000000, &t);
            merge.SyncFiles(phase, context, f.device.c_str(), f.db.c_str(), false, false, &t, nullptr);
            break;
        }
        case Op::Convert:
            ExecutePatchV13toV14(f.db.c_str());
            break;
        case Op::Import: {
            CEngine import(tempFolder(), true);
            CCSVPtrArray settings;
            for (const std::string& h : f.csvHeader) {
                char* t = new char[h.size() + 1];
                std::strcpy(t, h.c_str());
                settings.Add(t);
            }
            import.ImportDataBase(f.csv.c_str(), f.db.c_str(), ',', percent, context, &settings, 0, IMP255_TRUNCATE,
                                  CSV_ENCODING_UTF8);
            break;
        }
        case Op::Export: {
            CEngine exporter(tempFolder(), false);
            exporter.ExportDataBase(f.csv.c_str(), f.db.c_str(), ',', percent, context, 0, CSV_ENCODING_UTF8);
            break;
        }
        }
    } catch (int) {
    }
}

// Whether the bytes are the complete result of the operation (expected: those of an
// undisturbed run, where the result is the same every time).
inline bool isNew(Op op, const Fixture& f, const Bytes& now, const Bytes& expected)
{
    switch (op) {
    case Op::Encrypt: {
        Db dec;
        if (!unprotect(now, password(), dec)) return false;
        std::vector<Rec> valid;
        for (const Rec& r : f.plain.recs)
            if (!r.flag) valid.push_back(r);
        if (dec.recs.size() != valid.size() || getU32(now, 8) != valid.size() || fileHash(now) != getU64(now, 68))
            return false;
        for (size_t i = 0; i < valid.size(); ++i)
            if (dec.recs[i].data != valid[i].data || dec.recs[i].id != valid[i].id) return false;
        return true;
    }
    case Op::Import: {
        Db db;
        if (!parseDb(now, db) || db.recs.size() != f.csvRows.size() || getU32(now, 8) != f.csvRows.size() ||
            fileHash(now) != getU64(now, 68))
            return false;
        for (size_t i = 0; i < db.recs.size(); ++i)
            if (texts(db.recs[i]) != f.csvRows[i]) return false;
        return true;
    }
    case Op::Export:
        return now == f.oldDb;  // the export never writes the database
    default:
        return now == expected;
    }
}

// The files a finished or failed operation may leave: the database (and the CSV file).
inline std::vector<std::string> leftOver(const Fixture& f)
{
    std::vector<std::string> extra = extraFiles(f.pc.path(), {"Base.qbd"});
    for (const std::string& n : extraFiles(f.dev.path(), {"BASE.QBD", "base.csv"})) extra.push_back("device: " + n);
    for (const std::string& n : extraFiles(tempFolder(), {})) extra.push_back("temporary folder: " + n);
    return extra;
}

inline void removeLeftOvers(const Fixture& f)
{
    for (const std::string& n : extraFiles(f.pc.path(), {"Base.qbd"})) std::remove(f.pc.file(n).c_str());
    for (const std::string& n : extraFiles(tempFolder(), {})) std::remove((std::string(tempFolder()) + "/" + n).c_str());
}

}  // namespace rewrites
