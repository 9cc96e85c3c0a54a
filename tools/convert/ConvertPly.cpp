// A reader of our own for PLY files (ascii, binary little endian and binary big endian), split by
// path: the header, the values of each format, the vertex and face elements, the faces cut into
// triangles, then the record. Its record becomes (through SceneFromRecord) the scene that the
// importer builds for these files after ConvertImportFlags and FinishMeshes: the same values to
// the bit (ascii numbers go through the importer's own number reader), the same triangles, and a
// file without faces as points. It reads the bytes once, keeps nothing per vertex or face beyond
// the record's own lists, and makes no importer types. Faces of more than four corners that are
// not plainly convex, triangle strips, material elements and per-face texture coordinates are
// left to the importer.
#include "tools/convert/OwnReaders.h"

#include <assimp/fast_atof.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// ---- the header ----

enum class Type : uint8_t { None, Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

struct TypeName {
    const char* name;
    Type        type;
};

const TypeName typeNames[] = {
    {"char", Type::Int8},       {"int8", Type::Int8},       {"uchar", Type::UInt8},
    {"uint8", Type::UInt8},     {"short", Type::Int16},     {"int16", Type::Int16},
    {"ushort", Type::UInt16},   {"uint16", Type::UInt16},   {"int", Type::Int32},
    {"int32", Type::Int32},     {"uint", Type::UInt32},     {"uint32", Type::UInt32},
    {"float", Type::Float32},   {"float32", Type::Float32}, {"double", Type::Float64},
    {"float64", Type::Float64},
};

Type TypeNamed(std::string_view name) {
    for (const TypeName& t : typeNames)
        if (name == t.name)
            return t.type;
    return Type::None;
}

size_t SizeOf(Type type) {
    switch (type) {
    case Type::Int8:
    case Type::UInt8:
        return 1;
    case Type::Int16:
    case Type::UInt16:
        return 2;
    case Type::Int32:
    case Type::UInt32:
    case Type::Float32:
        return 4;
    case Type::Float64:
        return 8;
    case Type::None:
        break;
    }
    return 0;
}

bool IsReal(Type type) {
    return type == Type::Float32 || type == Type::Float64;
}

// What a vertex value gives: a coordinate of the position or the normal, a colour channel or a
// texture coordinate; the order of a vertex's values in ReadVertices.
enum Role : uint8_t { X, Y, Z, NX, NY, NZ, Red, Green, Blue, Alpha, U, V, Unused };

struct RoleName {
    const char* name;
    Role        role;
};

// The vertex properties the importer takes, by name (its texture coordinates under four names).
const RoleName roleNames[] = {
    {"x", X},         {"y", Y},         {"z", Z},         {"nx", NX},     {"ny", NY},
    {"nz", NZ},       {"red", Red},     {"green", Green}, {"blue", Blue}, {"alpha", Alpha},
    {"r", Red},       {"g", Green},     {"b", Blue},      {"u", U},       {"s", U},
    {"tx", U},        {"texture_u", U}, {"v", V},         {"t", V},       {"ty", V},
    {"texture_v", V},
};

Role RoleNamed(std::string_view name) {
    for (const RoleName& r : roleNames)
        if (name == r.name)
            return r.role;
    return Unused;
}

// Names are views into the file's bytes, which outlive the reading.
struct Property {
    std::string_view name;
    Type             type = Type::None;  // the value's, or a list's items'
    Type             count = Type::None; // a list's count; None for a single value
    Role             role = Unused;      // for the vertex element's single values
    bool             read = false;       // a value (or a list) that the reader takes
};

struct Element {
    std::string_view      name;
    uint32_t              count = 0;
    std::vector<Property> properties;
};

enum class Format : uint8_t { Ascii, LittleEndian, BigEndian };

struct Header {
    Format               format = Format::Ascii;
    std::vector<Element> elements;
    std::string_view     texture;  // the last comment TextureFile's name, or empty
    size_t               body = 0; // the offset of the first byte after end_header's line
};

OwnRead Broken(std::string* problem, const std::string& why) {
    *problem = why;
    return OwnRead::Broken;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "...\"" : "\"");
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The next word of text (spaces and tabs apart), taken off its front; empty when none is left.
std::string_view Word(std::string_view* text) {
    size_t start = 0;
    while (start < text->size() && Blank((*text)[start]))
        ++start;
    size_t stop = start;
    while (stop < text->size() && !Blank((*text)[stop]))
        ++stop;
    std::string_view word = text->substr(start, stop - start);
    text->remove_prefix(stop);
    return word;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The lines of the header, each without its line end (LF or CRLF); at is the next line's start.
struct HeaderLines {
    const char* at;
    const char* end;
    bool        Next(std::string_view* line) {
               if (at == end)
            return false;
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
               const char* next = stop ? stop + 1 : end;
               *line = std::string_view(at, size_t((stop ? stop : end) - at));
               at = next;
               return true;
    }
};

bool Count(std::string_view text, uint32_t* count) {
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    *count = uint32_t(value);
    return value <= 0xffffffffu;
}

OwnRead PropertyLine(std::string_view rest, Header* out, std::string* problem) {
    if (out->elements.empty())
        return Broken(problem, "a property line comes before any element line");
    Property         property;
    std::string_view type = Word(&rest);
    if (type == "list") {
        std::string_view count = Word(&rest);
        property.count = TypeNamed(count);
        if (property.count == Type::None || IsReal(property.count))
            return Broken(problem, "a list's count type " + Quoted(count) +
                                       " is not one of PLY's integer types");
        type = Word(&rest);
    }
    property.type = TypeNamed(type);
    property.name = Word(&rest);
    if (property.type == Type::None)
        return Broken(problem, "property " + Quoted(property.name) + ": its type " + Quoted(type) +
                                   " is not one of PLY's");
    if (property.name.empty())
        return Broken(problem, "a property line gives no name");
    out->elements.back().properties.push_back(property);
    return OwnRead::Taken;
}

// One header line after the first; *done at end_header.
OwnRead HeaderLine(std::string_view line, bool* format, Header* out, bool* done,
                   std::string* problem) {
    std::string_view rest = line, word = Word(&rest);
    if (word == "end_header") {
        *done = true;
        return *format ? OwnRead::Taken : Broken(problem, "the header has no format line");
    }
    if (word == "format") {
        std::string_view kind = Word(&rest);
        if (*format)
            return Broken(problem, "the header has two format lines");
        *format = true;
        if (kind == "ascii")
            out->format = Format::Ascii;
        else if (kind == "binary_little_endian")
            out->format = Format::LittleEndian;
        else if (kind == "binary_big_endian")
            out->format = Format::BigEndian;
        else
            return Broken(problem, "the format " + Quoted(kind) +
                                       " is not ascii, binary_little_endian or binary_big_endian");
        return OwnRead::Taken;
    }
    if (word == "element") {
        Element          element;
        std::string_view count;
        element.name = Word(&rest);
        count = Word(&rest);
        if (!Count(count, &element.count))
            return Broken(problem, "element " + Quoted(element.name) + ": its count " +
                                       Quoted(count) + " is not a number from 0 to 4294967295");
        out->elements.push_back(element);
        return OwnRead::Taken;
    }
    if (word == "property")
        return PropertyLine(rest, out, problem);
    if (word == "comment" && Word(&rest) == "TextureFile")
        out->texture = Trimmed(rest);
    return OwnRead::Taken; // comments, obj_info and lines of no keyword hold nothing of the model
}

// The header, up to the line end after end_header.
OwnRead ReadHeader(const char* text, size_t size, Header* out, std::string* problem) {
    if (size == 0)
        return Broken(problem, "the file is empty");
    HeaderLines      lines{text, text + size};
    std::string_view line;
    lines.Next(&line);
    std::string_view rest = line, magic = Word(&rest);
    if (magic.size() != 3 || (magic[0] | 0x20) != 'p' || (magic[1] | 0x20) != 'l' ||
        (magic[2] | 0x20) != 'y' || !Word(&rest).empty())
        return Broken(problem, "it does not start with a \"ply\" line");
    bool format = false, done = false;
    while (!done && lines.Next(&line)) {
        OwnRead read = HeaderLine(line, &format, out, &done, problem);
        if (read != OwnRead::Taken)
            return read;
    }
    if (!done)
        return Broken(problem, "the header has no end_header line");
    out->body = size_t(lines.at - text);
    return OwnRead::Taken;
}

// ---- which elements are read ----

// The element indices of the vertices and faces (-1: none) and the face's corner list.
struct Plan {
    int    vertex = -1, face = -1;
    int    corners = -1; // the face element's vertex_indices (or vertex_index) list
    bool   normals = false, colours = false, coordinates = false;
    size_t perFace = 0; // the fewest bytes (or characters) a face of three corners takes
};

// The least that an instance of the element takes: in a binary file each value's bytes and each
// list's count; in an ascii one a line of a word, and a character and a space or line end for
// each value that is read.
size_t Smallest(const Element& element, Format format) {
    size_t least = 0, read = 0;
    for (const Property& p : element.properties) {
        least += SizeOf(p.count != Type::None ? p.count : p.type);
        read += p.read;
    }
    if (format != Format::Ascii || element.properties.empty())
        return least;
    return 2 * std::max<size_t>(read, 1);
}

// Finds the vertex and face elements and what their properties give; Declined for what only the
// importer reads, Broken for a file whose counts its bytes cannot hold.
OwnRead MakePlan(Header* header, size_t size, Plan* plan, std::string* problem) {
    for (size_t e = 0; e < header->elements.size(); ++e) {
        std::string_view name = header->elements[e].name;
        if (name == "tristrips" || name == "material" || (name == "vertex" && plan->vertex >= 0) ||
            (name == "face" && plan->face >= 0))
            return OwnRead::Declined;
        if (name == "vertex")
            plan->vertex = int(e);
        if (name == "face")
            plan->face = int(e);
    }
    if (plan->vertex < 0)
        return Broken(problem, "the header declares no vertex element");
    if (plan->face >= 0 && plan->face < plan->vertex)
        return OwnRead::Declined; // the importer refuses faces before their vertices
    Element& vertex = header->elements[size_t(plan->vertex)];
    if (vertex.count == 0)
        return Broken(problem, "the file holds no vertices");
    bool position[3] = {false, false, false};
    for (Property& p : vertex.properties) {
        if (p.count != Type::None)
            continue;
        p.role = RoleNamed(p.name);
        p.read = p.role != Unused;
        if (p.role <= Z)
            position[p.role] = true;
        plan->normals |= p.role >= NX && p.role <= NZ;
        plan->colours |= p.role >= Red && p.role <= Alpha;
        plan->coordinates |= p.role == U || p.role == V;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!position[axis])
            return Broken(problem,
                          std::string("the vertices have no ") + "xyz"[axis] + " coordinate");
    }
    if (plan->face >= 0) {
        Element& face = header->elements[size_t(plan->face)];
        for (size_t p = 0; p < face.properties.size(); ++p) {
            Property& property = face.properties[p];
            if (property.count == Type::None)
                continue;
            if (property.name == "texcoord")
                return OwnRead::Declined;
            if (property.name == "vertex_indices" || property.name == "vertex_index") {
                if (plan->corners >= 0)
                    face.properties[size_t(plan->corners)].read = false; // the last one counts
                property.read = true;
                plan->corners = int(p);
                plan->perFace = header->format == Format::Ascii
                                    ? 8
                                    : SizeOf(property.count) + 3 * SizeOf(property.type);
            }
        }
    }
    // Every element's instances at their smallest must fit in the bytes after the header (an
    // ascii file's last line may go without its line end).
    size_t left = size - header->body + (header->format == Format::Ascii ? 1 : 0);
    for (const Element& element : header->elements) {
        size_t least = Smallest(element, header->format);
        if (least > 0 && element.count > left / least)
            return Broken(problem, "element " + Quoted(element.name) + ": " +
                                       std::to_string(element.count) + " of them take at least " +
                                       std::to_string(uint64_t(element.count) * least) +
                                       " bytes, and the file holds " +
                                       std::to_string(size - header->body) + " after its header");
        left -= element.count * least;
    }
    return OwnRead::Taken;
}

// ---- values ----

// A number for a message: an integer as one, anything else as %g gives it.
std::string NumberText(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(int64_t(value));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool HostBigEndian() {
    const uint16_t one = 1;
    unsigned char  first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

template <typename T> T Load(const unsigned char* at, bool swap) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, at, sizeof bytes);
    if (swap)
        std::reverse(bytes, bytes + sizeof bytes);
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The value of the type at, its bytes swapped when the file's byte order is not the machine's.
double Decode(const unsigned char* at, Type type, bool swap) {
    switch (type) {
    case Type::Int8:
        return int8_t(at[0]);
    case Type::UInt8:
        return at[0];
    case Type::Int16:
        return Load<int16_t>(at, swap);
    case Type::UInt16:
        return Load<uint16_t>(at, swap);
    case Type::Int32:
        return Load<int32_t>(at, swap);
    case Type::UInt32:
        return Load<uint32_t>(at, swap);
    case Type::Float32:
        return Load<float>(at, swap);
    case Type::Float64:
        return Load<double>(at, swap);
    case Type::None:
        break;
    }
    return 0.0;
}

// The values of a binary body, read in order from a cursor that never passes its end. Every
// value of every type fits a double exactly.
class BinaryValues {
public:
    BinaryValues(const unsigned char* at, const unsigned char* end, bool swap)
        : at(at), end(end), swap(swap) {}

    bool               Instance() { return true; }
    const std::string& Problem() const { return problem; }

    bool Value(Type type, double* value) {
        if (size_t(end - at) < SizeOf(type))
            return Fail("the file ends within it");
        *value = Decode(at, type, swap);
        at += SizeOf(type);
        return true;
    }
    bool Skip(Type type, uint64_t count = 1) {
        if (count > size_t(end - at) / SizeOf(type))
            return Fail("the file ends within it");
        at += count * SizeOf(type);
        return true;
    }
    // A list's count, which its items must fit in the bytes left.
    bool ListCount(Type type, Type item, uint32_t* count) {
        double value;
        if (!Value(type, &value))
            return false;
        if (value < 0 || value > double(size_t(end - at) / SizeOf(item)))
            return Fail("its list of " + NumberText(value) + " values runs past the file's end");
        *count = uint32_t(value);
        return true;
    }
    bool SkipList(Type type, Type item) {
        uint32_t count;
        return ListCount(type, item, &count) && Skip(item, count);
    }
    // count instances of an element whose values have fixed sizes, size bytes each.
    bool SkipFixed(uint64_t count, size_t size) { return Block(count, size) != nullptr; }
    // The start of the next count * size bytes, which the cursor passes; null past the end.
    const unsigned char* Block(uint64_t count, size_t size) {
        if (size > 0 && count > size_t(end - at) / size)
            return Fail("the file ends within them"), nullptr;
        const unsigned char* start = at;
        at += count * size;
        return start;
    }
    size_t Left() const { return size_t(end - at); }
    bool   Swapped() const { return swap; }

private:
    bool Fail(const std::string& why) {
        problem = why;
        return false;
    }

    const unsigned char *at, *end;
    bool                 swap;
    std::string          problem;
};

// What the importer's number reader would throw; the text is checked first, so it never is.
struct NumberFault {
    template <typename... Any> explicit NumberFault(Any&&...) {}
};

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

bool NoCaseIs(std::string_view text, const char* word) {
    size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if ((text[i] | 0x20) != word[i])
            return false;
    return true;
}

// A real number as the importer's reader takes it whole: [+-] then nan, inf or infinity, or
// digits with a fraction after a point or a comma (or a point alone after them), and an exponent
// of at least one digit. The reader cannot count more than 19 digits before the point or in the
// exponent (it logs the text as a C string and reads 0), so those are not taken either.
bool RealText(std::string_view text) {
    size_t           i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string_view body = text.substr(i);
    if (NoCaseIs(body, "nan") || NoCaseIs(body, "inf") || NoCaseIs(body, "infinity"))
        return true;
    auto digits = [&]() {
        size_t from = i;
        while (i < text.size() && Digit(text[i]))
            ++i;
        return i - from;
    };
    size_t whole = digits();
    if (whole > 19)
        return false;
    bool point = i < text.size() && (text[i] == '.' || text[i] == ',');
    if (point && i + 1 < text.size() && Digit(text[i + 1])) {
        ++i;
        digits();
    } else if (point && text[i] == '.' && whole > 0) {
        ++i;
    } else if (whole == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = digits();
        if (exponent == 0 || exponent > 19)
            return false;
    }
    return i == text.size();
}

// The values of an ascii body: each instance of an element is one line (blank lines are passed
// over), its values words of that line. Values missing at the end of a line are there for the
// properties that nothing reads (as some files leave out a list their header declares); a value
// that is read must be there.
class AsciiValues {
public:
    AsciiValues(const char* at, const char* end) : next(at), end(end) {}

    const std::string& Problem() const { return problem; }

    // Moves to the next line that holds a word; false at the end of the file.
    bool Instance() {
        while (next < end) {
            const char* stop =
                static_cast<const char*>(std::memchr(next, '\n', size_t(end - next)));
            at = next;
            lineEnd = stop ? stop : end;
            next = stop ? stop + 1 : end;
            while (at < lineEnd && Blank(*at))
                ++at;
            if (at < lineEnd)
                return true;
        }
        return Fail("the file ends before it");
    }
    bool Value(Type type, double* value) {
        std::string_view word;
        if (!Take(&word))
            return Fail("its line ends before all its values");
        return IsReal(type) ? Real(word, type, value) : Integer(word, type, value);
    }
    bool Skip(Type, uint64_t count = 1) {
        std::string_view word;
        for (uint64_t i = 0; i < count && Take(&word); ++i) {
        }
        return true;
    }
    bool ListCount(Type type, Type, uint32_t* count) {
        double value;
        if (!Value(type, &value))
            return false;
        if (value < 0 || value > double(lineEnd - at + 1) / 2)
            return Fail("its list of " + NumberText(value) + " values does not fit in its line");
        *count = uint32_t(value);
        return true;
    }
    bool SkipList(Type type, Type item) {
        std::string_view word;
        if (!Take(&word))
            return true;
        double count;
        return Integer(word, type, &count) && Skip(item, uint64_t(std::max(count, 0.0)));
    }
    bool SkipFixed(uint64_t count, size_t) {
        for (uint64_t i = 0; i < count; ++i)
            if (!Instance())
                return false;
        return true;
    }

private:
    bool Take(std::string_view* word) {
        while (at < lineEnd && Blank(*at))
            ++at;
        const char* start = at;
        while (at < lineEnd && !Blank(*at))
            ++at;
        *word = std::string_view(start, size_t(at - start));
        return at > start;
    }
    bool Real(std::string_view word, Type type, double* value) {
        if (!RealText(word))
            return Fail(Quoted(word) + " is not a number");
        // The reader looks one character past a number, which must be there to look at.
        char        copy[64];
        const char* text = word.data();
        if (text + word.size() == end) {
            if (word.size() >= sizeof copy)
                return Fail(Quoted(word) + " is not a number");
            std::memcpy(copy, word.data(), word.size());
            copy[word.size()] = 0;
            text = copy;
        }
        const char* stop;
        if (type == Type::Float32) {
            float real = 0;
            stop = Assimp::fast_atoreal_move<float, NumberFault>(text, real, true);
            *value = real;
        } else {
            stop = Assimp::fast_atoreal_move<double, NumberFault>(text, *value, true);
        }
        return stop == text + word.size() ? true : Fail(Quoted(word) + " is not a number");
    }
    // An integer of at most 32 bits, as the type holds it (a negative one for signed types only).
    bool Integer(std::string_view word, Type type, double* value) {
        bool   negative = !word.empty() && word[0] == '-';
        size_t i = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
        if (i == word.size() || word.size() - i > 10)
            return Fail(Quoted(word) + " is not an integer");
        int64_t magnitude = 0;
        for (; i < word.size(); ++i) {
            if (!Digit(word[i]))
                return Fail(Quoted(word) + " is not an integer");
            magnitude = magnitude * 10 + (word[i] - '0');
        }
        bool isSigned = type == Type::Int8 || type == Type::Int16 || type == Type::Int32;
        if (isSigned ? magnitude > (negative ? 2147483648 : 2147483647)
                     : (negative && magnitude > 0) || magnitude > 4294967295)
            return Fail(Quoted(word) + " is out of its type's range");
        *value = double(negative ? -magnitude : magnitude);
        return true;
    }
    bool Fail(const std::string& why) {
        problem = why;
        return false;
    }

    const char *next, *end;
    const char *at = nullptr, *lineEnd = nullptr;
    std::string problem;
};

// ---- faces into triangles ----

const uint32_t none = 0xffffffffu;

// A unit vector from one point towards another, as the importer normalises one: a zero length
// leaves it as it is, and the division is a multiplication by the reciprocal.
Vector3 Toward(const Vector3& to, const Vector3& from) {
    Vector3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
    float   length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f)
        return d;
    float inverse = 1.0f / length;
    return {d.x * inverse, d.y * inverse, d.z * inverse};
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A polygon of more than four corners seen in a coordinate plane, as the importer sees it to cut
// it: on the plane most across its normal (for a normal between two axes, on either), its
// coordinates swapped where the normal faces away so that it runs counter-clockwise.
class PolygonView {
public:
    static constexpr size_t most = 256; // corners checked; a larger polygon goes to the importer

    PolygonView(const std::vector<Vector3>& positions, const uint32_t* corners, size_t count)
        : positions(positions), corners(corners), count(count) {
        for (size_t i = 0; i < count; ++i) {
            const Vector3 &a = positions[corners[i]], &b = positions[corners[(i + 1) % count]];
            normal[0] += double(a.y) * b.z - double(a.z) * b.y;
            normal[1] += double(a.z) * b.x - double(a.x) * b.z;
            normal[2] += double(a.x) * b.y - double(a.y) * b.x;
        }
    }

    // True when the importer's ear cutting makes of it the triangles (n-1, k, k+1) for k from 0
    // to n-4 and then (n-3, n-2, n-1): the polygon turns left at every corner, by clearly more
    // than rounding, in every plane the importer may see it in, and no corner lies near one of
    // those triangles or makes it thin.
    bool PlainlyConvex() const {
        double largest =
            std::max({std::fabs(normal[0]), std::fabs(normal[1]), std::fabs(normal[2])});
        if (count > most || !(largest > 0))
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(normal[axis]) >= 0.999 * largest && !ConvexOn(axis))
                return false;
        }
        return true;
    }

private:
    struct Point {
        double x, y;
    };
    // Corner i on the plane across the axis.
    Point At(size_t i, int axis) const {
        const Vector3& p = positions[corners[i % count]];
        double         c[3] = {p.x, p.y, p.z};
        int            u = (axis + 1) % 3, v = (axis + 2) % 3;
        return normal[axis] < 0 ? Point{c[v], c[u]} : Point{c[u], c[v]};
    }
    // How far c lies left of the line from a to b, over the line's length and scale.
    static double Left(Point a, Point b, Point c, double scale) {
        double dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
        return length > 0 ? (dx * (c.y - a.y) - dy * (c.x - a.x)) / (length * scale) : 0.0;
    }
    bool ConvexOn(int axis) const {
        const double margin = 1e-4;
        double       scale = 0;
        for (size_t i = 0; i < count; ++i) {
            Point a = At(i, axis), b = At(i + 1, axis);
            scale = std::max(scale, std::hypot(b.x - a.x, b.y - a.y));
        }
        for (size_t i = 0; i < count; ++i) { // every corner turns left
            if (!(Left(At(i, axis), At(i + 1, axis), At(i + 2, axis), scale) > margin))
                return false;
        }
        // Each triangle the cutting makes: no other corner near its sides, and its corner k not
        // on a line through the other two (the cutting passes over such an ear).
        for (size_t k = 0; k + 3 < count; ++k) {
            Point  first = At(count - 1, axis), ear = At(k, axis), next = At(k + 1, axis);
            double toFirst = std::hypot(first.x - ear.x, first.y - ear.y),
                   toNext = std::hypot(next.x - ear.x, next.y - ear.y);
            double sine =
                ((first.x - ear.x) * (next.y - ear.y) - (first.y - ear.y) * (next.x - ear.x)) /
                (toFirst * toNext);
            if (!(std::fabs(sine) > 0.01) || !(Left(first, ear, next, scale) > margin) ||
                !(Left(ear, next, first, scale) > margin) ||
                !(Left(next, first, ear, scale) > margin))
                return false;
            for (size_t j = 0; j + 1 < count; ++j) {
                if (j == k || j == k + 1)
                    continue;
                Point  p = At(j, axis);
                double inside = std::min({Left(first, ear, p, scale), Left(ear, next, p, scale),
                                          Left(next, first, p, scale)});
                if (!(inside < -margin))
                    return false;
            }
        }
        return true;
    }

