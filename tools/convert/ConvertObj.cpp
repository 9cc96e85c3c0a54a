// A reader of our own for the plain OBJ files that large models come as, split by path: lines and
// words, numbers and indices, the material library, the vertex and face lines, then the record. Its
// record becomes (through SceneFromRecord) the scene that the importer builds for these files after
// ConvertImportFlags and FinishMeshes, but it indexes the corners as it reads (one vertex per
// distinct v/vt/vn triple of a mesh) where the importer gives every corner its own vertex and joins
// them again afterwards. Numbers go through the importer's own number reader, so the values are the
// same to the bit. It makes no importer types.
#include "tools/convert/Convert.h"

#include "tools/content/FileBytes.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/fast_atof.h>

#include <cstring>
#include <map>

namespace {

// ---- lines, words and numbers ----

// One line's words, split at spaces and tabs.
struct Words {
    const char* start[8];
    size_t      length[8];
    int         count = 0;
    bool        tooMany = false;
    bool        Is(int i, const char* text) const {
               return length[i] == std::strlen(text) && std::memcmp(start[i], text, length[i]) == 0;
    }
    std::string Text(int i) const { return std::string(start[i], length[i]); }
};

Words Split(const char* line, const char* end) {
    Words words;
    for (const char* p = line; p < end;) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            break;
        const char* word = p;
        while (p < end && *p != ' ' && *p != '\t')
            ++p;
        if (words.count == 8) {
            words.tooMany = true;
            break;
        }
        words.start[words.count] = word;
        words.length[words.count++] = size_t(p - word);
    }
    return words;
}

// What the importer's number reader would throw; the text is checked first, so it never is.
struct NumberFault {
    template <typename... Any> explicit NumberFault(Any&&...) {}
};

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number as [+-]digits[.digits][e[+-]digits] (digits on at least one side of the point),
// read by the importer's reader; false for any other text.
bool Number(const char* text, size_t length, float* value) {
    const char *p = text, *end = text + length;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    if (!(p < end && (Digit(*p) || (*p == '.' && p + 1 < end && Digit(p[1])))))
        return false;
    while (p < end && Digit(*p))
        ++p;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && Digit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        size_t exponent = 0;
        while (p < end && Digit(*p))
            ++p, ++exponent;
        if (exponent == 0 || exponent > 3)
            return false;
    }
    if (p != end || length > 60)
        return false;
    char copy[64];
    std::memcpy(copy, text, length);
    copy[length] = 0;
    const char* read = Assimp::fast_atoreal_move<float, NumberFault>(copy, *value, false);
    return read == copy + length;
}

// An index of a v, vt or vn line (1-based, or negative counting back from the last one read),
// made 0-based; false when it is not a number or names no line read so far.
bool Index(const char* text, size_t length, size_t count, uint32_t* index) {
    bool negative = length > 0 && *text == '-';
    if (negative)
        ++text, --length;
    if (length == 0 || length > 9)
        return false;
    size_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!Digit(text[i]))
            return false;
        value = value * 10 + size_t(text[i] - '0');
    }
    if (value == 0 || value > count)
        return false;
    *index = uint32_t(negative ? count - value : value - 1);
    return true;
}

// The lines of a text, each without its line ending; false from line stops the walk.
template <typename Line> bool Lines(const char* data, size_t size, Line line) {
    const char* end = data + size;
    for (const char* p = data; p < end;) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* next = stop ? stop + 1 : end;
        if (!stop)
            stop = end;
        if (stop > p && stop[-1] == '\r')
            --stop;
        if (!line(p, stop))
            return false;
        p = next;
    }
    return true;
}

// ---- the material library (.mtl) ----

struct Material {
    explicit Material(const std::string& name) : name(name) {}
    std::string name;
    float       ambient[3] = {0, 0, 0}, diffuse[3] = {0.6f, 0.6f, 0.6f}, specular[3] = {0, 0, 0};
    float       shininess = 0, opacity = 1;
    float       emissive[3] = {0, 0, 0};
    bool        unlit = false; // illum 0: colour, no lighting
    std::string texture;
};

bool Colour(const Words& w, float out[3]) {
    if (w.count != 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!Number(w.start[i + 1], w.length[i + 1], &out[i]))
            return false;
    return true;
}

