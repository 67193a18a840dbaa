#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/base/engine_list.h"
#include "engine/base/engine_string.h"

using kv::CEngineList;
using kv::CEngineString;
using kv::SListNode;

namespace {

// Every test leaves the heap as it found it.
class EngineStorageTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), m_liveBlocks); }

private:
    int32_t m_liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
};

std::vector<std::string> Walk(const CEngineList& list)
{
    std::vector<std::string> values;
    for (const SListNode* node = list.GetHead(); node; node = node->next)
        values.emplace_back(static_cast<const char*>(node->value));
    return values;
}

std::vector<std::string> WalkBack(const CEngineList& list)
{
    std::vector<std::string> values;
    for (const SListNode* node = list.GetTail(); node; node = node->prev)
        values.emplace_back(static_cast<const char*>(node->value));
    return values;
}

} // namespace

TEST_F(EngineStorageTest, AppendJoinsTextsInABlockOfTheJoinedSize)
{
    struct Case {
        std::vector<const char*> appended;
        uint32_t size;
        const char* text;
    };
    const Case cases[] = {
        {{"abc"}, 4, "abc"},
        {{"abc", "de"}, 6, "abcde"},
        {{""}, 1, ""},
        {{"", "xy"}, 3, "xy"},
        {{"ab", nullptr, "c"}, 4, "abc"},
        {{nullptr}, 0, nullptr},
    };
    for (const Case& c : cases) {
        CEngineString s;
        for (const char* text : c.appended)
            s.Append(text);
        EXPECT_EQ(s.GetSize(), c.size);
        if (!c.text) {
            EXPECT_EQ(s.GetData(), nullptr);
            continue;
        }
        ASSERT_NE(s.GetData(), nullptr);
        EXPECT_STREQ(s.GetData(), c.text);
        EXPECT_EQ(kv::core::CMemory::HeaderOf(const_cast<char*>(s.GetData()))->requestedSize, c.size);
    }
}

TEST_F(EngineStorageTest, NumberStringsHoldTheirDecimalText)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{-12, "-12"}, {0, "0"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        const CEngineString s(c.value);
        EXPECT_STREQ(s.GetData(), c.text);
        EXPECT_EQ(s.GetSize(), strlen(c.text) + 1);
    }
}

TEST_F(EngineStorageTest, ClearFreesTheBufferAndMovingHandsItOver)
{
    CEngineString s("text");
    s.Clear();
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_STREQ(s.GetText(), "");
    s.Clear();

    CEngineString from("kept");
    const char* buffer = from.GetData();
    CEngineString to(std::move(from));
    EXPECT_EQ(to.GetData(), buffer);
    EXPECT_EQ(from.GetData(), nullptr);
    CEngineString other("gone");
    other = std::move(to);
    EXPECT_EQ(other.GetData(), buffer);
    EXPECT_EQ(other.GetSize(), 5u);
}

TEST_F(EngineStorageTest, PushFrontBuildsTheListNewestFirst)
{
    CEngineList list;
    EXPECT_EQ(list.GetHead(), nullptr);
    char a[] = "a", b[] = "b", c[] = "c";
    for (char* value : {a, b, c})
        list.PushFront(value);
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(WalkBack(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.GetHead()->value, c);
    EXPECT_EQ(list.GetTail()->value, a);
    list.FreeNodes();
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
}

TEST_F(EngineStorageTest, RemovingANodeMendsItsNeighboursHeadAndTail)
{
    struct Case {
        const char* removed;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"c", {"b", "a"}}, // the head
        {"b", {"c", "a"}},
        {"a", {"c", "b"}}, // the tail
    };
    for (const Case& c : cases) {
        CEngineList list;
        char a[] = "a", b[] = "b", cc[] = "c";
        for (char* value : {a, b, cc})
            list.PushFront(value);
        SListNode* node = list.GetHead();
        while (strcmp(static_cast<const char*>(node->value), c.removed) != 0)
            node = node->next;
        list.Remove(node);
        EXPECT_EQ(Walk(list), c.left) << c.removed;
        std::vector<std::string> reversed(c.left.rbegin(), c.left.rend());
        EXPECT_EQ(WalkBack(list), reversed) << c.removed;
    }
}