    const std::vector<Vector3>& positions;
    const uint32_t*             corners;
    size_t                      count;
    double                      normal[3] = {0, 0, 0}; // Newell's: twice the area, projected
};

// Faces cut into triangles as the importer's triangulation cuts them: a triangle stays as it is,
// a quad is cut along the diagonal from its concave corner (the first corner when it has none).
// Once a mesh holds a face of more than three corners, the importer starts the triangles of each
// such face with one corner and turns a triangle after it that would start with the same corner,
// so that consecutive triangles sharing a first corner are known to make one polygon; the
// triangles read before the first quad are turned so when it comes.
class Triangles {
public:
    explicit Triangles(const std::vector<Vector3>& positions) : positions(positions) {}

    // The face's triangles; false for a face of more than four corners that is not plainly convex
    // (PolygonView), which only the importer cuts as it does.
    bool Add(const uint32_t* corners, size_t count) {
        if (count < 3) {
            ++skipped;
            return true;
        }
        if (count == 3) {
            Triangle(corners[0], corners[1], corners[2]);
            return true;
        }
        if (count > 4 && !PolygonView(positions, corners, count).PlainlyConvex())
            return false;
        if (!marked)
            Mark();
        if (count == 4) {
            Quad(corners);
            return true;
        }
        for (size_t k = 0; k + 3 < count; ++k)
            Triangle(corners[count - 1], corners[k], corners[k + 1]);
        Triangle(corners[count - 3], corners[count - 2], corners[count - 1]);
        return true;
    }
    std::vector<uint32_t> list;        // three vertex indices each
    size_t                skipped = 0; // faces of fewer than three corners

private:
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        if (marked && a == lastFirst) {
            list.insert(list.end(), {c, a, b});
            lastFirst = c;
            return;
        }
        list.insert(list.end(), {a, b, c});
        lastFirst = a;
    }
    void Mark() {
        marked = true;
        lastFirst = none;
        for (size_t t = 0; t < list.size(); t += 3) {
            uint32_t* corner = &list[t];
            if (corner[0] == lastFirst)
                std::rotate(corner, corner + 2, corner + 3); // a b c -> c a b
            lastFirst = corner[0];
        }
    }
    void Quad(const uint32_t* q) {
        unsigned start = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const Vector3& at = positions[q[i]];
            Vector3        left = Toward(positions[q[(i + 3) % 4]], at);
            Vector3        diagonal = Toward(positions[q[(i + 2) % 4]], at);
            Vector3        right = Toward(positions[q[(i + 1) % 4]], at);
            float          angle = std::acos(Dot(left, diagonal)) + std::acos(Dot(right, diagonal));
            if (angle > 3.1415926538f) {
                start = i;
                break;
            }
        }
        uint32_t a = q[start], b = q[(start + 1) % 4], c = q[(start + 2) % 4],
                 d = q[(start + 3) % 4];
        if (a == lastFirst) // both triangles start at the opposite corner instead
            list.insert(list.end(), {c, a, b, c, d, a});
        else
            list.insert(list.end(), {a, b, c, a, c, d});
        lastFirst = list[list.size() - 3];
    }

    const std::vector<Vector3>& positions;
    bool                        marked = false;
    uint32_t                    lastFirst = none;
};