// One line of a .mtl file; false for anything beyond colours, shininess, opacity, illumination
// model and a plain diffuse texture.
bool MaterialLine(const Words& w, std::vector<Material>* out) {
    if (w.tooMany)
        return false;
    if (w.count == 0 || w.start[0][0] == '#')
        return true;
    if (w.Is(0, "newmtl") && w.count == 2) {
        out->push_back(Material(w.Text(1)));
        return true;
    }
    if (out->empty())
        return false;
    Material& m = out->back();
    if (w.Is(0, "Ka"))
        return Colour(w, m.ambient);
    if (w.Is(0, "Kd"))
        return Colour(w, m.diffuse);
    if (w.Is(0, "Ks"))
        return Colour(w, m.specular);
    if (w.Is(0, "Ns") && w.count == 2)
        return Number(w.start[1], w.length[1], &m.shininess);
    if (w.Is(0, "d") && w.count == 2)
        return Number(w.start[1], w.length[1], &m.opacity);
    if (w.Is(0, "map_Kd") && w.count == 2 && w.start[1][0] != '-') {
        m.texture = w.Text(1);
        return true;
    }
    if (w.Is(0, "Ke"))
        return Colour(w, m.emissive);
    if (w.Is(0, "illum") && w.count == 2) {
        m.unlit = true;
        for (size_t i = 0; i < w.length[1]; ++i) {
            if (!Digit(w.start[1][i]))
                return false;
            m.unlit = m.unlit && w.start[1][i] == '0';
        }
        return true;
    }
    return w.Is(0, "Ni");
}

// The materials of a .mtl file; false when it cannot be read (the importer then looks for other
// files) or holds a line that MaterialLine refuses.
bool ReadMaterials(const std::string& path, std::vector<Material>* out) {
    std::vector<unsigned char> bytes;
    std::string                why;
    if (!ReadWholeFile(path.c_str(), &bytes, &why))
        return false;
    return Lines(
        reinterpret_cast<const char*>(bytes.data()), bytes.size(),
        [&](const char* line, const char* end) { return MaterialLine(Split(line, end), out); });
}

// ---- the model (.obj) ----

// The corners of one mesh: its vertices, one per distinct triple, and its triangles.
struct Part {
    uint32_t              material;
    std::vector<uint32_t> triples; // v, vt, vn of each vertex
    std::vector<uint32_t> corners; // vertex indices, three per triangle
};

const uint32_t none = 0xffffffffu;

// The file's lines, one at a time, into meshes of distinct corners; false from a line stops the
// reading and hands the file back.
class ObjReader {
public:
    explicit ObjReader(const std::string& folder) : folder(folder) {}

    bool Line(const char* line, const char* end);
    bool Started() const { return started; }
    // The record of what was read; the reader gives up its meshes to it.
    void Take(const std::string& rootName, ModelRecord* out);

private:
    bool      VertexLine(const Words& w);
    bool      FaceLine(const Words& w);
    bool      Corner(const char* text, size_t length, uint32_t triple[3]);
    uint32_t  VertexOf(const uint32_t triple[3]);
    bool      UseMaterial(const Words& w);
    bool      Library(const Words& w);
    ModelMesh TakeMesh(Part* part, bool first) const;

    std::string                     folder; // where the .mtl file is looked for
    std::vector<float>              positions, coordinates, normals; // three per line read
    std::vector<float>              colours; // three per v line, when the file gives them
    std::vector<Material>           materials = {Material("DefaultMaterial")};
    std::map<std::string, uint32_t> byName;
    std::vector<Part>               parts = {Part{0, {}, {}}};
    std::string                     object = "defaultobject";
    bool                            named = false, started = false, library = false;
    int                             form = -1; // which of vt (1) and vn (2) every corner names
    // Per position, the last part that used it and the first of its vertices there; further
    // vertices at one position (other vt or vn) are found by a walk along next.
    std::vector<uint32_t> seenIn, firstAt, next;
};

