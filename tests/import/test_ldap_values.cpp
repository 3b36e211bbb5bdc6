// How LDAP values are shown: the display table of attribute values, the property ids of
// attribute names, and the container kinds of DNs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ldap_values.h"
#include "pds_model.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// Values in buffers of exactly their size, so ASan sees any read past a value.
class Values {
public:
    // Copies the bytes into a buffer of their own and returns the object, so calls can be chained.
    Values& add(const std::string& bytes)
    {
        // An empty value gets a one-byte buffer, while the length stored for it below stays 0.
        m_buffers.emplace_back(new unsigned char[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), m_buffers.back().get());
        // The entry holds a plain pointer into the buffer. Growth of m_buffers moves the
        // unique_ptrs but not the arrays behind them, so entries added earlier stay valid.
        m_values.push_back(LDAP_VALUE{m_buffers.back().get(), bytes.size()});
        return *this;
    }
    // Good until the next add, which may move the array. With nothing added the pointer may be
    // null and size() is 0.
    const LDAP_VALUE* data() const { return m_values.data(); }
    size_t size() const { return m_values.size(); }

private:
    // Owns the bytes that m_values points to, so both must live and be filled together.
    std::vector<std::unique_ptr<unsigned char[]>> m_buffers;
    std::vector<LDAP_VALUE> m_values;
};