// ---- the elements ----

// A colour channel from 0 to 1: 8- and 16-bit integers over their type's range (signed ones moved
// up by half of it, as the importer moves them), 32-bit integers as 0 to 255 as the files that
// use them mean them (the importer reads those as 0 to 65535 and as a half more than 0 to 255),
// reals as they are.
float Channel(double value, Type type) {
    switch (type) {
    case Type::UInt8:
        return float(value) / 255.0f;
    case Type::Int8:
        return float(value + 127) / 255.0f;
    case Type::UInt16:
        return float(value) / 65535.0f;
    case Type::Int16:
        return float(value + 32767) / 65535.0f;
    case Type::Int32:
    case Type::UInt32:
        return float(value) / 255.0f;
    default:
        return float(value);
    }
}

std::string Where(const char* what, uint64_t index, uint32_t count) {
    return std::string(what) + " " + std::to_string(index) + " (of " + std::to_string(count) + ")";
}

// A vertex's values in Role order: alpha 1 and everything else 0 where the file gives none.
struct Vertex {
    float value[Unused] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    void  Set(Role role, Type type, double number) {
         value[role] = role >= Red && role <= Alpha ? Channel(number, type) : float(number);
    }
};

void ReserveVertices(uint32_t count, const Plan& plan, ModelMesh* mesh) {
    mesh->positions.reserve(count);
    mesh->normals.reserve(plan.normals ? count : 0);
    mesh->colours.reserve(plan.colours ? count : 0);
    mesh->textureCoordinates.reserve(plan.coordinates ? count : 0);
}