bool ObjReader::Line(const char* line, const char* end) {
    Words w = Split(line, end);
    if (w.tooMany)
        return false;
    if (w.count == 0 || w.start[0][0] == '#')
        return true;
    for (int i = 1; i < w.count; ++i)
        if (std::memchr(w.start[i], '#', w.length[i]) || std::memchr(w.start[i], '\\', w.length[i]))
            return false;
    if (w.Is(0, "v") || w.Is(0, "vn") || w.Is(0, "vt"))
        return VertexLine(w);
    if (w.Is(0, "f"))
        return FaceLine(w);
    if (w.Is(0, "usemtl") && w.count == 2)
        return UseMaterial(w);
    if ((w.Is(0, "o") || w.Is(0, "g")) && w.count == 2 && !named && !started && parts.size() == 1 &&
        parts[0].material == 0) {
        object = w.Text(1), named = true;
        return true;
    }
    if (w.Is(0, "mtllib") && w.count == 2 && !library && !started && materials.size() == 1)
        return Library(w);
    return w.Is(0, "s") && w.count == 2;
}

// v x y z [r g b], vn x y z, vt u v [w]; t is turned to run down the image, as the importer turns
// it. Every v line of a file gives a colour or none does.
bool ObjReader::VertexLine(const Words& w) {
    std::vector<float>& to = w.Is(0, "v") ? positions : w.Is(0, "vn") ? normals : coordinates;
    bool                coloured = w.Is(0, "v") && w.count == 7;
    if (w.count != 4 && !(w.Is(0, "vt") && w.count == 3) && !coloured)
        return false;
    if (w.Is(0, "v") && colours.size() != (coloured ? positions.size() : 0))
        return false;
    float value[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 1; i < w.count; ++i)
        if (!Number(w.start[i], w.length[i], &value[i - 1]))
            return false;
    if (w.Is(0, "vt"))
        value[1] = 1.0f - value[1];
    to.insert(to.end(), value, value + 3);
    if (coloured)
        colours.insert(colours.end(), value + 3, value + 6);
    return true;
}

// One triangle; every corner of the file names the same of v, v/vt, v//vn and v/vt/vn.
bool ObjReader::FaceLine(const Words& w) {
    if (w.count != 4)
        return false;
    started = true;
    for (int i = 1; i < 4; ++i) {
        uint32_t triple[3] = {none, none, none};
        if (!Corner(w.start[i], w.length[i], triple))
            return false;
        int cornerForm = (triple[1] != none) | (triple[2] != none) << 1;
        if (form >= 0 && cornerForm != form)
            return false;
        form = cornerForm;
        parts.back().corners.push_back(VertexOf(triple));
    }
    return true;
}

// The v, vt and vn lines (0-based, none where not given) that a corner's text names; false for
// a malformed corner or an index that names no line read so far.
bool ObjReader::Corner(const char* p, size_t length, uint32_t triple[3]) {
    const char* stop = p + length;
    const char* slash = static_cast<const char*>(std::memchr(p, '/', length));
    const char* second =
        slash ? static_cast<const char*>(std::memchr(slash + 1, '/', size_t(stop - slash - 1)))
              : nullptr;
    if (!Index(p, size_t((slash ? slash : stop) - p), positions.size() / 3, &triple[0]))
        return false;
    const char* coordinate = slash ? slash + 1 : nullptr;
    const char* coordinateEnd = second ? second : stop;
    if (coordinate && coordinateEnd > coordinate &&
        !Index(coordinate, size_t(coordinateEnd - coordinate), coordinates.size() / 3, &triple[1]))
        return false;
    if (second && !Index(second + 1, size_t(stop - second - 1), normals.size() / 3, &triple[2]))
        return false;
    return !(coordinate && !second && triple[1] == none); // "1/"
}

// The current part's vertex for the triple, added when it is new.
uint32_t ObjReader::VertexOf(const uint32_t triple[3]) {
    Part&    part = parts.back();
    uint32_t serial = uint32_t(parts.size());
    if (seenIn.size() < positions.size() / 3) {
        seenIn.resize(positions.size() / 3, 0);
        firstAt.resize(positions.size() / 3, none);
    }
    uint32_t position = triple[0];
    uint32_t last = none;
    if (seenIn[position] == serial) {
        for (uint32_t v = firstAt[position]; v != none; last = v, v = next[v]) {
            if (part.triples[3 * v + 1] == triple[1] && part.triples[3 * v + 2] == triple[2])
                return v;
        }
    }
    uint32_t vertex = uint32_t(part.triples.size() / 3);
    if (last != none) {
        next[last] = vertex;
    } else {
        seenIn[position] = serial;
        firstAt[position] = vertex;
    }
    next.push_back(none);
    part.triples.insert(part.triples.end(), triple, triple + 3);
    return vertex;
}

