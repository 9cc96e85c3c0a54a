// Json: a recursive descent over the text, depth-limited, with values, items and strings kept in
// three flat tables; numbers are read with std::from_chars, so each is the nearest double.
#include "tools/convert/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

void AppendUtf8(unsigned code, std::string* out) {
    // The code point is split into 6-bit groups under the UTF-8 lead-byte marks. For example, 0xE9
    // gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | code >> 6);
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | code >> 12);
        *out += char(0x80 | (code >> 6 & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xF0 | code >> 18);
        *out += char(0x80 | (code >> 12 & 0x3F));
        *out += char(0x80 | (code >> 6 & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

// The character that a one-letter escape stands for, or 0 for a letter that is no escape.
char Escaped(char letter) {
    // Zero serves as the "no escape" answer because none of the eight escapes stands for the NUL
    // character.
    switch (letter) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case '/':
        return '/';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

} // namespace

bool Json::Parse(const char* text, size_t size) {
    // The three tables are cleared and the cursor reset, so one Json object can parse several
    // texts in turn; indices from an earlier parse are not valid after this.
    values.clear(), items.clear(), strings.clear();
    p = text, end = text + size;
    uint32_t root = 0;
    if (!ParseValue(0, &root))
        return false;
    // Whitespace may trail the root value, but any other text after it makes the parse fail.
    Space();
    return p == end && root == 0;
}

// This is a linear scan over the object's members, comparing each key with the std::string against
// the C string. It returns nullptr for a non-object or an absent key.
const JsonValue* Json::Member(const JsonValue& object, const char* key) const {
    if (object.kind != JsonValue::Object)
        return nullptr;
    for (uint32_t i = 0; i < object.count; ++i) {
        if (Key(object, i) == key)
            return &Value(object, i);
    }
    return nullptr;
}

// It answers true when every key of the object is among the given names, so an empty object
// passes. A non-object gives false.
bool Json::Only(const JsonValue& object, std::initializer_list<const char*> keys) const {
    if (object.kind != JsonValue::Object)
        return false;
    for (uint32_t i = 0; i < object.count; ++i) {
        bool known = false;
        for (const char* k : keys)
            known = known || Key(object, i) == k;
        if (!known)
            return false;
    }
    return true;
}

void Json::Space() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
}

bool Json::Word(const char* word) {
    // The length check comes before memcmp so that a prefix cut off at the end of the text, such
    // as "tru", fails without reading past end.
    size_t length = std::strlen(word);
    if (size_t(end - p) < length || std::memcmp(p, word, length) != 0)
        return false;
    p += length;
    return true;
}

bool Json::ParseValue(int depth, uint32_t* index) {
    Space();
    if (p == end)
        return false;
    *index = uint32_t(values.size());
    values.emplace_back();
    switch (*p) {
    case '{':
        // The depth is checked before descending, so nesting deeper than depthLimit fails instead
        // of recursing further.
        return depth < depthLimit && ParseObject(depth + 1, *index);
    case '[':
        return depth < depthLimit && ParseArray(depth + 1, *index);
    case '"': {
        std::string text;
        if (!ParseString(&text))
            return false;
        values[*index].kind = JsonValue::String;
        values[*index].first = uint32_t(strings.size());
        strings.push_back(std::move(text));
        return true;
    }
    case 't':
        values[*index].kind = JsonValue::True;
        return Word("true");
    case 'f':
        values[*index].kind = JsonValue::False;
        return Word("false");
    // Only the word is checked here, and no kind is set for null.
    case 'n':
        return Word("null");
    default:
        return ParseNumber(&values[*index]);
    }
}

// After an item: a comma (more follows) or the closing bracket; false for anything else.
bool Json::ListEnd(char close, bool* more) {
    Space();
    // A comma sets more, and the closing bracket clears it. A trailing comma, as in "[1,]", then
    // fails in the next ParseValue, because ']' reaches ParseNumber.
    if (p < end && (*p == ',' || *p == close)) {
        *more = *p++ == ',';
        return true;
    }
    return false;
}

bool Json::ParseArray(int depth, uint32_t index) {
    ++p;
    // Child indices are gathered locally and appended to items only after the last child. This
    // keeps each array's items contiguous even though nested containers append their own items
    // first.
    std::vector<uint32_t> list;
    Space();
    bool more = true;
    if (p < end && *p == ']')
        ++p, more = false;
    while (more) {
        uint32_t item = 0;
        if (!ParseValue(depth, &item))
            return false;
        list.push_back(item);
        if (!ListEnd(']', &more))
            return false;
    }
    // Indexing afresh is needed here because the children's emplace_back calls may have
    // reallocated values.
    JsonValue& array = values[index];
    array.kind = JsonValue::Array;
    array.first = uint32_t(items.size());
    array.count = uint32_t(list.size());
    items.insert(items.end(), list.begin(), list.end());
    return true;
}

// A key given twice is refused (DistinctKeys, once the object is read), as which one counts is
// not agreed; so is a member past the limit.
bool Json::ParseMember(int depth, std::vector<uint32_t>* pairs) {
    Space();
    std::string key;
    if (p == end || *p != '"' || !ParseString(&key))
        return false;
    // The check runs before the key is stored, so an object can hold at most memberLimit members.
    if (pairs->size() / 2 == memberLimit)
        return false;
    // Each member adds two entries: the key's index in strings, then the value's index in values.
    pairs->push_back(uint32_t(strings.size()));
    strings.push_back(std::move(key));
    Space();
    if (p == end || *p != ':')
        return false;
    ++p;
    uint32_t value = 0;
    if (!ParseValue(depth, &value))
        return false;
    pairs->push_back(value);
    return true;
}

// Whether no key of the pairs (key, value, key, value, ...) is given twice: compared pairwise for
// a few, sorted for many.
bool Json::DistinctKeys(const std::vector<uint32_t>& pairs) const {
    size_t count = pairs.size() / 2;
    // Up to 16 keys need at most 120 comparisons and no allocation. Larger objects sort pointers
    // to the keys, so any duplicates end up adjacent.
    if (count <= 16) {
        for (size_t i = 0; i < count; ++i)
            for (size_t k = i + 1; k < count; ++k)
                if (strings[pairs[2 * i]] == strings[pairs[2 * k]])
                    return false;
        return true;
    }
    std::vector<const std::string*> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = &strings[pairs[2 * i]];
    std::sort(keys.begin(), keys.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    for (size_t i = 1; i < count; ++i)
        if (*keys[i] == *keys[i - 1])
            return false;
    return true;
}

bool Json::ParseObject(int depth, uint32_t index) {
    ++p;
    std::vector<uint32_t> pairs;
    Space();
    bool more = true;
    if (p < end && *p == '}')
        ++p, more = false;
    while (more) {
        if (!ParseMember(depth, &pairs) || !ListEnd('}', &more))
            return false;
    }
    if (!DistinctKeys(pairs))
        return false;
    JsonValue& object = values[index];
    object.kind = JsonValue::Object;
    object.first = uint32_t(items.size());
    // The count is in members, but 2 * count entries go into items, interleaved as key, value.
    object.count = uint32_t(pairs.size() / 2);
    items.insert(items.end(), pairs.begin(), pairs.end());
    return true;
}

// Four hexadecimal digits.
bool Json::ParseUnit(unsigned* unit) {
    // All four bytes are checked up front, so the loop can advance p without testing end.
    if (end - p < 4)
        return false;
    *unit = 0;
    // For example, "00e9" builds 0x0, 0x0, 0xE, then 0xE9.
    for (int i = 0; i < 4; ++i) {
        int digit = HexDigit(*p++);
        if (digit < 0)
            return false;
        *unit = *unit << 4 | unsigned(digit);
    }
    return true;
}

// The escape after a backslash; a \u escape of a surrogate half must be followed by its other half.
bool Json::ParseEscape(std::string* out) {
    if (p == end)
        return false;
    char letter = *p++;
    if (letter != 'u') {
        char c = Escaped(letter);
        if (c)
            *out += c;
        return c != 0;
    }
    unsigned code = 0, low = 0;
    if (!ParseUnit(&code) || code == 0 || (code >= 0xDC00 && code < 0xE000))
        return false;
    if (code >= 0xD800 && code < 0xDC00) {
        if (!Word("\\u") || !ParseUnit(&low) || low < 0xDC00 || low >= 0xE000)
            return false;
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
        // AppendUtf8 then writes as four bytes.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(code, out);
    return true;
}

// A string with its escapes decoded into UTF-8; a control character is refused.
bool Json::ParseString(std::string* out) {
    ++p;
    for (;;) {
        const char* run = p;
        // Plain characters are copied in one run up to a quote, a backslash or a byte below 0x20.
        // Only escapes are handled one at a time.
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
        out->append(run, p);
        // Reaching the end without a closing quote also fails.
        if (p == end || static_cast<unsigned char>(*p) < 0x20)
            return false;
        if (*p++ == '"')
            return true;
        if (!ParseEscape(out))
            return false;
    }
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, read as the nearest double; a number too large
// or too small for a double is refused.
bool Json::ParseNumber(JsonValue* value) {
    const char* start = p;
    // The grammar is checked by hand before from_chars, so text like "01" or "1." is not taken as
    // a number. After "0" the scan stops, and the caller then meets the stray "1".
    if (p < end && *p == '-')
        ++p;
    if (p == end || !Digit(*p))
        return false;
    if (*p == '0')
        ++p;
    else
        while (p < end && Digit(*p))
            ++p;
    bool integer = true;
    if (p < end && *p == '.') {
        ++p, integer = false;
        if (p == end || !Digit(*p))
            return false;
        while (p < end && Digit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p, integer = false;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !Digit(*p))
            return false;
        while (p < end && Digit(*p))
            ++p;
    }
    double number = 0;
    auto   read = std::from_chars(start, p, number);
    // An out-of-range result sets ec, and the isfinite check refuses any infinity or NaN that
    // would still come through.
    if (read.ec != std::errc() || read.ptr != p || !std::isfinite(number))
        return false;
    value->kind = JsonValue::Number;
    value->number = number;
    // Integer means there was no fraction or exponent and at most 15 characters, sign included.
    // For example, "-12345678901234" qualifies, while "1e2" and any 16-character number do not.
    value->integer = integer && p - start <= 15;
    return true;
}