void AddVertex(const Vertex& vertex, const Plan& plan, ModelMesh* mesh) {
    const float* value = vertex.value;
    mesh->positions.push_back({value[X], value[Y], value[Z]});
    if (plan.normals)
        mesh->normals.push_back({value[NX], value[NY], value[NZ]});
    if (plan.colours)
        mesh->colours.push_back({value[Red], value[Green], value[Blue], value[Alpha]});
    if (plan.coordinates)
        mesh->textureCoordinates.push_back({value[U], 1.0f - value[V], 0.0f});
}

template <typename Values>
OwnRead ReadVertices(const Element& element, const Plan& plan, Values* values, ModelMesh* mesh,
                     std::string* problem) {
    ReserveVertices(element.count, plan, mesh);
    for (uint32_t v = 0; v < element.count; ++v) {
        Vertex vertex;
        bool   read = values->Instance();
        for (size_t p = 0; read && p < element.properties.size(); ++p) {
            const Property& property = element.properties[p];
            double          number = 0;
            if (property.count != Type::None) {
                read = values->SkipList(property.count, property.type);
            } else if (property.role == Unused) {
                read = values->Skip(property.type);
            } else {
                read = values->Value(property.type, &number);
                vertex.Set(property.role, property.type, number);
            }
        }
        if (!read)
            return Broken(problem, Where("vertex", v, element.count) + ": " + values->Problem());
        AddVertex(vertex, plan, mesh);
    }
    return OwnRead::Taken;
}

