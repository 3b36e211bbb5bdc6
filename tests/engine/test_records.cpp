// CRecord on its own: fields, clipboard forms, writing and reading at a stream position.
#include "engine_test_util.h"

using namespace engtest;

TEST(Records, FieldsAndClipboardForms)
{
    CRecord r(nullptr);
    EXPECT_EQ(r.GetFirstField(), nullptr);
    EXPECT_EQ(qbref::hex(idString(r.m_oID)), std::string(32, 'f'));
    EXPECT_EQ(r.m_nTime, 0);
    u32 size = 99;
    std::unique_ptr<u8[]> empty(r.ConvertRecordToTextClipBoard(&size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(empty[0], 0);

    ASSERT_TRUE(r.AddStringField("a", 2));
    ASSERT_TRUE(r.AddStringField("", 1));
    EXPECT_EQ(r.m_nFieldCount, 2);
    EXPECT_EQ(r.m_nDataLength, 5u);
    EXPECT_EQ(qbref::hex(std::string(reinterpret_cast<char*>(r.m_pData), 5)), "0261000100");
    RECORD_FIELD* f = r.GetFirstField();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->text, "a");
    f = r.GetNextField();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 1);
    EXPECT_EQ(r.GetNextField(), nullptr);
    EXPECT_EQ(r.GetNextField(), nullptr);

    std::unique_ptr<u8[]> text(r.ConvertRecordToTextClipBoard(&size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.get()), 4), std::string("a\t\t\0", 4));
    std::unique_ptr<u8[]> priv(r.ConvertRecordToPrivateClipBoard(&size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(qbref::hex(std::string(reinterpret_cast<char*>(priv.get()), 16)), "02000000050000000261000100000000");

    // Line feeds are copied as they are; a ready field is appended as it stands.
    CRecord lines(nullptr);
    lines.AddStringField("x\ny", 4);
    lines.AddField(r.GetFirstField());
    std::unique_ptr<u8[]> t2(lines.ConvertRecordToTextClipBoard(&size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t2.get()), size), "x\ny\ta\t");

    // 255 fields at most; a length of 0 is no field.
    CRecord full(nullptr);
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(full.AddStringField("", 1));
    EXPECT_FALSE(full.AddStringField("", 1));
    EXPECT_FALSE(r.AddStringField("x", 0));
    EXPECT_EQ(full.m_nFieldCount, 255);
}

TEST(Records, WriteAndReadAtTheStreamPosition)
{
    qbtest::TempDir d;
    const std::string path = d.file("r.bin");
    FILE* f = fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::unique_ptr<CRecord> a(makeRecord(nullptr, {"Ann", "x"}));
    std::unique_ptr<CRecord> b(makeRecord(nullptr, {"Bob"}));
    const u8 id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    a->m_nTime = 4242;
    ASSERT_TRUE(a->Write(f, id, -1));  // -1 keeps the time
    ASSERT_TRUE(b->Write(f, nullptr, 0));  // no id keeps the id, 0 stores 0
    EXPECT_EQ(a->m_nFileOffset, 0);
    EXPECT_EQ(b->m_nFileOffset, 30 + 8);
    fflush(f);
    std::string bytes = qbtest::readFile(path);
    std::string expectA = qbref::record(0, 2, qbref::fieldData({"Ann", "x"}), {}, 4242);
    for (int i = 0; i < 16; ++i) expectA[6 + i] = static_cast<char>(i + 1);
    std::string expectB = qbref::record(0, 1, qbref::fieldData({"Bob"}), qbref::idOf(0xFF), 0);
    EXPECT_EQ(qbref::hex(bytes), qbref::hex(expectA + expectB));

    // Sequential reads through the stream; the end of the file is no error.
    ENGINE_SECURITY plain{};
    ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
    CRecord x(&plain);
    ASSERT_TRUE(x.Read(f));
    EXPECT_EQ(texts(&x), (std::vector<std::string>{"Ann", "x"}));
    EXPECT_EQ(x.m_nTime, 4242);
    ASSERT_TRUE(x.Read(f));
    EXPECT_EQ(texts(&x), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(x.m_nFileOffset, 38);
    EXPECT_FALSE(x.Read(f));
    EXPECT_FALSE(x.IsUndecryptable());
    fclose(f);
}

TEST(Records, WithoutSecurityDataIsKeptAsStoredAndTheWalkIsBounded)
{
    // A record read "as stored" (the merge reads cipher text this way) keeps bytes that are no
    // field sequence; the field walk stops at the data's end.
    qbtest::TempDir d;
    const std::string path = d.file("c.bin");
    qbtest::writeFile(path, qbref::record(1, 3, qbref::unhex("09 41 42 43"), qbref::idOf(7), 77));
    FILE* f = fopen(path.c_str(), "rb");
    CRecord r(nullptr);
    ASSERT_TRUE(r.Read(f));
    fclose(f);
    EXPECT_EQ(r.m_nDataLength, 4u);
    EXPECT_EQ(r.m_nValid, 1);
    EXPECT_EQ(r.GetFirstField(), nullptr);
    EXPECT_TRUE(r.Match(reinterpret_cast<const u8*>("abc"), 3, true, false));
    EXPECT_FALSE(r.Match(reinterpret_cast<const u8*>("abc"), 3, false, false));
    EXPECT_TRUE(r.Match(nullptr, 0, true, true));
    EXPECT_FALSE(r.Match(reinterpret_cast<const u8*>("abcde"), 5, true, false));
}
