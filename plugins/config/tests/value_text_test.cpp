#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "plugins/config/value_text.h"

namespace kv::config {
namespace {

struct SIntCase {
    const char* text;
    bool readable;
    int32_t value;
};

const SIntCase kIntCases[] = {
    {"800", true, 800},       {"0x320", true, 800},     {"0X320", true, 800},    {" -12 ", true, -12},
    {"+7", true, 7},          {"0xFFFFFFFF", true, -1}, {"-0x10", true, -16},    {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},                   {"2147483648", false, 0}, {"0x100000000", false, 0},
    {"", false, 0},           {"   ", false, 0},        {"12abc", false, 0},     {"0x", false, 0},
    {"--5", false, 0},        {"+-5", false, 0},        {"1 2", false, 0},       {"1.0", false, 0},
};

TEST(ValueText, IntegersReadDecimalOrHexAndRejectTrailingText)
{
    for (const SIntCase& test : kIntCases) {
        SCOPED_TRACE(test.text);
        int32_t value = 12345;
        EXPECT_EQ(ReadInt(test.text, &value), test.readable);
        EXPECT_EQ(value, test.readable ? test.value : 12345);
    }
    int32_t untouched = 3;
    EXPECT_FALSE(ReadInt(nullptr, &untouched));
    EXPECT_EQ(untouched, 3);
}

struct SListCase {
    const char* text;
    int32_t count;
    bool readable;
    float values[4];
};

const SListCase kListCases[] = {
    {"1.5", 1, true, {1.5f}},
    {" -2e3 ", 1, true, {-2000.0f}},
    {"+0.25", 1, true, {0.25f}},
    {"inf", 1, true, {std::numeric_limits<float>::infinity()}},
    {"1,5", 1, false, {}},
    {"1e50", 1, false, {}},
    {"1, 2, 3", 3, true, {1, 2, 3}},
    {"1 2 3", 3, true, {1, 2, 3}},
    {"1,2,3,4", 4, true, {1, 2, 3, 4}},
    {"1,\t-2 ,3", 3, true, {1, -2, 3}},
    {"1, 2", 3, false, {}},
    {"1, 2, 3, 4", 3, false, {}},
    {"1,,2,3", 3, false, {}},
    {"1-2 3", 3, false, {}},
    {"1, 2, 3,", 3, false, {}},
};

TEST(ValueText, FloatListsNeedExactlyTheirCountOfSeparatedValues)
{
    for (const SListCase& test : kListCases) {
        SCOPED_TRACE(test.text);
        float values[4] = {7, 7, 7, 7};
        EXPECT_EQ(ReadFloats(test.text, values, test.count), test.readable);
        for (int32_t i = 0; i < test.count; ++i)
            EXPECT_EQ(values[i], test.readable ? test.values[i] : 7.0f);
    }
}

TEST(ValueText, BooleansAreTheFourWordsOnly)
{
    static const struct {
        const char* text;
        bool readable;
        bool value;
    } cases[] = {{"true", true, true}, {"false", true, false}, {"1", true, true},    {"0", true, false},
                 {" true ", true, true}, {"TRUE", false, false}, {"yes", false, false}, {"2", false, false},
                 {"", false, false},   {"truex", false, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        bool value = !test.value;
        EXPECT_EQ(ReadBool(test.text, &value), test.readable);
        if (test.readable) {
            EXPECT_EQ(value, test.value);
        }
    }
}

// Every 4099th bit pattern, plus the edges: written and read back, the bits
// are the same.
TEST(ValueText, FloatsReadBackBitForBit)
{
    auto check = [](uint32_t bits) {
        float value;
        memcpy(&value, &bits, sizeof value);
        if (std::isnan(value))
            return;
        char text[VALUE_TEXT_SIZE];
        WriteFloats(text, &value, 1);
        float read = 0;
        ASSERT_TRUE(ReadFloat(text, &read)) << text;
        uint32_t readBits;
        memcpy(&readBits, &read, sizeof readBits);
        ASSERT_EQ(readBits, bits) << text;
    };
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 4099)
        check(uint32_t(bits));
    for (uint32_t bits : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x80000000u})
        check(bits);
}

TEST(ValueText, NumbersIgnoreTheLocale)
{
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if ((chosen = setlocale(LC_NUMERIC, name)))
            break;
    }
    char text[VALUE_TEXT_SIZE];
    const float values[3] = {1.5f, -0.25f, 1e-7f};
    WriteFloats(text, values, 3);
    EXPECT_STREQ(text, "1.5, -0.25, 1e-07");
    float value = 0;
    EXPECT_TRUE(ReadFloat("2.75", &value));
    EXPECT_EQ(value, 2.75f);
    WriteInt(text, -1234567);
    EXPECT_STREQ(text, "-1234567");
    WriteHex(text, 0x80FF0010u);
    EXPECT_STREQ(text, "0x80FF0010");
    setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace kv::config