// The binary vertices of an element without lists: one block, each value read at its offset in
// its vertex's bytes, those that nothing reads not at all.
OwnRead ReadFixedVertices(const Element& element, const Plan& plan, BinaryValues* values,
                          ModelMesh* mesh, std::string* problem) {
    struct Field {
        size_t offset;
        Type   type;
        Role   role;
    };
    std::vector<Field> fields;
    size_t             stride = 0;
    for (const Property& p : element.properties) {
        if (p.role != Unused)
            fields.push_back({stride, p.type, p.role});
        stride += SizeOf(p.type);
    }
    const unsigned char* block = values->Block(element.count, stride);
    if (!block)
        return Broken(problem, "element \"vertex\": " + values->Problem());
    ReserveVertices(element.count, plan, mesh);
    bool swap = values->Swapped();
    for (uint32_t v = 0; v < element.count; ++v, block += stride) {
        Vertex vertex;
        for (const Field& field : fields)
            vertex.Set(field.role, field.type, Decode(block + field.offset, field.type, swap));
        AddVertex(vertex, plan, mesh);
    }
    return OwnRead::Taken;
}

// One face's values: its corners, checked against the vertices, into corners.
template <typename Values>
bool FaceValues(const Element& element, int cornersAt, uint32_t vertices, Values* values,
                std::vector<uint32_t>* corners, std::string* why) {
    corners->clear();
    if (!values->Instance())
        return false;
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const Property& property = element.properties[p];
        if (int(p) != cornersAt) {
            bool skipped = property.count != Type::None
                               ? values->SkipList(property.count, property.type)
                               : values->Skip(property.type);
            if (!skipped)
                return false;
            continue;
        }
        uint32_t count;
        if (!values->ListCount(property.count, property.type, &count))
            return false;
        corners->resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            double index;
            if (!values->Value(property.type, &index))
                return false;
            if (!(index >= 0 && index < double(vertices))) {
                *why = "it names vertex " + NumberText(index) + ", and the file has " +
                       std::to_string(vertices) + " vertices";
                return false;
            }
            (*corners)[i] = uint32_t(index);
        }
    }
    return true;
}

