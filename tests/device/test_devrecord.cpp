// The device record name, the pairing check and the device-identifier text.  Expected checks
// come from QCryptographicHash and expected identifier texts from Qt's own base64 writer (the
// text is base64 of the identifier bytes without the padding), never from the code under test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cstring>
#include <string>

#include "devrecord.h"

namespace {

// The 16 check digits of a pairing number as the device computes them.
std::string IndependentCheck(unsigned pairing)
{
    // Low byte first, and bits above the sixteenth are dropped: 47113 is 0xB809, so the bytes are
    // 0x09, 0xB8, and 47113 + 65536 gives the same pair.
    const char low[2] = {static_cast<char>(pairing & 0xFF), static_cast<char>((pairing >> 8) & 0xFF)};
    // The explicit length 2 matters, because either byte can be zero; pairing number 0 hashes two
    // zero bytes.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(low, 2), QCryptographicHash::Md5);
    // The last 8 of the 16 digest bytes, written as 16 upper-case hex digits.
    return digest.mid(8, 8).toHex().toUpper().toStdString();
}

// Fills up to 31 bytes, not characters: "Jürgen" takes 7 bytes in UTF-8 and gets 24 spaces. The
// name must not be longer than 31 bytes, since the unsigned subtraction would wrap.
std::string Padded(const std::string& name)
{
    return name + std::string(31 - name.size(), ' ');
}

TEST(PairingCheck, MatchesTheDigestOfTheTwoLowBytesOnlyForSixtyThreeByteNames)
{
    const unsigned p = 47113;
    // 31 bytes of name and 16 hex digits make 47; the 16 check digits appended below bring the
    // record name to 63.
    const std::string base = Padded("Anna's phone") + "0123456789ABCDEF";
    ASSERT_EQ(base.size(), 47u);
    const std::string paired = base + IndependentCheck(p);
    ASSERT_EQ(paired.size(), 63u);

    // Room for 16 digits and the terminating NUL.
    char check[17];
    DEV_PairingCheck(p, check);
    EXPECT_EQ(std::string(check), IndependentCheck(p));

    // The two answers are independent: a name over 47 bytes needs a number, but only one of
    // exactly 63 bytes can verify. The lower-case row shows that the digits are compared with
    // case, which holds only while the check of p contains a letter; keep that in mind when
    // changing p.
    struct Row {
        const char* what;
        std::string name;
        unsigned pairing;
        bool needsPairing;
        bool verifies;
    } rows[] = {
        {"47 bytes: no pairing", base, p, false, false},
        {"48 bytes: needs a number, none matches", base + "0", p, true, false},
        {"63 bytes, the number", paired, p, true, true},
        {"63 bytes, p + 65536 (16-bit check)", paired, p + 65536, true, true},
        {"63 bytes, p + 1", paired, p + 1, true, false},
        {"63 bytes, lower-case check digits", base + QByteArray::fromStdString(IndependentCheck(p)).toLower().toStdString(),
         p, true, false},
        {"64 bytes", paired + "0", p, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DEV_NeedsPairing(row.name.c_str()), row.needsPairing);
        EXPECT_EQ(DEV_VerifyPairing(row.name.c_str(), row.pairing), row.verifies);
    }
    // 0 and the largest number have checks of their own.
    EXPECT_TRUE(DEV_VerifyPairing((base + IndependentCheck(0)).c_str(), 0));
    // Only 0xFFFF, the low 16 bits, enters this check.
    EXPECT_TRUE(DEV_VerifyPairing((base + IndependentCheck(0xFFFFFFFFu)).c_str(), 0xFFFFFFFFu));
    EXPECT_FALSE(DEV_VerifyPairing(nullptr, p));
}

TEST(RecordName, IdentifierNameAndValidityAreReadByByte)
{
    // The identifier is the eight hex digits from byte 31 on, here 0000ABCD; the eight digits
    // after them do not count. Anything short of eight valid digits reads as 0.
    const std::string record = Padded("  Anna") + "0000ABCD89ABCDEF";
    EXPECT_EQ(DEV_DeviceIdOf(record.c_str()), 0xABCDu);
    EXPECT_EQ(DEV_DeviceIdOf((Padded("x") + "0000abcd").c_str()), 0xABCDu);  // either case
    EXPECT_EQ(DEV_DeviceIdOf(Padded("x").c_str()), 0u);                       // 31 bytes
    EXPECT_EQ(DEV_DeviceIdOf((Padded("x") + "0000ABC").c_str()), 0u);         // 7 digits
    EXPECT_EQ(DEV_DeviceIdOf((Padded("x") + "0000ABCG00").c_str()), 0u);      // not hex
    // The device name loses the spaces at both ends, the display name only the trailing ones.
    EXPECT_EQ(DEV_DeviceNameOf(record.c_str()), "Anna");
    EXPECT_EQ(DEV_DisplayName(record.c_str()), "  Anna");

    // A name of 30 ASCII bytes and one whose two-byte letter straddles byte 30.
    const std::string thirty(30, 'n');
    // The display name takes at most 30 bytes, so the X at byte 30 is cut off.
    EXPECT_EQ(DEV_DisplayName((thirty + "X" + "0123456789ABCDEF").c_str()), thirty);
    // The letter takes bytes 29 and 30. A cut after 30 bytes would split it, so the display name
    // drops it whole, while the device name reads all 31 bytes and keeps it.
    const std::string straddle = std::string(29, 'n') + "\xC3\xA4" + "0123456789ABCDEF";
    EXPECT_EQ(DEV_DisplayName(straddle.c_str()), std::string(29, 'n'));
    EXPECT_EQ(DEV_DeviceNameOf(straddle.c_str()), std::string(29, 'n') + "\xC3\xA4");

    // Typed names: cut at 31 bytes on a character boundary, padded to exactly 31.
    EXPECT_EQ(DEV_PadName("Anna"), Padded("Anna"));
    EXPECT_EQ(DEV_PadName(std::string(40, 'x')), std::string(31, 'x'));
    const std::string umlauts = std::string(30, 'x') + "\xC3\xA4";  // 32 bytes
    // Cutting at 31 bytes would leave half of the letter; it goes entirely, and one space restores
    // the length of 31.
    EXPECT_EQ(DEV_PadName(umlauts), std::string(30, 'x') + " ");

    // A valid name has 1 to 63 bytes and is well-formed UTF-8.
    struct Row {
        std::string name;
        bool valid;
    } rows[] = {
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        {"", false},
        {Padded("J\xC3\xBCrgen") + "0123456789ABCDEF", true},
        {"bad \xC3", false},           // cut-off sequence
        {"bad \xC0\xAF", false},       // overlong '/'
        {"bad \xED\xA0\x80", false},   // surrogate
        {"bad \xFF", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DEV_IsValidRecordName(row.name.c_str()), row.valid);
    }
    // The length has to be passed here: read as a C string, the text would end after "ab" and the
    // NUL would go unnoticed.
    EXPECT_FALSE(DEV_IsValidRecordName("ab\0cd", 5));  // a NUL inside
    EXPECT_TRUE(DEV_IsValidRecordName("abcd", 4));
}

// 8 bytes encode to 12 characters with one '=', leaving 11; 16 bytes encode to 24 with two,
// leaving 22.
std::string Base64WithoutPadding(const QByteArray& bytes)
{
    QByteArray text = bytes.toBase64();
    while (text.endsWith('='))
        text.chop(1);
    return text.toStdString();
}

std::string WithDashes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The dash goes before every fourth character except the first, so none ends the text: 11
        // characters become 13 (4-4-3), 22 become 27.
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += text[i];
    }
    return out;
}

