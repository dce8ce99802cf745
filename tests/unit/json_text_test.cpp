#include <gtest/gtest.h>

#include <string>

#include "runlog/json_text.h"

namespace {

std::string Literal(const std::string& text, int limit = 1000)
{
    CHAR buffer[1000];
    JsonText out;
    StartJsonText(out, buffer, limit);
    AppendJsonString(out, text.c_str());
    return std::string(buffer, (size_t)out.length);
}

// Windows-1252 text comes out as plain ASCII: every other character a \u
// escape of its Unicode value.
TEST(JsonText, StringsArePlainAscii)
{
    struct Case {
        const char* what;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "M:\\APP", "\"M:\\\\APP\""},
        {"quote", "a\"b", "\"a\\\"b\""},
        {"controls", "a\nb\tc\x01", "\"a\\u000ab\\u0009c\\u0001\""},
        {"Latin-1 letters", "caf\xe9 \xff", "\"caf\\u00e9 \\u00ff\""},
        {"the 0x80-0x9F row", "\x80\x85\x9f", "\"\\u20ac\\u2026\\u0178\""},
        {"undefined bytes keep their value", "\x81\x8d\x8f\x90\x9d",
         "\"\\u0081\\u008d\\u008f\\u0090\\u009d\""},
        {"DEL", "\x7f", "\"\\u007f\""},
        {"empty", "", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Literal(c.text), c.json) << c.what;
}

// A string that does not fit is cut before an escape would be split, and
// still closed; one whose quotes do not fit is left out.
TEST(JsonText, CutStringsStayWhole)
{
    EXPECT_EQ(Literal("abcdef", 5), "\"abc\"");
    EXPECT_EQ(Literal("ab\xe9", 8), "\"ab\"");
    EXPECT_EQ(Literal("ab\xe9", 10), "\"ab\\u00e9\"");
    EXPECT_EQ(Literal("abc", 1), "");
}

TEST(JsonText, Numbers)
{
    CHAR buffer[64];
    JsonText out;
    StartJsonText(out, buffer, sizeof(buffer));
    AppendJsonNumber(out, 0);
    AppendJsonRaw(out, ",");
    AppendJsonNumber(out, 4294967295u);
    EXPECT_EQ(std::string(buffer, (size_t)out.length), "0,4294967295");
}

}  // namespace