template <typename Values>
OwnRead ReadFaces(const Element& element, const Plan& plan, size_t bytesLeft, Values* values,
                  Triangles* triangles, uint32_t vertices, std::string* problem) {
    size_t expected =
        std::min<size_t>(element.count, bytesLeft / std::max<size_t>(plan.perFace, 1));
    triangles->list.reserve(3 * expected);
    std::vector<uint32_t> corners; // one face's, reused
    for (uint32_t f = 0; f < element.count; ++f) {
        std::string why;
        if (!FaceValues(element, plan.corners, vertices, values, &corners, &why))
            return Broken(problem, Where("face", f, element.count) + ": " +
                                       (why.empty() ? values->Problem() : why));
        if (!triangles->Add(corners.data(), corners.size()))
            return OwnRead::Declined;
    }
    return OwnRead::Taken;
}

// The binary faces of an element that holds their corner list alone, read straight from the
// bytes; its problems are named as ReadFaces names them.
OwnRead ReadListFaces(const Element& element, const Plan& plan, BinaryValues* values,
                      Triangles* triangles, uint32_t vertices, std::string* problem) {
    const Property& list = element.properties[0];
    size_t          countSize = SizeOf(list.count), itemSize = SizeOf(list.type);
    bool            swap = values->Swapped();
    triangles->list.reserve(3 * std::min<size_t>(element.count, values->Left() / plan.perFace));
    std::vector<uint32_t> corners; // one face's, reused
    for (uint32_t f = 0; f < element.count; ++f) {
        const unsigned char* at = values->Block(1, countSize);
        if (!at)
            return Broken(problem, Where("face", f, element.count) + ": the file ends within it");
        double count = Decode(at, list.count, swap);
        if (count < 0 || count > double(values->Left() / itemSize))
            return Broken(problem, Where("face", f, element.count) + ": its list of " +
                                       NumberText(count) + " values runs past the file's end");
        at = values->Block(uint64_t(count), itemSize);
        corners.resize(size_t(count));
        for (size_t i = 0; i < corners.size(); ++i, at += itemSize) {
            double index = Decode(at, list.type, swap);
            if (!(index >= 0 && index < double(vertices)))
                return Broken(problem, Where("face", f, element.count) + ": it names vertex " +
                                           NumberText(index) + ", and the file has " +
                                           std::to_string(vertices) + " vertices");
            corners[i] = uint32_t(index);
        }
        if (!triangles->Add(corners.data(), corners.size()))
            return OwnRead::Declined;
    }
    return OwnRead::Taken;
}

