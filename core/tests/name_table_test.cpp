#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/name_table.h"

using kv::core::CNameTable;

namespace {

struct NameTableTest : ::testing::Test {
    CNameTable* table = CNameTable::Create();
    ~NameTableTest() override { table->Destroy(); }
};

} // namespace

TEST_F(NameTableTest, InterningIsCaseInsensitiveOnlyWhenAsked)
{
    const char* stored = table->Intern("Drawcore.kvx", 0);
    EXPECT_STREQ(stored, "Drawcore.kvx");
    EXPECT_EQ(table->Intern("Drawcore.kvx", 1), stored);
    EXPECT_EQ(table->Intern("DRAWCORE.KVX", 0), stored);
    EXPECT_EQ(table->GetEntryCount(), 1u);

    const char* exact = table->Intern("DRAWCORE.KVX", 1);
    EXPECT_NE(exact, stored);
    EXPECT_STREQ(exact, "DRAWCORE.KVX");
    EXPECT_EQ(table->GetEntryCount(), 2u);
    EXPECT_EQ(table->Find("drawcore.kvx", 1), nullptr);
    EXPECT_EQ(table->Find("DRAWCORE.KVX", 1), exact);
}

TEST_F(NameTableTest, FindAddsNothing)
{
    EXPECT_EQ(table->Find("missing", 0), nullptr);
    EXPECT_EQ(table->GetEntryCount(), 0u);
}

TEST_F(NameTableTest, GrowsAtTwiceTheBucketCountAndKeepsTexts)
{
    std::vector<const char*> stored;
    struct Step {
        int entries;
        uint32_t buckets;
    };
    const Step steps[] = {{52, 26}, {53, 103}, {206, 103}, {207, 411}};
    int made = 0;
    for (const Step& step : steps) {
        for (; made < step.entries; ++made)
            stored.push_back(table->Intern(("name" + std::to_string(made)).c_str(), 1));
        EXPECT_EQ(table->GetBucketCount(), step.buckets) << step.entries;
    }
    for (int i = 0; i < made; ++i)
        ASSERT_EQ(table->Find(("NAME" + std::to_string(i)).c_str(), 0), stored[i]) << i;
}

TEST_F(NameTableTest, HighBytesHashThroughTheUpperTable)
{
    // Each byte's entry is the low byte of its lower-case value squared.
    EXPECT_EQ(CNameTable::HashName("\x80"), uint32_t(0x80 * 0x80 & 0xff));
    EXPECT_EQ(CNameTable::HashName("\xC9"), uint32_t(0xC9 * 0xC9 & 0xff));
    EXPECT_EQ(CNameTable::HashName("A"), CNameTable::HashName("a"));
    EXPECT_EQ(CNameTable::HashName("ab"), uint32_t((('a' * 'a' & 0xff) << 1) ^ ('b' * 'b' & 0xff)));
    const char* high = table->Intern("caf\xE9", 0);
    EXPECT_EQ(table->Find("CAF\xE9", 0), high);
}

TEST_F(NameTableTest, FullPoolStartsANewBlockAndOldTextsStay)
{
    const std::string long100(100, 'x');
    std::vector<std::pair<std::string, const char*>> names;
    for (int i = 0; table->GetPoolBlockCount() < 2; ++i) {
        std::string name = long100 + std::to_string(i);
        names.emplace_back(name, table->Intern(name.c_str(), 1));
    }
    for (const auto& [name, stored] : names)
        EXPECT_STREQ(stored, name.c_str());

    // A text larger than a pool block gets a block of its own.
    const std::string huge(20000, 'h');
    const char* stored = table->Intern(huge.c_str(), 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), huge);
    EXPECT_EQ(table->Intern(huge.c_str(), 1), stored);
}
