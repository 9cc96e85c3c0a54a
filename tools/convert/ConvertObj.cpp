// A reader of our own for the plain OBJ files that large models come as. It builds the scene that
// the importer builds for them after ConvertImportFlags and FinishMeshes, but indexes the corners
// as it reads (one vertex per distinct v/vt/vn triple of a mesh) where the importer gives every
// corner its own vertex and joins them again afterwards. Numbers go through the importer's own
// number reader, so the values are the same to the bit.
#include "tools/convert/Convert.h"

#include "tools/content/FileBytes.h"

#include <assimp/fast_atof.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstring>
#include <map>

namespace {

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

struct Material {
    explicit Material(const std::string& name) : name(name) {}
    std::string name;
    float       ambient[3] = {0, 0, 0}, diffuse[3] = {0.6f, 0.6f, 0.6f}, specular[3] = {0, 0, 0};
    float       shininess = 0, opacity = 1;
    std::string texture;
};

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

bool Colour(const Words& w, float out[3]) {
    if (w.count != 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!Number(w.start[i + 1], w.length[i + 1], &out[i]))
            return false;
    return true;
}

// The materials of a .mtl file; false when it cannot be read (the importer then looks for other
// files) or holds anything beyond colours, shininess, opacity and a plain diffuse texture.
bool ReadMaterials(const std::string& path, std::vector<Material>* out) {
    std::vector<unsigned char> bytes;
    std::string                why;
    if (!ReadWholeFile(path.c_str(), &bytes, &why))
        return false;
    return Lines(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                 [&](const char* line, const char* end) {
                     Words w = Split(line, end);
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
                     return w.Is(0, "illum") || w.Is(0, "Ni") || w.Is(0, "Ke");
                 });
}

aiMaterial* MakeMaterial(const Material& from) {
    aiMaterial* material = new aiMaterial;
    aiString    name(from.name);
    material->AddProperty(&name, AI_MATKEY_NAME);
    aiColor3D ambient(from.ambient[0], from.ambient[1], from.ambient[2]);
    aiColor3D diffuse(from.diffuse[0], from.diffuse[1], from.diffuse[2]);
    aiColor3D specular(from.specular[0], from.specular[1], from.specular[2]);
    material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&from.shininess, 1, AI_MATKEY_SHININESS);
    material->AddProperty(&from.opacity, 1, AI_MATKEY_OPACITY);
    if (!from.texture.empty()) {
        aiString texture(from.texture);
        material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    return material;
}

// The corners of one mesh: its vertices, one per distinct triple, and its triangles.
struct Part {
    uint32_t              material;
    std::vector<uint32_t> triples; // v, vt, vn of each vertex
    std::vector<uint32_t> corners; // vertex indices, three per triangle
};

const uint32_t none = 0xffffffffu;

} // namespace

