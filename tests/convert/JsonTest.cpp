// The converter's JSON reader: what it takes and refuses (nesting and member limits, repeated
// keys, malformed and truncated text), the numbers it reads (exponents, correct rounding, the
// integer flag) and the strings it decodes (escapes, surrogate pairs).
#include "tools/convert/Json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string NestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    return text + "0" + std::string(depth, '}');
}

// An object of count members "k0" to "k(count-1)".
std::string Members(size_t count) {
    std::string text = "{";
    for (size_t i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

bool Parses(const std::string& text) {
    Json json;
    return json.Parse(text.data(), text.size());
}

TEST(Json, TakesJsonWithinItsLimitsAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::string text;
        bool        taken;
    } cases[] = {
        {"every kind of value",
         " {\"a\":[1,-2.5e3,true,false,null,\"s\",{},[]],\"b\":{\"c\":0}}\r\n\t", true},
        {"a bare number", "42", true},
        {"nesting at the limit", Nested(Json::depthLimit), true},
        {"nesting past the limit", Nested(Json::depthLimit + 1), false},
        {"objects nested at the limit", NestedObjects(Json::depthLimit), true},
        {"objects nested past the limit", NestedObjects(Json::depthLimit + 1), false},
        {"members at the limit", Members(Json::memberLimit), true},
        {"members past the limit", Members(Json::memberLimit + 1), false},
        {"a key given twice", "{\"a\":1,\"b\":2,\"a\":1}", false},
        {"a key given twice in a nested object", "[{\"x\":{\"y\":1,\"y\":2}}]", false},
        {"one key in two objects", "[{\"a\":1},{\"a\":2}]", true},
        {"empty text", "", false},
        {"only space", "  \n", false},
        {"two values", "1 2", false},
        {"a trailing comma in an array", "[1,2,]", false},
        {"a trailing comma in an object", "{\"a\":1,}", false},
        {"a missing colon", "{\"a\" 1}", false},
        {"a key without quotes", "{a:1}", false},
        {"a comment", "[1] // one", false},
        {"single quotes", "['a']", false},
        {"a misspelt word", "[tru]", false},
        {"a capital word", "[True]", false},
        {"a leading zero", "[01]", false},
        {"a leading plus", "[+1]", false},
        {"a bare point", "[.5]", false},
        {"a point without digits", "[1.]", false},
        {"an exponent without digits", "[1e+]", false},
        {"NaN", "[NaN]", false},
        {"a number past a double", "[1e309]", false},
        {"a number below a double", "[1e-400]", false},
        {"a raw newline in a string", "[\"a\nb\"]", false},
        {"an unknown escape", "[\"\\x41\"]", false},
        {"a short \\u escape", "[\"\\u12\"]", false},
        {"a zero character", "[\"\\u0000\"]", false},
        {"a lone high surrogate", "[\"\\ud800\"]", false},
        {"a high surrogate before a letter", "[\"\\ud800\\u0041\"]", false},
        {"a lone low surrogate", "[\"\\udc00\"]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parses(c.text), c.taken) << c.what;
}

// Every proper prefix of a document is refused, and is read without a fault (the sanitizer
// builds check the reads).
TEST(Json, TruncatedTextIsRefused) {
    const std::string text =
        "{\"name\":\"Gr\\u00fcn \\ud83d\\ude00\",\"list\":[1,-0.5e-3,true,null],\"o\":{}}";
    ASSERT_TRUE(Parses(text));
    for (size_t size = 0; size < text.size(); ++size) {
        Json json;
        EXPECT_FALSE(json.Parse(text.data(), size)) << text.substr(0, size);
    }
}

TEST(Json, NumbersAreTheNearestDoubleAndIntegersAreMarked) {
    struct Case {
        const char* text;
        double      value;
        bool        integer;
    } cases[] = {
        {"0", 0.0, true},
        {"-7", -7.0, true},
        {"123456789012345", 123456789012345.0, true},    // 15 characters: still exact
        {"9007199254740993", 9007199254740992.0, false}, // 2^53 + 1 rounds to even; too long
        {"1e2", 100.0, false},
        {"1E+2", 100.0, false},
        {"25e-1", 2.5, false},
        {"-0.0", -0.0, false},
        {"0.1", 0.1, false},
        {"0.30000000000000004", 0.1 + 0.2, false},
        {"2.2250738585072011e-308", 2.2250738585072009e-308, false}, // a classic hard case
        {"2.2250738585072014e-308", DBL_MIN, false},
        {"4.9406564584124654e-324", 4.9406564584124654e-324, false}, // the least subnormal
        {"1.7976931348623157e308", DBL_MAX, false},
        {"123456789012345678901234567890", 1.2345678901234568e29, false},
    };
    for (const Case& c : cases) {
        Json json;
        ASSERT_TRUE(json.Parse(c.text, std::strlen(c.text))) << c.text;
        EXPECT_EQ(json.Root().kind, JsonValue::Number) << c.text;
        EXPECT_EQ(json.Root().number, c.value) << c.text;
        EXPECT_EQ(std::signbit(json.Root().number), std::signbit(c.value)) << c.text;
        EXPECT_EQ(json.Root().integer, c.integer) << c.text;
    }
}

TEST(Json, StringsAreDecodedToUtf8) {
    struct Case {
        const char* text;
        const char* decoded;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00fc\u20AC")", "A\xC3\xBC\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, // a surrogate pair: U+1F600
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"}, // the last code point
        {"\"Gr\xC3\xBCn\"", "Gr\xC3\xBCn"},        // UTF-8 as written passes through
    };
    for (const Case& c : cases) {
        Json json;
        ASSERT_TRUE(json.Parse(c.text, std::strlen(c.text))) << c.text;
        ASSERT_EQ(json.Root().kind, JsonValue::String) << c.text;
        EXPECT_EQ(json.Text(json.Root()), c.decoded) << c.text;
    }
}

TEST(Json, MembersAreFoundByKeyOnlyInObjects) {
    const std::string text = R"({"a":[10,"x"],"b":{"c":true},"": null})";
    Json              json;
    ASSERT_TRUE(json.Parse(text.data(), text.size()));
    const JsonValue& root = json.Root();
    ASSERT_EQ(root.count, 3u);
    EXPECT_EQ(json.Key(root, 1), "b");
    const JsonValue* a = json.Member(root, "a");
    ASSERT_TRUE(a && a->kind == JsonValue::Array && a->count == 2);
    EXPECT_EQ(json.Item(*a, 0).number, 10.0);
    EXPECT_EQ(json.Text(json.Item(*a, 1)), "x");
    EXPECT_EQ(json.Member(root, "")->kind, JsonValue::Null);
    EXPECT_EQ(json.Member(root, "c"), nullptr);
    // An array is no object: it has no members, whatever its items.
    EXPECT_EQ(json.Member(*a, "x"), nullptr);
    EXPECT_FALSE(json.Only(*a, {"x"}));
    EXPECT_TRUE(json.Only(root, {"a", "b", ""}));
    EXPECT_FALSE(json.Only(root, {"a", "b"}));
    // A second document replaces the first.
    ASSERT_TRUE(json.Parse("[]", 2));
    EXPECT_EQ(json.Root().kind, JsonValue::Array);
}

} // namespace