TEST(DeviceIdentifierText, RandomIdentifiersRoundTripWithAndWithoutDashes)
{
    // A fixed seed, so a failing identifier comes up again on the next run.
    QRandomGenerator random(20240611);
    for (unsigned count : {8u, 16u}) {
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes(static_cast<int>(count), 0);
            for (char& b : bytes)
                b = static_cast<char>(random.bounded(256));
            const std::string expected = Base64WithoutPadding(bytes);
            // Multiplying before dividing keeps this exact: 8 * 11 / 8 is 11 and 16 * 11 / 8 is
            // 22.
            ASSERT_EQ(expected.size(), count * 11 / 8);
            for (bool dashes : {false, true}) {
                char* text = ConvertBin2Ascii(reinterpret_cast<unsigned char*>(bytes.data()), count, dashes);
                ASSERT_NE(text, nullptr);
                ASSERT_EQ(std::string(text), dashes ? WithDashes(expected) : expected);
                // The count is that of the characters without dashes, so it is the same for both
                // forms of the text. Both converters return arrays that the caller frees with
                // delete[].
                unsigned char* back = ConvertAscii2Bin(text, count * 11 / 8);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), static_cast<int>(count)), bytes);
                delete[] back;
                delete[] text;
            }
        }
    }
}

TEST(DeviceIdentifierText, LengthsAlphabetAndDashes)
{
    unsigned char eight[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    unsigned char twelve[12] = {};
    char* text = ConvertBin2Ascii(eight, 8, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 13u);
    EXPECT_EQ(std::string(text), "ASNF-Z4mr-ze8");  // base64 "ASNFZ4mrze8="
    delete[] text;
    // Of the byte counts tried in these tests, 8 and 16 give a text; 12 and 0 give null.
    EXPECT_EQ(ConvertBin2Ascii(twelve, 12, true), nullptr);
    EXPECT_EQ(ConvertBin2Ascii(twelve, 0, false), nullptr);
    unsigned char sixteen[16] = {};
    text = ConvertBin2Ascii(sixteen, 16, true);
    EXPECT_STREQ(text, "AAAA-AAAA-AAAA-AAAA-AAAA-AA");
    delete[] text;

    // 12 characters read as 11 give 8 bytes (the twelfth falls off); as 12 nothing.
    unsigned char* bytes = ConvertAscii2Bin("ASNFZ4mrze8Z", 11);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 8), QByteArray(reinterpret_cast<char*>(eight), 8));
    delete[] bytes;
    EXPECT_EQ(ConvertAscii2Bin("ASNFZ4mrze8Z", 12), nullptr);
    EXPECT_EQ(ConvertAscii2Bin("ASNFZ4mrze", 11), nullptr);  // 10 characters
    EXPECT_EQ(ConvertAscii2Bin(nullptr, 11), nullptr);

    // Dashes anywhere; a character outside the alphabet counts as 'A' (0).
    bytes = ConvertAscii2Bin("-A-SNFZ4m--rze8-", 11);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bytes), 8), QByteArray(reinterpret_cast<char*>(eight), 8));
    delete[] bytes;
    unsigned char* star = ConvertAscii2Bin("*SNFZ4mrze8", 11);
    unsigned char* a = ConvertAscii2Bin("ASNFZ4mrze8", 11);
    ASSERT_TRUE(star && a);
    EXPECT_EQ(std::memcmp(star, a, 8), 0);
    delete[] star;
    delete[] a;

    // The alphabet in value order is base64 of the 48 bytes that hold 0, 1, ... 63 as 6-bit groups.
    QByteArray packed(48, 0);
    // Writes each value as six bits, highest first, at bit position value * 6 + bit. For value 1
    // only bit 5 is set: position 11, which is byte 1 with mask 0x80 >> 3 = 0x10. 64 values fill
    // 384 bits, exactly 48 bytes, so the base64 text has 64 characters and no padding.
    for (int value = 0; value < 64; ++value)
        for (int bit = 0; bit < 6; ++bit)
            if (value & (32 >> bit))
                packed[(value * 6 + bit) / 8] = static_cast<char>(packed[(value * 6 + bit) / 8] | (0x80 >> ((value * 6 + bit) % 8)));
    EXPECT_EQ(std::string(DEV_ID_ALPHABET), packed.toBase64().toStdString());
}

}  // namespace
