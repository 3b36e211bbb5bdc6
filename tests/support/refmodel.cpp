// Reference models of the sort, the merge and the cipher (see refmodel.h).
#include "refmodel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace qbref {

// ---- cipher --------------------------------------------------------------------------------

Bytes sha256(const Bytes& data)
{
    Bytes out(32);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

Bytes sha256(const std::string& text)
{
    return sha256(Bytes(text.begin(), text.end()));
}

// Runs one whole AES pass in either direction. key16 must hold at least 16 bytes, and the rest is
// ignored. The zero IV makes equal key and input give equal output. On false, out may hold partial
// bytes.
static bool aesRun(bool enc, const Bytes& key16, const Bytes& in, Bytes& out)
{
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    u8 iv[16] = {0};
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key16.data(), iv, enc ? 1 : 0) != 1)
        return false;
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough for both calls: 32 bytes in give 48
    // out.
    out.assign(in.size() + 32, 0);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), int(in.size())) != 1) return false;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return false;
    out.resize(size_t(n1 + n2));
    return true;
}

Bytes aesEncrypt(const Bytes& key16, const Bytes& plain)
{
    Bytes out;
    if (!aesRun(true, key16, plain, out)) throw std::runtime_error("aes");
    return out;
}

bool aesDecrypt(const Bytes& key16, const Bytes& cipher, Bytes& plain)
{
    return aesRun(false, key16, cipher, plain);
}

Keys keysOf(const Bytes& dataKey)
{
    Keys k;
    k.dataKey = dataKey;
    Bytes d = sha256(dataKey);
    k.recordKey.assign(d.begin(), d.begin() + 16);
    return k;
}

bool unwrapKey(const Bytes& header, const std::string& password, Keys& out)
{
    if (header.size() < 180 || header[19] == 0) return false;
    u32 len = header[16];
    // At most 128 bytes fit between offset 20 and the digest at 148.
    if (len == 0 || len > 128) return false;
    Bytes pk = sha256(password);
    pk.resize(16);
    Bytes wrapped(header.begin() + 20, header.begin() + 20 + len);
    Bytes key;
    if (!aesDecrypt(pk, wrapped, key)) return false;
    Bytes digest(header.begin() + 148, header.begin() + 180);
    // About one wrong key in 256 still yields padding that looks valid, so the digest decides, not
    // the decryption alone.
    if (sha256(key) != digest) return false;
    out = keysOf(key);
    return true;
}

void wrapKey(Bytes& header, const Bytes& dataKey, const std::string& password)
{
    Bytes pk = sha256(password);
    pk.resize(16);
    Bytes wrapped = aesEncrypt(pk, dataKey);
    // Clears from the security word to the end, the hash at 68..75 included, so the hash has to be
    // set after the wrap. A 32-byte key wraps to 48 bytes at 20..67, ending just before the hash.
    std::fill(header.begin() + 16, header.begin() + 180, 0);
    putU32(header, 16, 0x02000000u | u32(wrapped.size()));
    std::copy(wrapped.begin(), wrapped.end(), header.begin() + 20);
    Bytes d = sha256(dataKey);
    std::copy(d.begin(), d.end(), header.begin() + 148);
}

// ---- sort model ------------------------------------------------------------------------------

Bytes refKeyField(const Rec& r, u32 index)
{
    // Steps from length byte to length byte. A field that would run past the data ends the walk
    // and counts as missing.
    size_t p = 0;
    for (u32 i = 0; i < r.fieldCount && p < r.data.size(); ++i) {
        u32 len = r.data[p];
        if (p + 1 + len > r.data.size()) break;
        if (i == index) return Bytes(r.data.begin() + p, r.data.begin() + p + 1 + len);
        p += 1 + len;
    }
    // Length 1 and a NUL is the stored form of an empty text, so a missing field and an empty one
    // compare equal.
    return Bytes{1, 0};
}

