// Json: a JSON reader for the converter's own model readers. The whole text becomes one table of
// values held by the document; it does not write JSON, keep comments or trailing commas (it
// refuses them), or take anything beyond plain JSON text, and it knows nothing of any model format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The value of a hexadecimal digit of either case, or -1 for any other character (the reader's
// \u escapes; a model reader's percent-encoded names).
int HexDigit(char c);

// One value of a document. An array's items and an object's key and value pairs (two entries
// each, the key an index into the document's strings) are a run of the document's items from
// first; a string's text is the document's string first.
struct JsonValue {
    enum Kind : uint8_t { Null, False, True, Number, String, Array, Object };
    Kind     kind = Null;
    bool     integer = false;      // a number of at most 15 characters without fraction or exponent
    double   number = 0;           // the nearest double to the number written
    uint32_t first = 0, count = 0; // Array: items; Object: pairs; String: index into strings
};

class Json {
public:
    static constexpr int    depthLimit = 64;     // nesting of arrays and objects
    static constexpr size_t memberLimit = 65536; // members of one object

    // Reads the text as one JSON value (the document's value 0), replacing what was held. False
    // when it is not JSON, nests deeper than depthLimit, gives an object more than memberLimit
    // members or one key twice, holds a string with a control character, a zero character or a
    // lone surrogate half, or a number beyond a double's range; what was read is then of no use.
    bool Parse(const char* text, size_t size);

    const JsonValue& Root() const { return values[0]; }
    const JsonValue& Item(const JsonValue& array, uint32_t i) const {
        return values[items[array.first + i]];
    }
    // The object's key and value of pair i.
    const std::string& Key(const JsonValue& object, uint32_t i) const {
        return strings[items[object.first + 2 * i]];
    }
    const JsonValue& Value(const JsonValue& object, uint32_t i) const {
        return values[items[object.first + 2 * i + 1]];
    }
    // A string value's text, UTF-8 with its escapes decoded.
    const std::string& Text(const JsonValue& string) const { return strings[string.first]; }

    // The object's member named key, or null (also when value is no object).
    const JsonValue* Member(const JsonValue& object, const char* key) const;
    // True when the value is an object whose keys are all among keys.
    bool Only(const JsonValue& object, std::initializer_list<const char*> keys) const;

private:
    void Space();
    bool Word(const char* word);
    bool ParseValue(int depth, uint32_t* index);
    bool ParseArray(int depth, uint32_t index);
    bool ParseObject(int depth, uint32_t index);
    bool ParseMember(int depth, std::vector<uint32_t>* pairs);
    bool ParseString(std::string* out);
    bool ParseEscape(std::string* out);
    bool ParseUnit(unsigned* unit);
    bool ParseNumber(JsonValue* value);
    bool ListEnd(char close, bool* more);
    bool DistinctKeys(const std::vector<uint32_t>& pairs) const;

    std::vector<JsonValue>   values;
    std::vector<uint32_t>    items;
    std::vector<std::string> strings;
    const char *             p = nullptr, *end = nullptr;
};
