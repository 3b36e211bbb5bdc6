// Small helpers shared by the engine tests of the core engine (open, edit, list, create) and
// of the CSV reader (its notes).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "box_recorder.h"
#include "csv.h"
#include "engine.h"
#include "refformat.h"
#include "test_env.h"

namespace engtest {

inline std::string fixture(const std::string& name) { return std::string(QB_TEST_DATA) + "/engine/" + name; }

// Opens path as the main window does (read the header with the previous version accepted).
// Null when Read returned false or raised.
inline std::unique_ptr<CEngine> open(const std::string& path, u32 older = ENG_VERSION_PREVIOUS)
{
    std::unique_ptr<CEngine> e(new CEngine(qbtest::privateRoot().c_str(), false));
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    bool ok = false;
    try {
        ok = e->Read(f, path.c_str(), older);
    } catch (int) {
        ok = false;
    }
    fclose(f);
    return ok ? std::move(e) : nullptr;
}

// A new database with the five default fields written by the engine.
inline std::unique_ptr<CEngine> create(const std::string& path)
{
    std::unique_ptr<CEngine> e(new CEngine(qbtest::privateRoot().c_str(), true));
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    e->Write(f, path.c_str());
    fclose(f);
    return e;
}

// A hand-made file: the header (current version, count), String fields named by names, and
// the given records; hash correct.
inline std::string makeFile(const std::vector<std::string>& names, const std::vector<std::string>& records,
                            uint32_t count = 0xFFFFFFFFu)
{
    std::vector<std::string> d;
    for (const auto& n : names) d.push_back(qbref::descriptor(5, 0, 0, n));
    std::string file = qbref::header(ENG_VERSION, count == 0xFFFFFFFFu ? static_cast<uint32_t>(records.size()) : count);
    file += qbref::table(d);
    for (const auto& r : records) file += r;
    return qbref::withHash(file);
}

inline CRecord* makeRecord(const ENGINE_SECURITY* s, const std::vector<std::string>& texts)
{
    CRecord* r = new CRecord(s);
    for (const auto& t : texts) r->AddStringField(t.c_str(), static_cast<u8>(t.size() + 1));
    return r;
}

inline std::vector<std::string> texts(CRecord* r)
{
    std::vector<std::string> out;
    for (RECORD_FIELD* f = r->GetFirstField(); f; f = r->GetNextField()) out.emplace_back(f->text);
    return out;
}

inline std::string idString(const u8* id) { return std::string(reinterpret_cast<const char*>(id), 16); }
inline std::string idString(const std::array<uint8_t, 16>& id)
{
    return std::string(reinterpret_cast<const char*>(id.data()), 16);
}

// Runs an engine call that must fail with a raised int.
template <class F>
bool raises(F&& f)
{
    try {
        f();
    } catch (int) {
        return true;
    }
    return false;
}

// What the CSV reader tells beside its failures (note, line), by the handler the window layers
// install: recorded while it lives, the handler taken away again at the end of its scope.  One
// at a time.
class CsvNotes {
public:
    typedef std::vector<std::pair<u32, u32>> Told;
    CsvNotes()
    {
        list().clear();
        CSV_SetNoteHandler(&record);
    }
    ~CsvNotes() { CSV_SetNoteHandler(nullptr); }
    CsvNotes(const CsvNotes&) = delete;
    CsvNotes& operator=(const CsvNotes&) = delete;

    // The notes so far, in order, and a fresh start.
    const Told& told() const { return list(); }
    void clear() { list().clear(); }

private:
    static Told& list()
    {
        static Told s_list;
        return s_list;
    }
    static void record(u32 note, u32 line) { list().push_back({note, line}); }
};

}  // namespace engtest
