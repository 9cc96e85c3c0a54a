// A reader of our own for STL files, split by path: the mesh of joined corners that both forms
// fill, the binary facets with their colours, the ASCII solids, then the choice between the two.
// Its record becomes (through SceneFromRecord) the scene that the importer builds for these files
// after ConvertImportFlags and FinishMeshes: one vertex per distinct corner (position, facet normal
// and colour) in the order the corners first come, where the importer gives every corner a vertex
// of its own and the converter joins them afterwards. ASCII numbers go through the importer's own
// number reader, so the values are the same to the bit. It departs from the importer only where
// that reads a file wrongly (OwnReaders.h says where). It makes no importer types.
#include "tools/convert/OwnReaders.h"
#include "tools/convert/VertexTable.h"

#include <assimp/fast_atof.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// What every STL model holds besides its meshes: the importer's one material (white, its
// specular white too, a dim ambient) and a root node of the name the importer gives it.
ModelRecord EmptyModel(const std::string& rootName) {
    ModelRecord   record;
    ModelMaterial material;
    material.name = "DefaultMaterial";
    material.ambient = RecordColour{0.05f, 0.05f, 0.05f, 1.0f};
    material.specular = RecordColour{1, 1, 1, 1};
    record.materials.push_back(material);
    record.nodes.resize(1);
    record.nodes[0].name = rootName;
    return record;
}

// ---- a mesh of joined corners ----

bool Same(const Vector3& a, const Vector3& b) {
    return HashBits(a.x) == HashBits(b.x) && HashBits(a.y) == HashBits(b.y) &&
           HashBits(a.z) == HashBits(b.z);
}

bool Same(const RecordColour& a, const RecordColour& b) {
    for (int i = 0; i < 4; ++i)
        if (HashBits(a[i]) != HashBits(b[i]))
            return false;
    return true;
}

// The facet's normal: as the file gives it (at any length), or, where that is zero or not finite,
// the unit normal of its corners taken counter-clockwise (zero for a facet of no area).
Vector3 FacetNormal(const Vector3& given, const Vector3 corner[3]) {
    bool finite = std::isfinite(given.x) && std::isfinite(given.y) && std::isfinite(given.z);
    if (finite && (given.x != 0.0f || given.y != 0.0f || given.z != 0.0f))
        return given;
    float ux = corner[1].x - corner[0].x, uy = corner[1].y - corner[0].y,
          uz = corner[1].z - corner[0].z;
    float vx = corner[2].x - corner[0].x, vy = corner[2].y - corner[0].y,
          vz = corner[2].z - corner[0].z;
    Vector3 n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    float   length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector3{0, 0, 0};
    return Vector3{n.x / length, n.y / length, n.z / length};
}

// A mesh filled a facet at a time, each distinct corner held once in the order first given: equal
// when their positions, normals and colours are (-0 meeting 0), as FinishMeshes joins them. The
// table holds each position's first vertex, and the others at that position (another facet
// normal or colour) follow it in a chain, so the table grows with the positions and a lookup
// walks only the few vertices around one point. Once a facet brings a colour, every vertex has
// one: those of facets without take the fallback.
class JoinedMesh {
public:
    // Room for facets facets; expected is the position count that the table is first sized for.
    JoinedMesh(ModelMesh* mesh, size_t facets, size_t expected, const RecordColour& fallback)
        : mesh(mesh), table(expected), fallback(fallback), facets(facets) {
        mesh->triangles.reserve(3 * facets);
        mesh->positions.reserve(3 * facets);
        mesh->normals.reserve(3 * facets);
        next.reserve(3 * facets);
        mesh->joined = true;
    }
    // A corner's hash, which its position alone makes.
    static uint64_t Hash(const Vector3& p) {
        return HashMix(HashMix(HashMix(hashSeed, HashBits(p.x)), HashBits(p.y)), HashBits(p.z));
    }
    const IndexTable& Table() const { return table; }
    // One facet: its corners with their hashes, its normal and its colour (null: none).
    void Facet(const Vector3 corner[3], const uint64_t hash[3], const Vector3& normal,
               const RecordColour* colour) {
        if (colour && !coloured) {
            coloured = true;
            mesh->colours.reserve(3 * facets);
            mesh->colours.assign(mesh->positions.size(), fallback);
        }
        for (int i = 0; i < 3; ++i)
            mesh->triangles.push_back(
                Corner(hash[i], corner[i], normal, colour ? *colour : fallback));
    }

private:
    static constexpr uint32_t none = 0xffffffffu;
    uint32_t Corner(uint64_t hash, const Vector3& p, const Vector3& n, const RecordColour& c) {
        uint32_t added = uint32_t(mesh->positions.size());
        uint32_t v =
            table.Find(hash, added, [&](uint32_t o) { return Same(mesh->positions[o], p); });
        if (v != added) {
            for (;; v = next[v]) {
                if (Same(mesh->normals[v], n) && (!coloured || Same(mesh->colours[v], c)))
                    return v;
                if (next[v] == none)
                    break;
            }
            next[v] = added;
        }
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        if (coloured)
            mesh->colours.push_back(c);
        next.push_back(none);
        return added;
    }