// n bytes 0x80, 0x81, ...: no NUL, and no valid UTF-8 from the first byte on.
std::string NotText(size_t n, unsigned start = 0x80)
{
    // Up to 64 bytes from 0x80 stay within 0x80 to 0xBF, the UTF-8 continuation bytes. None of
    // them can begin a character, which is why NotText(3) shows as three replacement characters.
    std::string out;
    for (size_t i = 0; i < n; ++i) out += static_cast<char>(start + i);
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned: a negative char would give a negative index into digits. 0xC3 becomes
    // "C3".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Walks from lead byte to lead byte and checks sequence lengths and continuation bytes; an empty
// string is valid.
bool ValidUTF8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xEF >> 4
        // is 14, so three. A stray 0x80 matches no case and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Must come before the loop, which would otherwise read past the end: for "ab\xC3", i is 2
        // and n is 2, but the size is 3.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// U+FFFD, the replacement character, in UTF-8; expected once for each undecodable byte in text.
const std::string kFFFD = "\xEF\xBF\xBD";
const std::string kLarge = "(Large binary data, can't display)";

TEST(LDAPValues, DisplayTable)
{
    const std::string utf8Edge = std::string(253, 'u') + "\xC3\xA4" + "z";  // the umlaut in bytes 253 and 254
    struct Case {
        const char* what;
        std::vector<std::string> values;
        std::string content;
        u32 label;
    };
    // Two hex digits a byte, plus one for each LF: 19 and 19 bytes make 38 + 1 + 38 = 77
    // characters and are shown, 20 and 20 make 81 and are not. Literals with a NUL inside pass
    // their length, since the string would otherwise end at the NUL, and "a\xFF" "b" is split so
    // that the b is not read as a hex digit.
    const Case cases[] = {
        {"39 binary bytes: 78 hex digits", {NotText(39)}, Hex(NotText(39)), MSGID_BINARY},
        {"40 binary bytes: too large", {NotText(40)}, kLarge, MSGID_BINARY},
        {"two binary values joined by LF", {NotText(19), NotText(19, 0xA0)},
         Hex(NotText(19)) + "\n" + Hex(NotText(19, 0xA0)), MSGID_BINARY},
        {"two binary values reaching 81 together", {NotText(20), NotText(20)}, kLarge, MSGID_BINARY},
        {"two text values joined by LF", {"a@example.com", "b@example.org"}, "a@example.com\nb@example.org",
         MSGID_STRING_ANSI},
        {"binary then text: shown as text, valid UTF-8", {NotText(3), "then text"},
         Repeat(kFFFD, 3) + "\nthen text", MSGID_STRING_ANSI},
        {"text then binary", {"text", std::string("a\xFF" "b", 3)}, "text\na" + kFFFD + "b", MSGID_STRING_ANSI},
        {"binary too large before a text value", {NotText(40), "text"}, kLarge, MSGID_BINARY},
        {"a NUL inside: the text up to it", {std::string("abc\0def", 7)}, "abc", MSGID_STRING_ANSI},
        {"a NUL first: an empty text", {std::string("\0\x80\x81", 3)}, "", MSGID_STRING_ANSI},
        {"an empty value", {""}, "", MSGID_STRING_ANSI},
        {"a cut-off sequence is binary", {"ab\xC3"}, "6162C3", MSGID_BINARY},
        {"an overlong form is binary", {"\xC0\xAF"}, "C0AF", MSGID_BINARY},
        {"a two-byte character across byte 254", {utf8Edge}, utf8Edge, MSGID_STRING_ANSI},
        {"600 bytes of text, whole", {std::string(600, 'd')}, std::string(600, 'd'), MSGID_STRING_ANSI},
        {"no values", {}, "(NULL)", MSGID_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values values;
        for (const std::string& v : c.values) values.add(v);
        u32 label = 0;
        char* content = LDAP_FormatValues(values.data(), values.size(), &label);
        // Stops here on null, as the std::string built next needs a valid pointer.
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(std::string(content), c.content);
        EXPECT_EQ(label, c.label);
        EXPECT_TRUE(ValidUTF8(content));
        // The text belongs to the caller and was allocated as an array, hence delete[].
        delete[] content;
    }
    EXPECT_EQ(Hex(NotText(39)).size(), 78u);
}

TEST(LDAPValues, LabelsAndPlaceholdersFollowTheLanguage)
{
    // The active message table is global, so it is kept here and put back at the end; otherwise
    // later tests would see German texts.
    const STRRES_RESOURCE* before = STRRES_Global;
    STRRES_Global = STRRES_oGerman;
    Values values;
    values.add(NotText(40));
    u32 label = 0;
    char* content = LDAP_FormatValues(values.data(), values.size(), &label);
    EXPECT_STREQ(content, STRRES_GetStringResource(MSGID_LARGE_BINARY_DATA_CANT, STRRES_oGerman));
    delete[] content;
    // A null array is allowed when the count is 0.
    content = LDAP_FormatValues(nullptr, 0, &label);
    EXPECT_STREQ(content, STRRES_GetStringResource(MSGID_NULL, STRRES_oGerman));
    delete[] content;
    STRRES_Global = before;
}

TEST(LDAPValues, PropertyIdsOfAttributeNames)
{
    // cn as given for the format; the others worked out apart from this code, with the CRC-32
    // of Python's zlib: crc = ~zlib.crc32(name, ~0x78ABC8FA), id = ((crc & ~0xFF) ^ (crc << 24)) | 5.
    EXPECT_EQ(LDAP_PropertyId("cn"), 0xBA364F05u);
    EXPECT_EQ(LDAP_PropertyId("mail"), 0x5628DE05u);
    EXPECT_EQ(LDAP_PropertyId("sn"), 0xA1F45D05u);
    EXPECT_EQ(LDAP_PropertyId("objectClass"), 0x487D2C05u);
    // The name is hashed as spelled, so the case of its letters changes the id.
    EXPECT_NE(LDAP_PropertyId("CN"), LDAP_PropertyId("cn"));
    // The formula clears the low byte of the CRC and then sets 5 there, so the low byte does not
    // depend on the name, not even for an empty one.
    for (const char* name : {"", "a", "telephoneNumber", "audio"}) EXPECT_EQ(LDAP_PropertyId(name) & 0xFF, 5u);
}

TEST(LDAPValues, ContainerKindsOfDNs)
{
    struct Case {
        const char* dn;
        u32 kind;
        u32 leaf;
    };
    // The prefix counts only with its equals sign and in either case of letters: "ou" alone and
    // "o=Org" are plain entries, as are an empty and a null DN.
    const Case cases[] = {
        {"ou=People,dc=example,dc=com", PDS_KIND_OU, PDS_LEAF_NODE},
        {"OU=Caps,dc=example,dc=com", PDS_KIND_OU, PDS_LEAF_NODE},
        {"oU=mixed", PDS_KIND_OU, PDS_LEAF_NODE},
        {"cn=Config2,dc=example,dc=com", PDS_KIND_CN, PDS_LEAF},
        {"CN=Users", PDS_KIND_CN, PDS_LEAF},
        {"uid=jdoe,dc=example,dc=com", PDS_KIND_ENTRY, PDS_LEAF},
        {"o=Org", PDS_KIND_ENTRY, PDS_LEAF},
        {"ou", PDS_KIND_ENTRY, PDS_LEAF},
        {"", PDS_KIND_ENTRY, PDS_LEAF},
        {nullptr, PDS_KIND_ENTRY, PDS_LEAF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dn ? c.dn : "(null)");
        // 99 is none of the expected results, so an output left unwritten fails the comparison.
        u32 kind = 99, leaf = 99;
        LDAP_ContainerKind(c.dn, &kind, &leaf);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(leaf, c.leaf);
    }
}

}  // namespace