// Bytes compare as unsigned, so 0xc3 sorts after 'z'. "ab" comes before "abc" because its NUL
// meets the 'c' and is smaller. Both arguments need their length byte and that many bytes behind
// it.
int refCompareFields(const Bytes& a, const Bytes& b)
{
    u32 la = a[0], lb = b[0];
    u32 m = la < lb ? la : lb;
    for (u32 i = 0; i < m; ++i) {
        u8 x = a[1 + i], y = b[1 + i];
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

// Inserts each record by a linear walk from the head, so the walk itself settles where ties go.
// The returned indexes point into recs as given, with purged records simply absent.
std::vector<size_t> refSort(const std::vector<Rec>& recs, u32 key1, bool desc1, u32 key2, bool desc2, bool purge)
{
    // Each record's two key fields, taken once.
    std::vector<Bytes> k1(recs.size()), k2(recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
        k1[i] = refKeyField(recs[i], key1);
        k2[i] = refKeyField(recs[i], key2);
    }
    std::list<size_t> list;
    for (size_t i = 0; i < recs.size(); ++i) {
        if (purge && recs[i].flag != 0) continue;
        const Bytes& n1 = k1[i];
        const Bytes& n2 = k2[i];
        auto it = list.begin();
        bool placed = false;
        for (; it != list.end(); ++it) {
            int c = refCompareFields(n1, k1[*it]);
            if (c < 0) {
                if (!desc1) { list.insert(it, i); placed = true; break; }
                continue;
            }
            if (c > 0) {
                if (desc1) { list.insert(it, i); placed = true; break; }
                continue;
            }
            // Reached only on a tie in the first key. A record that belongs later by the second
            // key walks on, and goes in before the next first-key group or at the end.
            int c2 = refCompareFields(n2, k2[*it]);
            if ((c2 < 0 && !desc2) || (c2 > 0 && desc2)) { list.insert(it, i); placed = true; break; }
            // A full tie goes right after the first equal element, not after the last: three equal
            // records 0, 1, 2 end up as 0, 2, 1.
            if (c2 == 0) { list.insert(std::next(it), i); placed = true; break; }
        }
        if (!placed) list.push_back(i);
    }
    return std::vector<size_t>(list.begin(), list.end());
}

// ---- merge model -------------------------------------------------------------------------------

namespace {
struct Node {
    RefElem e;
    Node* next = nullptr;
};
}  // namespace

// Keeps one chain sorted by id bytes, then by signed time, oldest first, and marks all but the
// newest record of an id invalid. Times 5, 9, 7 under one id give the arrival 5, 9, 7 and the
// chain 5, 7, 9, where only 9 keeps its own flag.
RefMergeResult refMergeSeq(const std::vector<std::pair<Rec, bool>>& seq)
{
    std::vector<std::unique_ptr<Node>> owned;
    std::vector<Node*> arrival;
    Node* head = nullptr;
    auto add = [&](const Rec& r, size_t src, bool fromDesktop) {
        auto node = std::make_unique<Node>();
        Node* e = node.get();
        e->e.id = r.id;
        e->e.time = r.time;
        e->e.offset = r.offset;
        e->e.invalid = r.flag;
        e->e.fromDesktop = fromDesktop;
        e->e.deviceOnly = !fromDesktop;
        e->e.source = src;
        if (!head) {
            head = e;
        } else {
            Node* prev = nullptr;
            Node* n = head;
            bool done = false;
            while (n) {
                int c = std::memcmp(e->e.id.data(), n->e.id.data(), 16);
                if (c < 0) {
                    e->next = n;
                    (prev ? prev->next : head) = e;
                    done = true;
                    break;
                }
                if (c == 0) {
                    if (n->e.fromDesktop) e->e.deviceOnly = 0;
                    // Same id and time: the first to arrive stays. The new node is in neither list
                    // yet and is freed on return.
                    if (e->e.time == n->e.time) return;  // dropped
                    if (e->e.time < n->e.time) {
                        e->e.invalid = 1;
                        e->next = n;
                        (prev ? prev->next : head) = e;
                        done = true;
                        break;
                    }
                    n->e.invalid = 1;
                }
                prev = n;
                n = n->next;
            }
            if (!done) prev->next = e;
        }
        arrival.push_back(e);
        owned.push_back(std::move(node));
    };
    for (size_t i = 0; i < seq.size(); ++i) add(seq[i].first, i, seq[i].second);
    RefMergeResult res;
    // Copied after the last insertion, because a later record can still mark an earlier one
    // invalid.
    for (Node* n : arrival) res.arrival.push_back(n->e);
    for (Node* n = head; n; n = n->next) res.chain.push_back(n->e);
    return res;
}

// Desktop records go first, so on equal id and time the desktop copy survives. Device sources are
// then shifted to count within their side: with 3 desktop records, sequence index 3 becomes 0.
RefMergeResult refMergeList(const std::vector<Rec>& desktop, const std::vector<Rec>& device)
{
    std::vector<std::pair<Rec, bool>> seq;
    for (const Rec& r : desktop) seq.emplace_back(r, true);
    for (const Rec& r : device) seq.emplace_back(r, false);
    RefMergeResult res = refMergeSeq(seq);
    for (std::vector<RefElem>* list : {&res.arrival, &res.chain})
        for (RefElem& e : *list)
            if (!e.fromDesktop) e.source -= desktop.size();
    return res;
}

// The result is in arrival order, not chain order. Purging leaves out superseded records as well
// as those stored with a flag, and any nonzero flag comes out as 1.
std::vector<Rec> refMerge(const std::vector<Rec>& desktop, const std::vector<Rec>& device, bool purge,
                          bool dropDeviceOnly)
{
    RefMergeResult m = refMergeList(desktop, device);
    std::vector<Rec> out;
    for (const RefElem& e : m.arrival) {
        if (e.invalid && purge) continue;
        if (e.deviceOnly && dropDeviceOnly) continue;
        Rec r = e.fromDesktop ? desktop[e.source] : device[e.source];
        if (e.invalid) r.flag = 1;
        out.push_back(r);
    }
    return out;
}

// ---- random databases --------------------------------------------------------------------------

Db randomDb(std::mt19937& rng, u32 fields, u32 records, u32 idPool, u32 timePool, u32 textPool)
{
    // Short texts, and long ones that share their first 8 bytes or more.
    static const char* const texts[] = {"",         "a",          "abcdefghij", "A",        "abcdefgh",
                                        "ab",       "abcdefghijk", "Ab",        "abcdefghi", "b",
                                        "B",        "ba",         "abc",        "\xc3\xa4", "Z",
                                        "zz",       "abcdefghiJ", "abcdefg"};
    const u32 nTexts = sizeof texts / sizeof texts[0];
    if (textPool == 0 || textPool > nTexts) textPool = nTexts;
    std::vector<std::string> names;
    for (u32 i = 0; i < fields; ++i) names.push_back("Field " + std::to_string(i));
    Db db;
    db.header = makeHeader(records, 0x1234);
    db.dsc = makeDescriptors(names);
    for (u32 r = 0; r < records; ++r) {
        Rec rec;
        rec.flag = (rng() % 4 == 0) ? 1 : 0;
        u32 nf = fields;
        if (fields > 0 && rng() % 5 == 0) nf = rng() % fields;  // fewer fields than the table
        std::vector<std::string> t;
        for (u32 i = 0; i < nf; ++i) t.push_back(texts[rng() % textPool]);
        rec.fieldCount = u8(nf);
        rec.data = makeFields(t);
        rec.id.fill(0);
        u32 idv = rng() % (idPool ? idPool : 1);
        // Values 4 and 5 differ only in the last byte, 0x01 against 0x80, so some ids share 15
        // bytes and are told apart by an unsigned comparison of the last. Beyond 512 values the
        // ids repeat.
        rec.id[0] = u8(idv >> 1);
        rec.id[15] = u8(idv & 1 ? 0x80 : 0x01);
        rec.time = s64(rng() % (timePool ? timePool : 1)) - 1;  // -1 too: signed times
        // Times near both ends of the range: subtracting one from the other would overflow, so
        // only a true comparison orders them.
        if (rng() % 16 == 0) rec.time = (rng() % 2) ? INT64_MIN + 1 : INT64_MAX;
        db.recs.push_back(rec);
    }
    return db;
}

}  // namespace qbref