ScenePointer ReadPlainObj(const char* data, size_t size, const std::string& rootName,
                          const std::string& folder) {
    std::vector<float>              positions, coordinates, normals; // three per line read
    std::vector<Material>           materials(1, Material("DefaultMaterial"));
    std::map<std::string, uint32_t> byName;
    std::vector<Part>               parts(1, Part{0, {}, {}});
    std::string                     object = "defaultobject";
    bool                            named = false, started = false, library = false;
    int                             form = -1; // which of vt and vn every corner names
    // Per position, the last part that used it and the first of its vertices there; further
    // vertices at one position (other vt or vn) are found by a walk along next.
    std::vector<uint32_t> seenIn, firstAt, next;
    bool                  read = Lines(data, size, [&](const char* line, const char* end) {
        Words w = Split(line, end);
        if (w.tooMany)
            return false;
        if (w.count == 0 || w.start[0][0] == '#')
            return true;
        for (int i = 1; i < w.count; ++i)
            if (std::memchr(w.start[i], '#', w.length[i]) ||
                std::memchr(w.start[i], '\\', w.length[i]))
                return false;
        if (w.Is(0, "v") || w.Is(0, "vn") || w.Is(0, "vt")) {
            std::vector<float>& to = w.Is(0, "v")    ? positions
                                                      : w.Is(0, "vn") ? normals
                                                                      : coordinates;
            if (w.count != 4 && !(w.Is(0, "vt") && w.count == 3))
                return false;
            float value[3] = {0, 0, 0};
            for (int i = 1; i < w.count; ++i)
                if (!Number(w.start[i], w.length[i], &value[i - 1]))
                    return false;
            if (w.Is(0, "vt"))
                value[1] = 1.0f - value[1];
            to.insert(to.end(), value, value + 3);
            return true;
        }
        if (w.Is(0, "f")) {
            if (w.count != 4)
                return false;
            started = true;
            Part& part = parts.back();
            for (int i = 1; i < 4; ++i) {
                const char* p = w.start[i];
                const char* stop = p + w.length[i];
                const char* slash = static_cast<const char*>(std::memchr(p, '/', w.length[i]));
                const char* second = slash ? static_cast<const char*>(std::memchr(
                                                                  slash + 1, '/', size_t(stop - slash - 1)))
                                                            : nullptr;
                uint32_t    triple[3] = {none, none, none};
                if (!Index(p, size_t((slash ? slash : stop) - p), positions.size() / 3, &triple[0]))
                    return false;
                const char* coordinate = slash ? slash + 1 : nullptr;
                const char* coordinateEnd = second ? second : stop;
                if (coordinate && coordinateEnd > coordinate &&
                    !Index(coordinate, size_t(coordinateEnd - coordinate), coordinates.size() / 3,
                                            &triple[1]))
                    return false;
                if (second &&
                    !Index(second + 1, size_t(stop - second - 1), normals.size() / 3, &triple[2]))
                    return false;
                int cornerForm = (triple[1] != none) | (triple[2] != none) << 1;
                if (coordinate && !second && triple[1] == none)
                    return false; // "1/"
                if (form >= 0 && cornerForm != form)
                    return false;
                form = cornerForm;
                uint32_t serial = uint32_t(parts.size());
                if (seenIn.size() < positions.size() / 3) {
                    seenIn.resize(positions.size() / 3, 0);
                    firstAt.resize(positions.size() / 3, none);
                }
                uint32_t vertex = none;
                if (seenIn[triple[0]] == serial) {
                    for (uint32_t v = firstAt[triple[0]]; v != none; v = next[v])
                        if (part.triples[3 * v + 1] == triple[1] &&
                            part.triples[3 * v + 2] == triple[2]) {
                            vertex = v;
                            break;
                        }
                }
                if (vertex == none) {
                    vertex = uint32_t(part.triples.size() / 3);
                    if (seenIn[triple[0]] == serial) {
                        uint32_t last = firstAt[triple[0]];
                        while (next[last] != none)
                            last = next[last];
                        next[last] = vertex;
                    } else {
                        seenIn[triple[0]] = serial;
                        firstAt[triple[0]] = vertex;
                    }
                    next.push_back(none);
                    part.triples.insert(part.triples.end(), triple, triple + 3);
                }
                part.corners.push_back(vertex);
            }
            return true;
        }
        if (w.Is(0, "usemtl") && w.count == 2) {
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
        if ((w.Is(0, "o") || w.Is(0, "g")) && w.count == 2 && !named && !started &&
            parts.size() == 1 && parts[0].material == 0) {
            object = w.Text(1), named = true;
            return true;
        }
        if (w.Is(0, "mtllib") && w.count == 2 && !library && !started && materials.size() == 1) {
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
        return w.Is(0, "s") && w.count == 2;
    });
    if (!read || !started)
        return nullptr;
    ScenePointer scene(new aiScene, SceneDeleter{true});
    scene->mMaterials = new aiMaterial*[materials.size()];
    for (const Material& material : materials)
        scene->mMaterials[scene->mNumMaterials++] = MakeMaterial(material);
    scene->mMeshes = new aiMesh*[parts.size()];
    for (const Part& part : parts) {
        if (part.corners.empty())
            continue;
        aiMesh* mesh = new aiMesh;
        scene->mMeshes[scene->mNumMeshes++] = mesh;
        mesh->mName = scene->mNumMeshes == 1 ? object : materials[part.material].name;
        mesh->mMaterialIndex = part.material;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        unsigned count = unsigned(part.triples.size() / 3);
        mesh->mNumVertices = count;
        mesh->mVertices = new aiVector3D[count];
        if (form & 2)
            mesh->mNormals = new aiVector3D[count];
        if (form & 1) {
            mesh->mTextureCoords[0] = new aiVector3D[count];
            mesh->mNumUVComponents[0] = 2;
        }
        for (unsigned v = 0; v < count; ++v) {
            const uint32_t* triple = &part.triples[3 * v];
            const float*    p = &positions[3 * size_t(triple[0])];
            mesh->mVertices[v] = aiVector3D(p[0], p[1], p[2]);
            if (form & 1) {
                const float* t = &coordinates[3 * size_t(triple[1])];
                mesh->mTextureCoords[0][v] = aiVector3D(t[0], t[1], t[2]);
            }
            if (form & 2) {
                const float* n = &normals[3 * size_t(triple[2])];
                mesh->mNormals[v] = aiVector3D(n[0], n[1], n[2]);
            }
        }
        unsigned* block = new unsigned[part.corners.size()];
        std::memcpy(block, part.corners.data(), part.corners.size() * sizeof(unsigned));
        AttachTriangles(mesh, block, unsigned(part.corners.size() / 3));
    }
    scene->mRootNode = new aiNode(rootName);
    aiNode* child = new aiNode(object);
    child->mParent = scene->mRootNode;
    scene->mRootNode->addChildren(1, &child);
    child->mNumMeshes = scene->mNumMeshes;
    child->mMeshes = new unsigned[scene->mNumMeshes];
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        child->mMeshes[i] = i;
    FinishMeshes(scene.get());
    return scene;
}
