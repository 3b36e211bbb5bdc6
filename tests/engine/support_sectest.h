// Engine-facing helpers of the rewrite tests (sort, password, merge, fault tests): opening a
// database file with the engine, protected fixtures built with the independent cipher, and
// checks of what a folder holds.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "osal.h"
#include "refmodel.h"

namespace sectest {

using qbref::Bytes;
using qbref::Db;
using qbref::Rec;

inline const char* tempFolder()
{
    return OSAL_GetPrivateTempDir();
}

// An engine that has read the file (and logged in when a password is given); null on failure.
inline std::unique_ptr<CEngine> openEngine(const std::string& path, const char* password = nullptr)
{
    std::unique_ptr<CEngine> e(new CEngine(tempFolder(), false));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    bool ok = false;
    try {
        ok = e->Read(f, path.c_str(), 0);
    } catch (int) {
        ok = false;
    }
    std::fclose(f);
    if (!ok) return nullptr;
    if (password && !e->Login(password)) return nullptr;
    return e;
}

// The protected form of a plain database: the data key wrapped under password, every
// record's data encrypted with the record key.
inline Db protect(const Db& plain, const std::string& password, const Bytes& dataKey)
{
    Db d = plain;
    qbref::wrapKey(d.header, dataKey, password);
    qbref::Keys k = qbref::keysOf(dataKey);
    for (Rec& r : d.recs) r.data = qbref::aesEncrypt(k.recordKey, r.data);
    return d;
}

// The plain form of a protected file (records decrypted); false when anything fails.
inline bool unprotect(const Bytes& file, const std::string& password, Db& out)
{
    if (!qbref::parseDb(file, out)) return false;
    qbref::Keys k;
    if (!qbref::unwrapKey(out.header, password, k)) return false;
    for (Rec& r : out.recs) {
        Bytes plain;
        if (!qbref::aesDecrypt(k.recordKey, r.data, plain)) return false;
        r.data = plain;
    }
    return true;
}

inline Bytes testDataKey(u8 seed)
{
    Bytes k(32);
    for (int i = 0; i < 32; ++i) k[i] = u8(seed * 31 + i * 7 + 1);
    return k;
}

// A database of n records with texts made from their number; every third invalidated when
// asked; ids and times distinct.
inline Db simpleDb(u32 n, u32 invalidEvery = 0, u32 fields = 2)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < fields; ++i) names.push_back("Field " + std::to_string(i));
    Db db;
    db.header = qbref::makeHeader(n, 0x5A5A0001);
    db.dsc = qbref::makeDescriptors(names);
    for (u32 i = 0; i < n; ++i) {
        Rec r;
        r.flag = (invalidEvery && i % invalidEvery == invalidEvery - 1) ? 1 : 0;
        std::vector<std::string> t;
        for (u32 f = 0; f < fields; ++f) t.push_back("r" + std::to_string((i * 7919u + f * 13u) % 1000) + "-" + std::to_string(f));
        r.fieldCount = u8(fields);
        r.data = qbref::makeFields(t);
        r.id.fill(0);
        r.id[0] = u8(i >> 8);
        r.id[1] = u8(i);
        r.id[15] = 0xA5;
        r.time = 1700000000 + s64(i) * 3;
        db.recs.push_back(r);
    }
    return db;
}

// Names in a folder other than the ones given.
inline std::vector<std::string> extraFiles(const std::string& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> extra;
    for (const std::string& n : qbref::listFolder(folder))
        if (std::find(expected.begin(), expected.end(), n) == expected.end()) extra.push_back(n);
    return extra;
}

inline std::vector<std::string> texts(const Rec& r)
{
    return qbref::fieldTexts(r);
}

}  // namespace sectest