bool Fixed(const Element& element) {
    for (const Property& p : element.properties)
        if (p.count != Type::None)
            return false;
    return true;
}

// The instances of an element that nothing reads.
template <typename Values>
OwnRead SkipElement(const Element& element, Format format, Values* values, std::string* problem) {
    if (element.properties.empty())
        return OwnRead::Taken;
    if (Fixed(element) || format == Format::Ascii) {
        if (!values->SkipFixed(element.count, Smallest(element, format)))
            return Broken(problem, "element " + Quoted(element.name) + ": " + values->Problem());
        return OwnRead::Taken;
    }
    for (uint32_t i = 0; i < element.count; ++i) {
        for (const Property& p : element.properties) {
            bool skipped =
                p.count != Type::None ? values->SkipList(p.count, p.type) : values->Skip(p.type);
            if (!skipped)
                return Broken(problem, "element " + Quoted(element.name) + " " + std::to_string(i) +
                                           ": " + values->Problem());
        }
    }
    return OwnRead::Taken;
}

// Binary vertices without lists and faces of a corner list alone, as most files hold them, are
// read by the paths for those.
template <typename Values>
OwnRead VertexElement(const Element& element, const Plan& plan, Values* values, ModelMesh* mesh,
                      std::string* problem) {
    if constexpr (std::is_same_v<Values, BinaryValues>) {
        if (Fixed(element))
            return ReadFixedVertices(element, plan, values, mesh, problem);
    }
    return ReadVertices(element, plan, values, mesh, problem);
}