// usemtl: a material of the library, or a new one of the default colours under that name; the
// faces after it go into a part of their own unless none came since the last.
bool ObjReader::UseMaterial(const Words& w) {
    auto     found = byName.find(w.Text(1));
    uint32_t material = found != byName.end() ? found->second : uint32_t(materials.size());
    if (found == byName.end()) {
        materials.push_back(Material(w.Text(1)));
        byName[w.Text(1)] = material;
    }
    if (material == parts.back().material)
        return true;
    if (!parts.back().corners.empty()) {
        parts.push_back(Part{material, {}, {}});
        next.clear();
    } else {
        parts.back().material = material;
    }
    return true;
}

// mtllib: the one library, before any face; a material named twice hands the file back.
bool ObjReader::Library(const Words& w) {
    library = true;
    std::vector<Material> found;
    if (!ReadMaterials((folder.empty() ? "" : folder + "/") + w.Text(1), &found))
        return false;
    for (Material& m : found) {
        if (byName.count(m.name))
            return false;
        byName[m.name] = uint32_t(materials.size());
        materials.push_back(m);
    }
    return true;
}

// ---- the record ----

ModelMaterial RecordMaterial(const Material& from) {
    ModelMaterial material;
    material.name = from.name;
    material.ambient = RecordColour{from.ambient[0], from.ambient[1], from.ambient[2], 1};
    material.diffuse = RecordColour{from.diffuse[0], from.diffuse[1], from.diffuse[2], 1};
    material.specular = RecordColour{from.specular[0], from.specular[1], from.specular[2], 1};
    material.shininess = from.shininess;
    material.opacity = from.opacity;
    material.texture = from.texture;
    material.emissive = RecordColour{from.emissive[0], from.emissive[1], from.emissive[2], 1};
    material.unlit = from.unlit;
    return material;
}

Vector3 At(const std::vector<float>& list, uint32_t index) {
    const float* p = &list[3 * size_t(index)];
    return Vector3{p[0], p[1], p[2]};
}

// A part's vertices and triangles, which it gives up; the first mesh takes the object's name, the
// others their material's.
ModelMesh ObjReader::TakeMesh(Part* part, bool first) const {
    ModelMesh mesh;
    mesh.name = first ? object : materials[part->material].name;
    mesh.material = part->material;
    size_t count = part->triples.size() / 3;
    mesh.positions.reserve(count);
    mesh.normals.reserve(form & 2 ? count : 0);
    mesh.textureCoordinates.reserve(form & 1 ? count : 0);
    mesh.colours.reserve(colours.empty() ? 0 : count);
    for (size_t v = 0; v < count; ++v) {
        const uint32_t* triple = &part->triples[3 * v];
        mesh.positions.push_back(At(positions, triple[0]));
        if (!colours.empty()) {
            Vector3 c = At(colours, triple[0]);
            mesh.colours.push_back(RecordColour{c.x, c.y, c.z, 1});
        }
        if (form & 1)
            mesh.textureCoordinates.push_back(At(coordinates, triple[1]));
        if (form & 2)
            mesh.normals.push_back(At(normals, triple[2]));
    }
    std::vector<uint32_t>().swap(part->triples);
    mesh.triangles = std::move(part->corners);
    return mesh;
}

// The materials, one mesh per part with faces, and a root node named rootName above one node,
// named after the object, that holds every mesh.
void ObjReader::Take(const std::string& rootName, ModelRecord* out) {
    for (const Material& material : materials)
        out->materials.push_back(RecordMaterial(material));
    for (Part& part : parts) {
        if (!part.corners.empty())
            out->meshes.push_back(TakeMesh(&part, out->meshes.empty()));
    }
    out->nodes.resize(2);
    out->nodes[0].name = rootName;
    out->nodes[1].name = object;
    out->nodes[1].parent = 0;
    for (uint32_t m = 0; m < out->meshes.size(); ++m)
        out->nodes[1].meshes.push_back(m);
}

} // namespace

OwnRead ReadPlainObj(const unsigned char* bytes, size_t size, const ModelSource& source,
                     ModelRecord* out, std::string*) {
    ObjReader   reader(source.folder);
    const char* text = reinterpret_cast<const char*>(bytes);
    bool        read = Lines(text, size,
                             [&](const char* line, const char* end) { return reader.Line(line, end); });
    if (!read || !reader.Started())
        return OwnRead::Declined;
    reader.Take(source.fileName, out);
    return OwnRead::Taken;
}
