// Deterministic contact data: every record is made from the seed and its own index alone,
// so the database, its device copy and the CSV file hold the same contacts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench.h"
#include "dbformat.h"
#include "glb.h"

namespace bench {

// The position is the contract: MakeContact fills f[0] to f[7] in this order, and KEY_FIRST and
// KEY_LAST index it. Moving a name means changing all of these together.
const char* const kFieldNames[FIELDS] = {"First name", "Last name", "Company", "Phone",
                                         "E-mail",     "Address",   "Birthday", "Note"};
// Entry i is the type of kFieldNames[i]; WriteDatabase puts the two side by side into one
// descriptor.
const u8 kFieldTypes[FIELDS] = {5, 5, 5, 3, 9, 5, 2, 5};
// A name that no generated record holds, starting with the most frequent letter of the data
// (the search finds candidates by the first byte: a rare first byte would make it look faster).
const char kMissPattern[] = "ernestine";

namespace {

// SplitMix64: small, fast and the same on every machine.
struct Rng {
    // The whole state is this one number. It grows by an odd constant and wraps at 64 bits, so it
    // repeats only after 2^64 draws; the mixing in next works on a copy.
    u64 s;
    explicit Rng(u64 seed) : s(seed) {}
    u64 next()
    {
        u64 z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so n must not be 0. The remainder favours low values slightly, which does
    // not matter for an n this small against 64 bits.
    u32 below(u32 n) { return static_cast<u32>(next() % n); }
};

// Gives each use of a record its own sequence: stream 0 for the contact, 1 for the device's
// changes and 2 for the id. Because the streams are separate, a draw added to one leaves the
// others as they were.
Rng RecordRng(u64 seed, u32 index, u32 stream)
{
    // Multiplying by an odd constant keeps different indexes apart modulo 2^64 and spreads
    // neighbours over all the bits. The stream number lands in the top byte. The first draw is
    // thrown away.
    Rng r(seed ^ (static_cast<u64>(index) * 0xD6E8FEB86659FD93ULL) ^ (static_cast<u64>(stream) << 56));
    r.next();
    return r;
}

// A name and its form in an e-mail address.
struct Name {
    // UTF-8 as it is shown; the mail form beside it is plain lower-case ASCII, so "Müller" goes
    // into an address as "mueller".
    const char* text;
    const char* mail;
};

// Entries are picked by a draw modulo the table's size, so adding, removing or moving one changes
// the data made from the same seed, and measurements on it no longer compare with earlier ones.
// The same goes for the other tables below.
const Name kFirst[] = {
    {"Anna", "anna"},       {"Ben", "ben"},           {"Clara", "clara"},     {"David", "david"},
    {"Emma", "emma"},       {"Felix", "felix"},       {"Greta", "greta"},     {"Hannah", "hannah"},
    {"Isabel", "isabel"},   {"Jonas", "jonas"},       {"Karl", "karl"},       {"Lena", "lena"},
    {"Marie", "marie"},     {"Noah", "noah"},         {"Olivia", "olivia"},   {"Paul", "paul"},
    {"Rosa", "rosa"},       {"Simon", "simon"},       {"Tobias", "tobias"},   {"Ulrike", "ulrike"},
    {"Victor", "victor"},   {"William", "william"},   {"Yusuf", "yusuf"},     {"Zoe", "zoe"},
    {"Michael", "michael"}, {"Sarah", "sarah"},       {"Thomas", "thomas"},   {"Laura", "laura"},
    {"Peter", "peter"},     {"Julia", "julia"},       {"Andreas", "andreas"}, {"Katharina", "katharina"},
    {"José", "jose"},       {"Jürgen", "juergen"},    {"Søren", "soeren"},    {"Zoë", "zoe"},
    {"François", "francois"}, {"Łukasz", "lukasz"},   {"Björn", "bjoern"},    {"Inés", "ines"},
    {"Mónica", "monica"},   {"Chloé", "chloe"},
};
const Name kLast[] = {
    {"Meyer", "meyer"},       {"Schmidt", "schmidt"},   {"Fischer", "fischer"},   {"Weber", "weber"},
    {"Wagner", "wagner"},     {"Becker", "becker"},     {"Hoffmann", "hoffmann"}, {"Koch", "koch"},
    {"Richter", "richter"},   {"Klein", "klein"},       {"Wolf", "wolf"},         {"Neumann", "neumann"},
    {"Schwarz", "schwarz"},   {"Braun", "braun"},       {"Hofmann", "hofmann"},   {"Hartmann", "hartmann"},
    {"Smith", "smith"},       {"Johnson", "johnson"},   {"Williams", "williams"}, {"Brown", "brown"},
    {"Taylor", "taylor"},     {"Anderson", "anderson"}, {"Martin", "martin"},     {"Thompson", "thompson"},
    {"Garcia", "garcia"},     {"Rossi", "rossi"},       {"Bianchi", "bianchi"},   {"Dubois", "dubois"},
    {"Lefebvre", "lefebvre"}, {"Janssen", "janssen"},   {"Nowak", "nowak"},       {"Kowalski", "kowalski"},
    {"Müller", "mueller"},    {"Schäfer", "schaefer"},  {"Groß", "gross"},        {"Nuñez", "nunez"},
    {"Dvořák", "dvorak"},     {"Øvergaard", "overgaard"}, {"Lindström", "lindstroem"}, {"Çelik", "celik"},
    {"Jäger", "jaeger"},      {"Köhler", "koehler"},
};
// Most surnames of a real address book are rare: syllables make a few thousand of them.
const Name kLastHead[] = {
    {"Al", "al"},     {"Ber", "ber"},   {"Bran", "bran"}, {"Dor", "dor"},     {"Eck", "eck"},
    {"Fal", "fal"},   {"Gar", "gar"},   {"Hal", "hal"},   {"Hol", "hol"},     {"Kess", "kess"},
    {"Lan", "lan"},   {"Mar", "mar"},   {"Nor", "nor"},   {"Ost", "ost"},     {"Pem", "pem"},
    {"Ros", "ros"},   {"Sal", "sal"},   {"Stein", "stein"}, {"Tal", "tal"},   {"Wal", "wal"},
    {"Win", "win"},   {"Zim", "zim"},   {"Öl", "oel"},    {"Brü", "brue"},
};
// The empty first entry allows names of two parts: "Al", "" and "berg" give "Alberg". 24 heads, 10
// middles and 16 tails make 3840 combinations.
const Name kLastMiddle[] = {{"", ""},       {"den", "den"}, {"ker", "ker"}, {"ling", "ling"}, {"ter", "ter"},
                            {"en", "en"},   {"mer", "mer"}, {"ham", "ham"}, {"ro", "ro"},     {"sel", "sel"}};
const Name kLastTail[] = {{"berg", "berg"}, {"mann", "mann"}, {"son", "son"},   {"ford", "ford"},
                          {"ley", "ley"},   {"er", "er"},     {"ton", "ton"},   {"feld", "feld"},
                          {"stedt", "stedt"}, {"ski", "ski"}, {"ez", "ez"},     {"ini", "ini"},
                          {"ová", "ova"},   {"ström", "stroem"}, {"hoff", "hoff"}, {"wick", "wick"}};

// The head also supplies the host name of many e-mail addresses, by way of Slug.
const char* const kCompanyHead[] = {"Northwind", "Bluebird", "Lindenhof", "Silverline", "Greenfield",
                                    "Harbour",   "Sunrise",  "Alpenglow", "Riverside", "Brightwater",
                                    "Oakridge",  "Falcon",   "Meridian",  "Sterling",  "Blackforest",
                                    "Nordlicht", "Eastgate", "Westmark",  "Kingsley",  "Bergmann"};
const char* const kCompanyTail[] = {"Consulting", "Trading", "Logistics", "Software", "Design", "Media",
                                    "Engineering", "Holdings", "Partners", "Foods", "Medical", "Energy"};
const char* const kCompanyForm[] = {"GmbH", "AG", "Ltd", "Inc.", "KG", "S.A.", "B.V.", "& Co."};
const char* const kStreet[] = {"Hauptstraße", "Bahnhofstr.", "Gartenweg", "Lindenallee", "Schillerplatz",
                               "Market Street", "High Street", "Church Lane", "Rue de la Paix",
                               "Via Roma", "Kastanienweg", "Mühlenweg", "Am Hang", "Park Avenue"};
const char* const kCity[] = {"Berlin",  "Hamburg",  "München", "Essen",    "Frankfurt", "Stuttgart",
                             "Zürich",  "Wien",     "London",  "Paris",    "Lyon",      "Milano",
                             "Kraków",  "Bonn",     "Madrid",  "Oslo",     "Leipzig",   "Dresden",
                             "Bremen",  "Hannover", "Dortmund", "Basel",   "Aarhus",    "Bern"};
const char* const kPhonePrefix[] = {"+49 30", "+49 40", "+49 89", "+49 221", "+41 44", "+43 1",
                                    "+44 20", "+33 1",  "+39 02", "+48 12",  "+46 40", "+1 212"};
const char* const kMailHost[] = {"example.com", "mail.example.org", "example.net", "post.example.de"};
const char* const kWords[] = {"met",      "at",       "the",     "fair",    "in",       "spring",
                              "prefers",  "calls",    "after",   "lunch",   "project",  "lead",
                              "for",      "new",      "office",  "contract", "renewal", "due",
                              "sent",     "samples",  "invoice", "paid",    "late",     "birthday",
                              "card",     "every",    "year",    "knows",   "our",      "team",
                              "Café",     "regards",  "about",   "street",  "again",    "soon",
                              "review",   "budget",   "meeting", "Tuesday", "Friday",   "before",
                              "travels",  "often",    "speaks",  "French",  "German",   "well"};

// Takes the array by reference so that N is deduced. A pointer does not compile here, where a
// sizeof division would give a wrong count.
template <class T, size_t N>
constexpr u32 Count(T (&)[N])
{
    return static_cast<u32>(N);
}

// Makes one draw for each digit. Leading zeros are kept, as in the postal code "00417", which is
// why the result is text and not a number.
std::string Digits(Rng& r, u32 n)
{
    std::string s;
    for (u32 i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
    return s;
}

// Keeps ASCII letters, in lower case, and digits, and drops everything else, including each byte
// of a non-ASCII character. "Northwind" becomes "northwind".
std::string Slug(const char* text)
{
    std::string s;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') s += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
    }
    return s;
}

std::string Note(Rng& r, u32 minWords, u32 maxWords)
{
    std::string s;
    // Both limits are included: for 3 and 9 the draw is below 7, so the note has 3 to 9 words.
    // maxWords must not be smaller than minWords.
    u32 n = minWords + r.below(maxWords - minWords + 1);
    for (u32 i = 0; i < n; ++i) {
        if (i) s += (r.below(9) == 0) ? ", " : " ";
        s += kWords[r.below(Count(kWords))];
    }
    // One note in six holds double quotes, so the CSV files contain fields in which quotes must be
    // doubled.
    if (r.below(6) == 0) s += ", calls herself \"Bo\"";
    s += '.';
    // The full stop just added guarantees a first byte. Only an ASCII letter is changed, so a
    // UTF-8 lead byte would stay intact.
    s[0] = static_cast<char>((s[0] >= 'a' && s[0] <= 'z') ? s[0] - 'a' + 'A' : s[0]);
    return s;
}

// WriteDatabase hands in h uninitialised, so a field added to the record header must be set here
// too. length counts the field data alone, without this header.
void PutRecordHeader(u8* h, u8 flag, u8 count, u32 length, const u8* id, s64 time)
{
    h[ENG_REC_OFS_FLAG] = flag;
    h[ENG_REC_OFS_COUNT] = count;
    ENG_PutU32(h + ENG_REC_OFS_LENGTH, length);
    std::memcpy(h + ENG_REC_OFS_ID, id, ENG_ID_SIZE);
    ENG_PutU64(h + ENG_REC_OFS_TIME, static_cast<u64>(time));
}

// Buffered writer that hashes the data area as it goes.
struct Out {
    // Opened and closed by the user of the struct. There is no destructor to write the rest, so
    // flush must be called before the file is closed.
    FILE* f = nullptr;
    std::vector<u8> buf;
    u64 written = 0;
    u64 hash = 0;
    bool ok = true;
    void put(const void* p, size_t n)
    {
        const u8* b = static_cast<const u8*>(p);
        buf.insert(buf.end(), b, b + n);
        // The limit of 1 MiB is tested after the append, so the buffer may run over it by one
        // piece; pieces are never split.
        if (buf.size() >= (1u << 20)) flush();
    }
    void flush()
    {
        if (buf.empty()) return;
        if (fwrite(buf.data(), 1, buf.size(), f) != buf.size()) ok = false;
        // Bytes 0..179 (the header) are written first and never hashed.
        size_t skip = written < ENG_DATA_START ? static_cast<size_t>(std::min<u64>(ENG_DATA_START - written, buf.size())) : 0;
        // The hash so far is passed back in, which carries it on from one buffer to the next. If
        // the first flush holds 1000 bytes, 180 are skipped and 820 hashed; once the header is
        // out, skip is 0.
        if (buf.size() > skip) hash = GLB_FNVHash(buf.data() + skip, buf.size() - skip, static_cast<long long>(hash));
        // Counts the bytes handed over even after a failed write, so the total means something
        // only while ok is true.
        written += buf.size();
        buf.clear();
    }
};

}  // namespace

bool IsInvalidated(u32 index)
{
    // Hits 49, 99, 149 and so on, so 100 records hold two of them.
    return index % 50 == 49;
}

bool IsDeviceEdited(u32 index)
{
    // Hits 3, 13, 23 and so on. These indexes end in 3 and the invalidated ones in 9, so no record
    // is both.
    return index % 10 == 3;
}

Contact MakeContact(u64 seed, u32 index, bool deviceEdit)
{
    // Every field draws from this one generator, so a draw added or removed changes the later
    // fields of the record. Other records are not affected, because each starts its own generator.
    Rng r = RecordRng(seed, index, 0);
    Contact c;
    const Name& first = kFirst[r.below(Count(kFirst))];
    std::string firstText = first.text, firstMail = first.mail;
    if (r.below(8) == 0) {  // a double first name
        const Name& second = kFirst[r.below(Count(kFirst))];
        firstText = firstText + "-" + second.text;
        firstMail = firstMail + "-" + second.mail;
    }
    std::string lastText, lastMail;
    // The draws 0, 1 and 2 of ten take a common surname, so about 30 percent of the records share
    // 42 names.
    if (r.below(10) < 3) {  // a common surname
        const Name& last = kLast[r.below(Count(kLast))];
        lastText = last.text;
        lastMail = last.mail;
    } else {
        // The parts are joined twice in step, once as text and once for the address: "Öl", "ker"
        // and "ová" give "Ölkerová" and "oelkerova".
        const Name& h = kLastHead[r.below(Count(kLastHead))];
        const Name& m = kLastMiddle[r.below(Count(kLastMiddle))];
        const Name& t = kLastTail[r.below(Count(kLastTail))];
        lastText = std::string(h.text) + m.text + t.text;
        lastMail = std::string(h.mail) + m.mail + t.mail;
    }
    c.f[0] = firstText;
    c.f[1] = lastText;
    const char* head = kCompanyHead[r.below(Count(kCompanyHead))];
    c.f[2] = std::string(head) + " " + kCompanyTail[r.below(Count(kCompanyTail))] + " " +
             kCompanyForm[r.below(Count(kCompanyForm))];
    c.f[3] = std::string(kPhonePrefix[r.below(Count(kPhonePrefix))]) + " " + Digits(r, 3 + r.below(3)) + " " +
             Digits(r, 3 + r.below(2));
    // Two addresses in three use the company's name, such as "northwind.example.com"; the rest
    // share four fixed hosts.
    std::string host = r.below(3) ? Slug(head) + ".example.com" : kMailHost[r.below(Count(kMailHost))];
    c.f[4] = firstMail + "." + lastMail + (r.below(4) == 0 ? Digits(r, 2) : "") + "@" + host;
    c.f[5] = std::string(kStreet[r.below(Count(kStreet))]) + " " + std::to_string(1 + r.below(180)) + ", " +
             Digits(r, 5) + " " + kCity[r.below(Count(kCity))];
    char date[16];
    // Days end at 28 so that every month, February included, gets a real date. Years run from 1940
    // to 2005, and the ten characters with their zero fit into 16 bytes.
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", 1940 + r.below(66), 1 + r.below(12), 1 + r.below(28));
    c.f[6] = date;
    c.f[7] = Note(r, 3, 9);
    // Runs after the whole base contact is made and draws from stream 1, so name, company, e-mail,
    // address and birthday stay equal to the original and only phone and note differ.
    if (deviceEdit) {
        Rng d = RecordRng(seed, index, 1);
        c.f[3] = std::string(kPhonePrefix[d.below(Count(kPhonePrefix))]) + " " + Digits(d, 4) + " " + Digits(d, 4);
        c.f[7] = "Changed on the device: " + Note(d, 3, 8);
    }
    return c;
}

bool WriteDatabase(const std::string& path, u32 n, u64 seed, bool deviceCopy, GenInfo* info)
{
    Out o;
    o.f = std::fopen(path.c_str(), "wb");
    if (!o.f) return false;
    // Starts as zeros, so the hash field goes out as 0 first. Its value is known only after the
    // last record and is written over it at the end.
    u8 header[ENG_HEADER_SIZE] = {};
    ENG_PutU32(header + ENG_OFS_MAGIC, ENG_MAGIC);
    ENG_PutU32(header + ENG_OFS_VERSION, ENG_VERSION);
    ENG_PutU32(header + ENG_OFS_COUNT, n);
    o.put(header, sizeof header);
    // Descriptor table: count, then type, rank word, width, name length and name.
    u8 count = FIELDS;
    o.put(&count, 1);
    for (u32 i = 0; i < FIELDS; ++i) {
        u8 d[ENG_DSC_HEADER_SIZE];
        d[ENG_DSC_OFS_TYPE] = kFieldTypes[i];
        ENG_PutU32(d + ENG_DSC_OFS_RANK, i + 1);
        ENG_PutU16(d + ENG_DSC_OFS_WIDTH, 0);
        // The length includes the closing zero: "Phone" is stored as 6, and the next put copies
        // these 6 bytes from the literal, zero included.
        d[ENG_DSC_OFS_NAMELEN] = static_cast<u8>(std::strlen(kFieldNames[i]) + 1);
        o.put(d, sizeof d);
        o.put(kFieldNames[i], d[ENG_DSC_OFS_NAMELEN]);
    }
    u32 valid = 0;
    std::vector<u8> data;
    for (u32 i = 0; i < n; ++i) {
        const bool edited = deviceCopy && IsDeviceEdited(i);
        Contact c = MakeContact(seed, i, edited);
        data.clear();
        for (u32 k = 0; k < FIELDS; ++k) {
            const std::string& t = c.f[k];
            // Longer texts are cut so that length and closing zero together stay within
            // ENG_MAX_FIELD_LENGTH, which has to fit the single length byte. The cut counts bytes,
            // not characters. A text of 5 bytes is stored as 6, the text, 0.
            size_t len = std::min<size_t>(t.size(), ENG_MAX_FIELD_LENGTH - 1);
            data.push_back(static_cast<u8>(len + 1));
            data.insert(data.end(), t.begin(), t.begin() + static_cast<long>(len));
            data.push_back(0);
        }
        // Depends on seed and index but not on edited, which is how a record and its device
        // version come to share an id.
        Rng idr = RecordRng(seed, i, 2);
        u8 id[ENG_ID_SIZE];
        u64 a = idr.next(), b = idr.next();
        std::memcpy(id, &a, 8);
        std::memcpy(id + 8, &b, 8);
        // Only the marked bits change: 0xA7 in byte 6 becomes 0x47, and 0xD5 in byte 8 becomes
        // 0x95.
        id[6] = static_cast<u8>((id[6] & 0x0F) | 0x40);  // a version 4 UUID, as the engine makes them
        id[8] = static_cast<u8>((id[8] & 0x3F) | 0x80);
        // Records lie 60 apart. Record 3 is 180 after the start, and its device version 86580, so
        // the edited copy is the newer one.
        s64 time = 1600000000LL + static_cast<s64>(i) * 60 + (edited ? 86400 : 0);
        const bool invalid = IsInvalidated(i) && !edited;
        if (!invalid) ++valid;
        u8 h[ENG_REC_HEADER_SIZE];
        PutRecordHeader(h, invalid ? ENG_REC_INVALID : ENG_REC_VALID, FIELDS, static_cast<u32>(data.size()), id, time);
        o.put(h, sizeof h);
        o.put(data.data(), data.size());
    }
    // Must come before the hash is read and the file position moved: bytes still in the buffer
    // would be missing from the hash and would then be written in the wrong place.
    o.flush();
    bool ok = o.ok;
    u8 hb[8];
    ENG_PutU64(hb, o.hash);
    // Goes straight to the file and past Out, so these 8 bytes are neither hashed nor counted a
    // second time.
    if (std::fseek(o.f, ENG_OFS_HASH, SEEK_SET) != 0 || std::fwrite(hb, 1, 8, o.f) != 8) ok = false;
    // Closing writes what stdio still holds, so a full disk may show only here. The file is closed
    // after earlier failures too, and info is filled in either case.
    if (std::fclose(o.f) != 0) ok = false;
    if (info) {
        info->bytes = o.written;
        info->records = n;
        info->valid = valid;
    }
    return ok;
}

bool WriteCsv(const std::string& path, u32 n, u64 seed, u64* bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string buf;
    // Quoting every field lets the commas in addresses and notes stand without splitting a field.
    // A quote inside is doubled, so "Bo" in a note is written as ""Bo"". last ends the line
    // instead of the field.
    auto quoted = [&buf](const std::string& t, bool last) {
        buf += '"';
        for (char c : t) {
            if (c == '"') buf += '"';
            buf += c;
        }
        buf += '"';
        buf += last ? '\n' : ',';
    };
    bool ok = true;
    u64 total = 0;
    for (u32 k = 0; k < FIELDS; ++k) quoted(kFieldNames[k], k + 1 == FIELDS);
    for (u32 i = 0; i < n; ++i) {
        // Takes the contact without the device's changes, so the file matches a database written
        // with deviceCopy false.
        Contact c = MakeContact(seed, i, false);
        for (u32 k = 0; k < FIELDS; ++k) quoted(c.f[k], k + 1 == FIELDS);
        if (buf.size() >= (1u << 20)) {
            if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) ok = false;
            total += buf.size();
            buf.clear();
        }
    }
    // Writes the remainder. If the loop has just emptied the buffer, 0 bytes are asked for and 0
    // returned, which counts as success.
    if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) ok = false;
    total += buf.size();
    if (std::fclose(f) != 0) ok = false;
    if (bytes) *bytes = total;
    return ok;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    // Opening for writing empties the target before anything is read, so from and to must be
    // different files.
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::unique_ptr<u8[]> b(new u8[1 << 20]);
    bool ok = true;
    size_t got;
    while ((got = std::fread(b.get(), 1, 1 << 20, in)) > 0)
        if (std::fwrite(b.get(), 1, got, out) != got) ok = false;
    // fread returns 0 both at the end of the file and on an error; only ferror tells a full copy
    // from a broken one.
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

long long FileSize(const std::string& path)
{
    return GLB_GetFileSize(path.c_str());
}

u64 FileHash(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return 0;
    std::unique_ptr<u8[]> b(new u8[1 << 16]);
    // An empty file keeps this start value and gives 0, the same as one that cannot be opened.
    // Unlike the hash in Out, this one covers the header too.
    u64 h = 0;
    size_t got;
    while ((got = std::fread(b.get(), 1, 1 << 16, in)) > 0) h = GLB_FNVHash(b.get(), got, static_cast<long long>(h));
    std::fclose(in);
    return h;
}

}  // namespace bench