template <typename Values>
OwnRead FaceElement(const Element& element, const Plan& plan, size_t bytesLeft, Values* values,
                    Triangles* triangles, uint32_t vertices, std::string* problem) {
    if constexpr (std::is_same_v<Values, BinaryValues>) {
        if (element.properties.size() == 1)
            return ReadListFaces(element, plan, values, triangles, vertices, problem);
    }
    return ReadFaces(element, plan, bytesLeft, values, triangles, vertices, problem);
}

// Every element in the file's order: the vertices into mesh, the faces into triangles.
template <typename Values>
OwnRead ReadBody(const Header& header, const Plan& plan, size_t size, Values values,
                 ModelMesh* mesh, Triangles* triangles, std::string* problem) {
    for (size_t e = 0; e < header.elements.size(); ++e) {
        const Element& element = header.elements[e];
        OwnRead        read;
        if (int(e) == plan.vertex)
            read = VertexElement(element, plan, &values, mesh, problem);
        else if (int(e) == plan.face && plan.corners >= 0)
            read = FaceElement(element, plan, size - header.body, &values, triangles,
                               uint32_t(mesh->positions.size()), problem);
        else
            read = SkipElement(element, header.format, &values, problem);
        if (read != OwnRead::Taken)
            return read;
    }
    return OwnRead::Taken;
}

// ---- the record ----

// One mesh of the file's vertices and triangles (its points when no face has three corners) in
// the importer's material: white, without a name, showing the texture the file names.
void Take(ModelMesh mesh, Triangles* triangles, std::string_view texture, ModelRecord* out) {
    if (triangles->list.empty()) {
        mesh.primitive = ModelPrimitive::Points;
        mesh.triangles.resize(mesh.positions.size());
        for (uint32_t v = 0; v < mesh.triangles.size(); ++v)
            mesh.triangles[v] = v;
    } else {
        mesh.triangles = std::move(triangles->list);
    }
    if (triangles->skipped > 0)
        out->notes.push_back(std::to_string(triangles->skipped) +
                             " faces of fewer than three corners left out");
    ModelMaterial material;
    material.ambient = RecordColour{1, 1, 1, 1};
    material.specular = RecordColour{1, 1, 1, 1};
    material.texture = std::string(texture);
    out->materials.push_back(material);
    out->meshes.push_back(std::move(mesh));
    out->nodes.resize(1);
    out->nodes[0].meshes.push_back(0);
}

} // namespace

OwnRead ReadPly(const unsigned char* bytes, size_t size, const ModelSource&, ModelRecord* out,
                std::string* problem) {
    const char* text = reinterpret_cast<const char*>(bytes);
    Header      header;
    Plan        plan;
    OwnRead     read = ReadHeader(text, size, &header, problem);
    if (read == OwnRead::Taken)
        read = MakePlan(&header, size, &plan, problem);
    if (read != OwnRead::Taken)
        return read;
    ModelMesh mesh;
    Triangles triangles(mesh.positions);
    if (header.format == Format::Ascii) {
        read = ReadBody(header, plan, size, AsciiValues(text + header.body, text + size), &mesh,
                        &triangles, problem);
    } else {
        bool swap = (header.format == Format::BigEndian) != HostBigEndian();
        read = ReadBody(header, plan, size, BinaryValues(bytes + header.body, bytes + size, swap),
                        &mesh, &triangles, problem);
    }
    if (read != OwnRead::Taken) {
        if (read == OwnRead::Declined)
            problem->clear();
        return read;
    }
    Take(std::move(mesh), &triangles, header.texture, out);
    return OwnRead::Taken;
}