    ModelMesh*            mesh;
    IndexTable            table; // each position's first vertex
    std::vector<uint32_t> next;  // per vertex, the next at its position, or none
    RecordColour          fallback;
    size_t                facets;
    bool                  coloured = false;
};

// ---- binary: an 80-byte header, a triangle count, then 50 bytes per facet ----

const size_t headerSize = 84, facetSize = 50;
// The most facets a mesh can index with 32-bit vertex indices, one vertex per corner.
const uint64_t mostFacets = UINT32_MAX / 3;
// The colour of a facet that gives none in a file whose other facets do (the importer's grey).
const RecordColour greyFacet = {0.6f, 0.6f, 0.6f, 1.0f};

// Little-endian fields, whatever the host's byte order.
uint32_t Word32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

Vector3 Vector(const unsigned char* at) {
    uint32_t words[3] = {Word32(at), Word32(at + 4), Word32(at + 8)};
    Vector3  v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

// The whole object's colour that a "COLOR=" in the header gives (its red, green, blue and alpha
// bytes follow it), as Materialise's files carry it; false when the header holds none.
bool ObjectColour(const unsigned char* header, RecordColour* out) {
    static const char key[] = "COLOR=";
    for (size_t at = 0; at + 6 + 4 <= 80; ++at) {
        if (std::memcmp(header + at, key, 6) != 0)
            continue;
        for (int i = 0; i < 4; ++i)
            (*out)[i] = float(header[at + 6 + i]) / 255.0f;
        return true;
    }
    return false;
}

// A facet's own colour from its attribute word: five bits a channel, as 0 to 31. Where the header
// gives an object colour (Materialise's form), red comes first and a set bit 15 means the facet
// has none; otherwise (VisCAM's and SolidView's form) blue comes first and a set bit 15 means it
// has one. False: the facet has no colour of its own.
bool FacetColour(unsigned word, bool objectColour, RecordColour* out) {
    if (((word & 0x8000u) != 0) == objectColour)
        return false;
    float low = float(word & 31u) / 31.0f, middle = float(word >> 5 & 31u) / 31.0f,
          high = float(word >> 10 & 31u) / 31.0f;
    *out = objectColour ? RecordColour{low, middle, high, 1} : RecordColour{high, middle, low, 1};
    return true;
}

// The facets of a file whose size is the one its count gives (count > 0), into one mesh under
// the root's one child.
void ReadBinary(const unsigned char* bytes, uint32_t count, ModelRecord* out) {
    ModelRecord  record = EmptyModel("<STL_BINARY>");
    RecordColour object;
    bool         objectColour = ObjectColour(bytes, &object);
    record.meshes.resize(1);
    ModelMesh&           mesh = record.meshes[0];
    JoinedMesh           joined(&mesh, count, count / 2, objectColour ? object : greyFacet);
    const unsigned char* facets = bytes + headerSize;
    HashesAhead          hashes(joined.Table(), 3 * count, [facets](uint32_t c) {
        return JoinedMesh::Hash(Vector(facets + facetSize * (c / 3) + 12 * (c % 3 + 1)));
    });
    for (uint32_t f = 0; f < count; ++f) {
        const unsigned char* at = facets + facetSize * f;
        Vector3              corner[3] = {Vector(at + 12), Vector(at + 24), Vector(at + 36)};
        uint64_t     hash[3] = {hashes.Take(3 * f), hashes.Take(3 * f + 1), hashes.Take(3 * f + 2)};
        RecordColour colour;
        bool         coloured = FacetColour(at[48] | at[49] << 8, objectColour, &colour);
        joined.Facet(corner, hash, FacetNormal(Vector(at), corner), coloured ? &colour : nullptr);
    }
    if (objectColour && mesh.colours.empty()) {
        record.materials[0].diffuse = object;
        record.materials[0].specular = object;
    }
    record.nodes.resize(2);
    record.nodes[1].parent = 0;
    record.nodes[1].meshes = {0};
    *out = std::move(record);
}

// ---- ASCII: solids of facets, in words parted by white space ----

// White space: blanks, tabs, line ends, and the other control characters and zeros that some
// exporters leave between words.
bool Space(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the word is keyword (lower-case letters) in any letter case.
bool Is(const char* word, size_t length, const char* keyword) {
    size_t i = 0;
    for (; i < length && keyword[i]; ++i)
        if ((word[i] | 0x20) != keyword[i])
            return false;
    return i == length && !keyword[i];
}

// What the importer's number reader would throw; the text is checked first, so it never is.
struct NumberFault {
    template <typename... Any> explicit NumberFault(Any&&...) {}
};

// A number of an ASCII file: [+-] then digits with a point (or a comma, as some exporters write
// it) among or before them and [e [+-] digits], or nan, inf or infinity in any case; false for any
// other text. Read by the importer's reader in place, where the text is followed by a byte of the
// file that ends the number (before end), and otherwise from a copy; integer parts beyond its
// 64-bit arithmetic are read exactly.
bool Number(const char* text, size_t length, const char* end, float* value) {
    if (length == 0 || length > 60)
        return false;
    const char *p = text, *stop = text + length;
    bool        negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    char copy[64];
    std::memcpy(copy, text, stop < end ? 0 : length);
    copy[stop < end ? 0 : length] = 0;
    const char* source = stop < end ? text : copy;
    size_t      rest = size_t(stop - p);
    if (Is(p, rest, "nan") || Is(p, rest, "inf") || Is(p, rest, "infinity")) {
        Assimp::fast_atoreal_move<float, NumberFault>(source, *value, false);
        return true;
    }
    size_t whole = 0, fraction = 0, exponent = 0;
    while (p < stop && Digit(*p))
        ++p, ++whole;
    if (p < stop && (*p == '.' || *p == ',')) {
        bool comma = *p == ',';
        for (++p; p < stop && Digit(*p);)
            ++p, ++fraction;
        if (comma && fraction == 0)
            return false;
    }
    if (whole + fraction == 0)
        return false;
    if (p < stop && (*p == 'e' || *p == 'E')) {
        if (++p < stop && (*p == '+' || *p == '-'))
            ++p;
        while (p < stop && Digit(*p))
            ++p, ++exponent;
        if (exponent == 0 || exponent > 3)
            return false;
    }
    if (p != stop)
        return false;
    if (whole <= 19) {
        Assimp::fast_atoreal_move<float, NumberFault>(source, *value, true);
        if (std::isnan(*value)) // zero times a power of ten past a float's range
            *value = negative ? -0.0f : 0.0f;
        return true;
    }
    // The importer's reader wraps such integers around; they are read exactly, past a float's
    // range as infinite or zero.
    std::memcpy(copy, text, length);
    copy[length] = 0;
    char* start = copy + (copy[0] == '+');
    if (char* comma = std::strchr(start, ','))
        *comma = '.';
    std::from_chars_result read = std::from_chars(start, copy + length, *value);
    if (read.ec == std::errc::result_out_of_range) {
        bool small = std::strstr(start, "e-") || std::strstr(start, "E-");
        *value = small ? 0.0f : std::numeric_limits<float>::infinity();
        if (negative)
            *value = -*value;
    }
    return read.ptr == copy + length;
}

// The words of a text one at a time, each with the line it is on.
struct Words {
    const char* at;
    const char* end;
    size_t      line = 1;

    // The next word into word and length; false at the end of the text.
    bool Next(const char** word, size_t* length) {
        for (; at < end && Space(*at); ++at)
            line += *at == '\n';
        if (at == end)
            return false;
        *word = at;
        while (at < end && !Space(*at))
            ++at;
        *length = size_t(at - *word);
        return true;
    }
    // Passes over what is left of the current line.
    void SkipLine() {
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        at = stop ? stop : end;
    }
};

// A word as a problem quotes it: at most 24 characters, the unprintable ones as '?'.
std::string Quoted(const char* word, size_t length) {
    std::string text(word, std::min<size_t>(length, 24));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return "\"" + text + (length > 24 ? "...\"" : "\"");
}

// The solids of an ASCII file, one mesh and node each, into a record.
class AsciiReader {
public:
    AsciiReader(const char* text, size_t size) : words{text, text + size} {}
    // False with the problem (its line first) when the text is not such a file.
    bool Read(ModelRecord* out, std::string* problem);

private:
    bool Solid();
    bool Facet(JoinedMesh* joined);
    bool Keyword(const char* keyword);
    bool Triple(Vector3* out);
    bool Fail(const std::string& what);

    Words       words;
    ModelRecord record = EmptyModel("");
    std::string problem;
    bool unnamed = false; // some solid has no name: the root is named as the importer names it
};

bool AsciiReader::Fail(const std::string& what) {
    problem = "line " + std::to_string(words.line) + ": " + what;
    return false;
}

// The next word, which must be keyword (in any case).
bool AsciiReader::Keyword(const char* keyword) {
    const char* word;
    size_t      length;
    if (!words.Next(&word, &length))
        return Fail(std::string("the file ends where \"") + keyword + "\" was expected");
    if (!Is(word, length, keyword))
        return Fail(Quoted(word, length) + " where \"" + keyword + "\" was expected");
    return true;
}

bool AsciiReader::Triple(Vector3* out) {
    float value[3];
    for (float& v : value) {
        const char* word;
        size_t      length;
        if (!words.Next(&word, &length))
            return Fail("the file ends where a number was expected");
        if (!Number(word, length, words.end, &v))
            return Fail(Quoted(word, length) + " where a number was expected");
    }
    *out = Vector3{value[0], value[1], value[2]};
    return true;
}

// "normal x y z outer loop", three "vertex x y z", "endloop endfacet": one facet after its "facet".
bool AsciiReader::Facet(JoinedMesh* joined) {
    Vector3 given, corner[3];
    if (!Keyword("normal") || !Triple(&given) || !Keyword("outer") || !Keyword("loop"))
        return false;
    for (Vector3& c : corner)
        if (!Keyword("vertex") || !Triple(&c))
            return false;
    const char* word;
    size_t      length;
    Words       before = words;
    if (words.Next(&word, &length) && Is(word, length, "vertex"))
        return Fail("a facet of more than three corners");
    words = before;
    if (!Keyword("endloop") || !Keyword("endfacet"))
        return false;
    Vector3  normal = FacetNormal(given, corner);
    uint64_t hash[3];
    for (int i = 0; i < 3; ++i)
        hash[i] = JoinedMesh::Hash(corner[i]);
    joined->Facet(corner, hash, normal, nullptr);
    return true;
}

// One solid after its "solid": its name (the words after "solid" on its line), its facets, then
// "endsolid" and whatever follows it on its line. A file that ends after a whole facet ends the
// solid, with a note.
bool AsciiReader::Solid() {
    const char *word, *first = nullptr, *last = nullptr;
    size_t      length, line = words.line;
    Words       before = words;
    while (words.Next(&word, &length) && words.line == line && !Is(word, length, "facet") &&
           !Is(word, length, "endsolid")) {
        first = first ? first : word;
        last = word + length;
        before = words;
        if (size_t(last - first) > 1024)
            return Fail("a solid's name that runs on past 1024 characters");
    }
    words = before;
    ModelNode node;
    node.name = first ? std::string(first, last) : std::string();
    node.parent = 0;
    unnamed = unnamed || !first;
    ModelMesh  mesh;
    JoinedMesh joined(&mesh, 0, 0, greyFacet);
    mesh.name = node.name;
    for (;;) {
        if (!words.Next(&word, &length)) {
            record.notes.push_back("the file ends in solid \"" + node.name +
                                   "\" without its endsolid");
            break;
        }
        if (Is(word, length, "endsolid")) {
            words.SkipLine();
            break;
        }
        if (!Is(word, length, "facet"))
            return Fail(Quoted(word, length) + " where \"facet\" or \"endsolid\" was expected");
        if (!Facet(&joined))
            return false;
    }
    if (!mesh.triangles.empty()) {
        node.meshes.push_back(uint32_t(record.meshes.size()));
        record.meshes.push_back(std::move(mesh));
    }
    record.nodes.push_back(std::move(node));
    return true;
}

bool AsciiReader::Read(ModelRecord* out, std::string* why) {
    const char* word;
    size_t      length;
    if (!Keyword("solid")) {
        *why = problem;
        return false;
    }
    for (;;) {
        if (!Solid()) {
            *why = problem;
            return false;
        }
        Words before = words;
        if (!words.Next(&word, &length))
            break;
        if (!Is(word, length, "solid")) {
            record.notes.push_back("what follows the endsolid of line " +
                                   std::to_string(before.line) +
                                   " is not a solid; it was left out");
            break;
        }
    }
    if (record.meshes.empty()) {
        *why = "its solids hold no facets";
        return false;
    }
    if (unnamed)
        record.nodes[0].name = "<STL_ASCII>";
    *out = std::move(record);
    return true;
}

// ---- the choice between the two ----

// Whether the text starts with the word "solid" (in any case), after any white space.
bool BeginsWithSolid(const unsigned char* bytes, size_t size) {
    Words words{reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + size};
    const char* word;
    size_t      length;
    return words.Next(&word, &length) && Is(word, length, "solid");
}

} // namespace

OwnRead ReadStl(const unsigned char* bytes, size_t size, const ModelSource&, ModelRecord* out,
                std::string* problem) {
    if (size == 0) {
        *problem = "the file is empty";
        return OwnRead::Broken;
    }
    uint64_t count = size >= headerSize ? Word32(bytes + 80) : 0;
    if (size >= headerSize && size == headerSize + facetSize * count) {
        if (count == 0) {
            *problem = "a binary STL file of no triangles";
            return OwnRead::Broken;
        }
        if (count > mostFacets) {
            *problem = "a binary STL file of " + std::to_string(count) +
                       " triangles, more than a mesh can index (" + std::to_string(mostFacets) +
                       ")";
            return OwnRead::Broken;
        }
        ReadBinary(bytes, uint32_t(count), out);
        return OwnRead::Taken;
    }
    std::string binary = size < headerSize
                             ? "it is shorter than a binary STL file's 84-byte header"
                             : "its header gives " + std::to_string(count) +
                                   " triangles, which a binary STL file " + "holds in 84 + 50 x " +
                                   std::to_string(count) + " = " +
                                   std::to_string(headerSize + facetSize * count) +
                                   " bytes, but it has " + std::to_string(size);
    if (!BeginsWithSolid(bytes, size)) {
        *problem =
            "neither an ASCII STL file (it does not begin with \"solid\") nor a binary one (" +
            binary + ")";
        return OwnRead::Broken;
    }
    std::string why;
    AsciiReader reader(reinterpret_cast<const char*>(bytes), size);
    if (reader.Read(out, &why))
        return OwnRead::Taken;
    *problem = "not an ASCII STL file (" + why + ") nor a binary one (" + binary + ")";
    return OwnRead::Broken;
}
