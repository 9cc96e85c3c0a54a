// GltfDocument::Read: the container (GLB chunks or plain text), the JSON, the buffers, then each
// top-level array into its typed one, every index checked against the array it names. Members
// the converter does not use are passed over; members it uses must have the kind they should.
#include "tools/convert/GltfDocument.h"

#include "tools/content/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Reads four bytes as one unsigned number, least significant byte first, as the binary glTF header
// and chunk headers store them; the caller must make sure all four bytes lie inside the file.
uint32_t Word(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The JSON chunk's own header (length, then type) starts right after this, so it occupies bytes 12
// to 19 and its text begins at byte 20.
const size_t headerSize = 12; // magic, version, length

// The extensions the reader knows; a file requiring any other is refused.
const char* const supportedExtensions[] = {
    "KHR_mesh_quantization", "KHR_texture_transform",   "KHR_materials_emissive_strength",
    "KHR_materials_unlit",   "EXT_meshopt_compression", "KHR_draco_mesh_compression",
    "EXT_texture_webp",      "KHR_lights_punctual", // lights are left out, with a note
};

// Splits a .glb file into its JSON text and binary chunk; false, with the reason, when it is not
// a whole one. A file not starting with the magic is taken as JSON text.
bool Container(const unsigned char* bytes, size_t size, const char** text, size_t* length,
               const unsigned char** bin, uint64_t* binSize, std::string* problem) {
    // Refused before the magic test so that memcmp below is never handed zero bytes to compare.
    if (size == 0) {
        *problem = "the file is empty";
        return false;
    }
    const char magic[] = {'g', 'l', 'T', 'F'};
    // Only as many bytes as the file has are compared. A 2-byte file whose bytes match the start
    // of the magic reaches the header-size check and fails as truncated. A file differing anywhere
    // in its first four bytes is passed on whole as JSON text.
    if (std::memcmp(bytes, magic, std::min(size, sizeof magic)) != 0) {
        *text = reinterpret_cast<const char*>(bytes), *length = size;
        return true;
    }
    if (size < headerSize) {
        *problem = "truncated: " + std::to_string(size) + " bytes, shorter than the " +
                   std::to_string(headerSize) + "-byte binary glTF header";
        return false;
    }
    // The header's total length may be smaller than the file, and later reads stay within that
    // total. It may not be larger, because every later bound is taken from it.
    if (Word(bytes + 8) > size) {
        *problem = "truncated: its header gives " + std::to_string(Word(bytes + 8)) +
                   " bytes, but the file holds " + std::to_string(size);
        return false;
    }
    // This exact problem text is also what GltfDocument::Read compares against to set versionOne,
    // so the two must be changed together.
    if (Word(bytes + 4) == 1) {
        *problem = "glTF 1.0";
        return false;
    }
    if (Word(bytes + 4) != 2) {
        *problem = "binary glTF version " + std::to_string(Word(bytes + 4)) + ", not 2";
        return false;
    }
    // total is at most size, so any byte below total can be read. When total is at least 20, the
    // JSON chunk's length and type words at bytes 12 to 19 lie inside the file.
    size_t   total = Word(bytes + 8);
    uint64_t jsonSize = total >= 20 ? Word(bytes + 12) : 0;
    // The length test is written as jsonSize > total - 20 rather than 20 + jsonSize > total, so it
    // cannot wrap; total - 20 is only computed once total >= 20 has passed. The type word must be
    // the one the glTF binary format gives JSON chunks.
    if (total < 20 || Word(bytes + 16) != 0x4E4F534A || jsonSize > total - 20) {
        *problem = "its first chunk is no JSON chunk within the file";
        return false;
    }
    *text = reinterpret_cast<const char*>(bytes + 20), *length = size_t(jsonSize);
    // Chunks start on 4-byte boundaries. For example, a 13-byte JSON chunk ends at 33; 33 % 4 is
    // 1, so 3 is added and the next chunk is looked for at 36. A length that is already a multiple
    // of 4 adds (4 - 0) % 4 = 0.
    uint64_t at = 20 + jsonSize;
    at += (4 - at % 4) % 4;
    // A binary chunk is optional: when no complete chunk header follows, or its type word is not
    // the one glTF gives binary chunks, bin and binSize stay as the caller set them. Checking at +
    // 8 <= total first keeps the subtraction on the next lines from wrapping.
    if (at + 8 <= total && Word(bytes + at + 4) == 0x004E4942) {
        uint64_t chunk = Word(bytes + at);
        if (chunk > total - at - 8) {
            *problem = "its binary chunk runs past the end of the file";
            return false;
        }
        *bin = bytes + at + 8, *binSize = chunk;
    }
    return true;
}

// Maps one character to its 6-bit base64 value. Both the standard alphabet (+ and /) and the
// URL-safe one (- and _) are accepted. It gives -1 for anything else, which includes padding and
// whitespace; DecodeDataUri stops at '=' before calling this.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// Reads one top-level glTF array at a time into the matching GltfDocument array. Each method
// checks every index it meets against arrays that earlier methods have already filled, so they
// must run in the order GltfDocument::Read calls them. The first failing check writes the caller's
// problem string and every method returns false from then on.
class Parser {
public:
    Parser(const Json& json, GltfDocument* doc, std::string* problem)
        : json(json), doc(*doc), problem(*problem) {}

    bool Extensions();
    bool Buffers(const unsigned char* bin, uint64_t binSize, const std::string& folder,
                 std::vector<std::vector<unsigned char>>* owned);
    bool Views();
    bool Accessors();
    bool Images();
    bool Samplers();
    bool Textures();
    bool Materials();
    bool Meshes();
    bool Nodes();
    bool Skins();
    bool Animations();
    bool Scene();
    void CountCamerasAndLights();

private:
    // Every check reports through this, so a false return always comes with its reason in problem.
    // That is what lets callers use problem.empty() to tell which check failed.
    bool Fail(const std::string& why) {
        problem = why;
        return false;
    }
    // Builds the position used in messages, for example At("meshes", 3) gives "meshes[3]".
    static std::string At(const char* list, uint32_t i) {
        return std::string(list) + "[" + std::to_string(i) + "]";
    }
    // The root's array of the key, or null; false when the member is there but no array of
    // objects.
    bool List(const JsonValue& object, const char* key, const JsonValue** out) {
        *out = json.Member(object, key);
        // An absent member counts as success; callers then loop with "list &&" so an absent array
        // reads as an empty one.
        if (!*out)
            return true;
        if ((*out)->kind != JsonValue::Array)
            return Fail(std::string(key) + " is not an array");
        return true;
    }
    // The caller must give an i below list->count. Each element of a glTF top-level array must be
    // an object; anything else fails, naming its place.
    bool Object(const JsonValue* list, uint32_t i, const char* name, const JsonValue** out) {
        *out = &json.Item(*list, i);
        if ((*out)->kind != JsonValue::Object)
            return Fail(At(name, i) + " is not an object");
        return true;
    }
    // An optional index member below limit (left as it is when absent).
    bool Index(const JsonValue& object, const char* key, size_t limit, uint32_t* out,
               const std::string& where, bool required = false) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return !required || Fail(where + " has no " + key);
        // The value must be a whole, non-negative JSON number below limit. With limit 3, 2 is
        // taken, while 3, -1 and 1.5 all fail. A limit of 0 refuses any value that is present,
        // since nothing is below 0.
        if (value->kind != JsonValue::Number || !value->integer || value->number < 0 ||
            value->number >= double(limit))
            return Fail(where + "'s " + key + " names none of " + std::to_string(limit));
        *out = uint32_t(value->number);
        return true;
    }
    // Reads a byte count or element count. The member is optional unless required, and is left
    // unchanged when absent.
    bool Size(const JsonValue& object, const char* key, uint64_t* out, const std::string& where,
              bool required = false) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return !required || Fail(where + " has no " + key);
        // The 9e15 ceiling stays below 2^53, so each accepted value is an exact integer in a
        // double and converts to uint64_t without loss.
        if (value->kind != JsonValue::Number || !value->integer || value->number < 0 ||
            value->number > 9e15)
            return Fail(where + "'s " + key + " is not a count");
        *out = uint64_t(value->number);
        return true;
    }
    // Reads an optional number, leaving *out unchanged when it is absent.
    bool Number(const JsonValue& object, const char* key, float* out, const std::string& where) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return true;
        // The finiteness test is made after narrowing to float, so a value such as 1e39, finite as
        // a double but beyond float's range, is refused rather than stored as infinity.
        if (value->kind != JsonValue::Number || !std::isfinite(float(value->number)))
            return Fail(where + "'s " + key + " is not a number");
        *out = float(value->number);
        return true;
    }
    // Reads an optional fixed-length array of numbers into out. When the member is absent, out is
    // not written at all, so the caller's starting values remain.
    bool Numbers(const JsonValue& object, const char* key, uint32_t count, float* out,
                 const std::string& where) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return true;
        // The array must hold exactly count items: a 3-element baseColorFactor fails where 4 are
        // needed, and nothing is written.
        if (value->kind != JsonValue::Array || value->count != count)
            return Fail(where + "'s " + key + " is not " + std::to_string(count) + " numbers");
        for (uint32_t i = 0; i < count; ++i) {
            const JsonValue& item = json.Item(*value, i);
            if (item.kind != JsonValue::Number || !std::isfinite(float(item.number)))
                return Fail(where + "'s " + key + " is not " + std::to_string(count) + " numbers");
            out[i] = float(item.number);
        }
        return true;
    }
    // Reads an optional string member, leaving *out unchanged when absent; an empty string is
    // taken like any other.
    bool Text(const JsonValue& object, const char* key, std::string* out,
              const std::string& where) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return true;
        if (value->kind != JsonValue::String)
            return Fail(where + "'s " + key + " is not a string");
        *out = json.Text(*value);
        return true;
    }
    // Reads an optional boolean. Only JSON true and false are taken; 0 and 1 are refused.
    bool Flag(const JsonValue& object, const char* key, bool* out, const std::string& where) {
        const JsonValue* value = json.Member(object, key);
        if (!value)
            return true;
        if (value->kind != JsonValue::True && value->kind != JsonValue::False)
            return Fail(where + "'s " + key + " is not true or false");
        *out = value->kind == JsonValue::True;
        return true;
    }
    // Gives the named member of the object's "extensions" only when it is an object. A missing
    // "extensions", a missing entry or an entry of another kind all give null, so a malformed
    // extension is passed over without an error.
    const JsonValue* Extension(const JsonValue& object, const char* name) const {
        const JsonValue* extensions = json.Member(object, "extensions");
        const JsonValue* extension = extensions ? json.Member(*extensions, name) : nullptr;
        return extension && extension->kind == JsonValue::Object ? extension : nullptr;
    }
    bool Attributes(const JsonValue& object, GltfAttributes* out, const std::string& where);
    bool Primitive(const JsonValue& object, GltfPrimitive* out, const std::string& where);
    bool TextureReference(const JsonValue* object, GltfTextureReference* out,
                          const std::string& where);
    bool Transform(const JsonValue& object, ModelNode* out, const std::string& where);
    bool Sparse(const JsonValue& object, GltfAccessor* out, const std::string& where);
    bool Buffer(const JsonValue& object, uint32_t i, const unsigned char* bin, uint64_t binSize,
                const std::string& folder, std::vector<std::vector<unsigned char>>* owned);

    // References held for the whole parse. The Json must outlive the parser, and results and the
    // problem go straight into the caller's objects.
    const Json&   json;
    GltfDocument& doc;
    std::string&  problem;
};

// Only names listed in extensionsRequired are checked, so a file may use an unknown extension as
// long as it does not require it. Every unsupported name is gathered before failing, so one
// message lists them all, joined by "; ".
bool Parser::Extensions() {
    const JsonValue* required = nullptr;
    if (!List(json.Root(), "extensionsRequired", &required))
        return false;
    std::string refused;
    for (uint32_t i = 0; required && i < required->count; ++i) {
        const JsonValue& name = json.Item(*required, i);
        if (name.kind != JsonValue::String)
            return Fail("extensionsRequired holds something other than names");
        const std::string& text = json.Text(name);
        if (std::none_of(std::begin(supportedExtensions), std::end(supportedExtensions),
                         [&](const char* known) { return text == known; }))
            refused += (refused.empty() ? "" : "; ") + std::string("requires extension ") + text +
                       ", which is not supported";
    }
    // Reaching this line means extensionsRequired, when present, was an array whose items were all
    // strings.
    return refused.empty() || Fail(refused);
}

// Adds one GltfBuffer for element i, pointing at bytes held elsewhere: the GLB binary chunk, a
// vector in owned, or none.
bool Parser::Buffer(const JsonValue& object, uint32_t i, const unsigned char* bin, uint64_t binSize,
                    const std::string& folder, std::vector<std::vector<unsigned char>>* owned) {
    std::string where = At("buffers", i), uri;
    GltfBuffer  buffer;
    if (!Size(object, "byteLength", &buffer.size, where, true) || !Text(object, "uri", &uri, where))
        return false;
    // This test comes before the "no uri" case below, so a meshopt fallback buffer is not required
    // to be the binary chunk and keeps whatever bytes pointer GltfBuffer starts with.
    if (!json.Member(object, "uri") && Extension(object, "EXT_meshopt_compression")) {
        doc.buffers.push_back(buffer); // a fallback of no bytes: only compressed views use it
        return true;
    }
    if (!json.Member(object, "uri")) {
        // Only the first buffer may take the binary chunk; any other buffer without a uri is
        // refused.
        if (i != 0 || !bin)
            return Fail(where + " has no uri and the file no binary chunk");
        // The chunk may be longer than byteLength, since padding is allowed, but never shorter;
        // views are later bounded by byteLength, so they stay inside the chunk.
        if (buffer.size > binSize)
            return Fail(where + " is longer (" + std::to_string(buffer.size) +
                        " bytes) than the binary chunk (" + std::to_string(binSize) + ")");
        buffer.bytes = bin;
        doc.buffers.push_back(buffer);
        return true;
    }
    std::vector<unsigned char> bytes;
    std::string                mime, why;
    // A uri starting with "data:" is decoded in place. Any other uri is percent-decoded and read
    // as a file relative to the model's folder.
    if (uri.rfind("data:", 0) == 0) {
        if (!DecodeDataUri(uri, &bytes, &mime))
            return Fail(where + "'s data URI cannot be decoded");
    } else {
        std::string path = (std::filesystem::path(folder) / PercentDecoded(uri)).string();
        if (!ReadWholeFile(path.c_str(), &bytes, &why))
            return Fail(where + ": cannot read " + PercentDecoded(uri) + " (" + why + ")");
    }
    // Extra bytes beyond byteLength are kept but unused, since views are bounded by byteLength;
    // fewer bytes are refused.
    if (bytes.size() < buffer.size)
        return Fail(where + " holds " + std::to_string(bytes.size()) + " bytes, not the " +
                    std::to_string(buffer.size) + " its byteLength gives");
    // The bytes are moved into owned before their address is taken, so buffer.bytes points at
    // storage that lives as long as owned does.
    owned->push_back(std::move(bytes));
    buffer.bytes = owned->back().data();
    doc.buffers.push_back(buffer);
    return true;
}

// Runs first among the array readers, after Extensions, because every view and image index depends
// on doc.buffers.
bool Parser::Buffers(const unsigned char* bin, uint64_t binSize, const std::string& folder,
                     std::vector<std::vector<unsigned char>>* owned) {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "buffers", &list))
        return false;
    owned->reserve(list ? list->count : 0); // the buffers point into the vectors it holds
    for (uint32_t i = 0; list && i < list->count; ++i) {
        if (!Object(list, i, "buffers", &object) ||
            !Buffer(*object, i, bin, binSize, folder, owned))
            return false;
        // Keeps a running total of the declared byteLength of all buffers, fallback buffers
        // included.
        doc.bufferBytes += doc.buffers.back().size;
    }
    return true;
}

// Reads each bufferView, checking its buffer index and that offset plus length stays inside that
// buffer's byteLength.
bool Parser::Views() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "bufferViews", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("bufferViews", i);
        GltfView    view;
        if (!Object(list, i, "bufferViews", &object) ||
            !Index(*object, "buffer", doc.buffers.size(), &view.buffer, where, true) ||
            !Size(*object, "byteLength", &view.length, where, true) ||
            !Size(*object, "byteOffset", &view.offset, where) ||
            !Size(*object, "byteStride", &view.stride, where))
            return false;
        const GltfBuffer& buffer = doc.buffers[view.buffer];
        // The test is split into offset > size and length > size - offset so that it never
        // computes offset + length, which could wrap. Offset 10, length 6 in a 16-byte buffer
        // passes; length 7 fails.
        if (view.offset > buffer.size || view.length > buffer.size - view.offset)
            return Fail(where + " runs past the end of its buffer");
        // A byteStride of 0, which is also the value left when the member is absent, is allowed.
        // Otherwise it must be 4, 8, ... up to 252.
        if (view.stride != 0 && (view.stride < 4 || view.stride > 252 || view.stride % 4 != 0))
            return Fail(where + "'s byteStride " + std::to_string(view.stride) +
                        " is not a multiple of 4 from 4 to 252");
        // For a meshopt view, the source range is bounded the same way as the view itself, but
        // within its own buffer. The outer byteOffset and byteLength still describe where the
        // decoded data goes.
        if (const JsonValue* meshopt = Extension(*object, "EXT_meshopt_compression")) {
            view.meshopt = true;
            if (!Index(*meshopt, "buffer", doc.buffers.size(), &view.meshoptBuffer, where, true) ||
                !Size(*meshopt, "byteOffset", &view.meshoptOffset, where) ||
                !Size(*meshopt, "byteLength", &view.meshoptLength, where, true) ||
                !Size(*meshopt, "byteStride", &view.meshoptStride, where, true) ||
                !Size(*meshopt, "count", &view.meshoptCount, where, true) ||
                !Text(*meshopt, "mode", &view.meshoptMode, where))
                return false;
            // Set before reading because Text leaves the field unchanged when "filter" is absent,
            // so an unfiltered view reads as "NONE".
            view.meshoptFilter = "NONE";
            if (!Text(*meshopt, "filter", &view.meshoptFilter, where))
                return false;
            const GltfBuffer& source = doc.buffers[view.meshoptBuffer];
            if (view.meshoptOffset > source.size ||
                view.meshoptLength > source.size - view.meshoptOffset)
                return Fail(where + "'s compressed bytes run past the end of their buffer");
        }
        doc.views.push_back(view);
    }
    return true;
}

// Bytes per component for the six component types glTF defines; any other type gives 0, which
// Accessors refuses.
uint32_t ComponentSize(uint32_t type) {
    switch (type) {
    case 5120:
    case 5121:
        return 1;
    case 5122:
    case 5123:
        return 2;
    case 5125:
    case 5126:
        return 4;
    default:
        return 0;
    }
}

// Components per element for glTF's accessor type names, for example 3 for "VEC3" and 16 for
// "MAT4". An unknown or empty name gives 0.
uint32_t Components(const std::string& type) {
    static const std::pair<const char*, uint32_t> types[] = {
        {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
        {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& [name, count] : types) {
        if (type == name)
            return count;
    }
    return 0;
}

// Reads an accessor's sparse part into *out. The caller must already have set out->count, since
// the sparse count is bounded by it.
bool Parser::Sparse(const JsonValue& object, GltfAccessor* out, const std::string& where) {
    const JsonValue* indices = json.Member(object, "indices");
    const JsonValue* values = json.Member(object, "values");
    if (!Size(object, "count", &out->sparseCount, where, true) || !indices ||
        indices->kind != JsonValue::Object || !values || values->kind != JsonValue::Object)
        return Fail(where + "'s sparse part is incomplete");
    // A sparse count of 0 is refused, and so is one larger than the accessor's own count. For
    // example, with 100 elements, 1 to 100 are accepted.
    if (out->sparseCount == 0 || out->sparseCount > out->count)
        return Fail(where + "'s sparse count is not from 1 to the accessor's count");
    // componentType is first taken as any value below 65536, then narrowed to the three unsigned
    // integer types just below.
    if (!Index(*indices, "bufferView", doc.views.size(), &out->sparseIndexView, where, true) ||
        !Size(*indices, "byteOffset", &out->sparseIndexOffset, where) ||
        !Index(*indices, "componentType", 0x10000, &out->sparseIndexType, where, true) ||
        !Index(*values, "bufferView", doc.views.size(), &out->sparseValueView, where, true) ||
        !Size(*values, "byteOffset", &out->sparseValueOffset, where))
        return false;
    if (out->sparseIndexType != 5121 && out->sparseIndexType != 5123 &&
        out->sparseIndexType != 5125)
        return Fail(where + "'s sparse indices are not of an unsigned integer type");
    return true;
}

// Runs after Views, since bufferView is checked against doc.views. bufferView itself is optional
// here; the other checks apply either way.
bool Parser::Accessors() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "accessors", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string  where = At("accessors", i), type;
        GltfAccessor accessor;
        if (!Object(list, i, "accessors", &object) ||
            !Index(*object, "bufferView", doc.views.size(), &accessor.view, where) ||
            !Size(*object, "byteOffset", &accessor.offset, where) ||
            !Index(*object, "componentType", 0x10000, &accessor.componentType, where, true) ||
            !Size(*object, "count", &accessor.count, where, true) ||
            !Text(*object, "type", &type, where) ||
            !Flag(*object, "normalized", &accessor.normalized, where))
            return false;
        // An absent "type" leaves the empty string, which maps to 0 components and so fails here
        // like an unknown name.
        accessor.components = Components(type);
        if (accessor.components == 0)
            return Fail(where + "'s type \"" + type + "\" is none of glTF's");
        if (ComponentSize(accessor.componentType) == 0)
            return Fail(where + "'s componentType " + std::to_string(accessor.componentType) +
                        " is none of glTF's");
        // Every accessor must describe at least one element. This also makes the sparse bound 1 to
        // count non-empty.
        if (accessor.count == 0)
            return Fail(where + " holds no elements");
        const JsonValue* sparse = json.Member(*object, "sparse");
        if (sparse && (sparse->kind != JsonValue::Object || !Sparse(*sparse, &accessor, where)))
            return problem.empty() ? Fail(where + "'s sparse is not an object") : false;
        doc.accessors.push_back(accessor);
    }
    return true;
}

// Each image gets an optional uri, bufferView and mimeType. None of them is required here.
bool Parser::Images() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "images", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("images", i);
        GltfImage   image;
        if (!Object(list, i, "images", &object) || !Text(*object, "uri", &image.uri, where) ||
            !Index(*object, "bufferView", doc.views.size(), &image.view, where) ||
            !Text(*object, "mimeType", &image.mimeType, where))
            return false;
        // Data URIs are left as they are, to be decoded later; file names are percent-decoded now.
        if (image.uri.rfind("data:", 0) != 0)
            image.uri = PercentDecoded(image.uri);
        doc.images.push_back(image);
    }
    return true;
}

// Reads each sampler's wrap modes. Magnification and minification filters are not read.
bool Parser::Samplers() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "samplers", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("samplers", i);
        GltfSampler sampler;
        if (!Object(list, i, "samplers", &object) ||
            !Index(*object, "wrapS", 0x10000, &sampler.wrapS, where) ||
            !Index(*object, "wrapT", 0x10000, &sampler.wrapT, where))
            return false;
        // Both modes are checked whether or not they were given, so the values GltfSampler starts
        // with must pass too. Any number other than glTF's three wrap constants is refused.
        for (uint32_t wrap : {sampler.wrapS, sampler.wrapT}) {
            if (wrap != 10497 && wrap != 33071 && wrap != 33648)
                return Fail(where + "'s wrap mode " + std::to_string(wrap) + " is none of glTF's");
        }
        doc.samplers.push_back(sampler);
    }
    return true;
}

// Must run after Images and Samplers, since both texture indices are checked against those arrays.
bool Parser::Textures() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "textures", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("textures", i);
        GltfTexture texture;
        if (!Object(list, i, "textures", &object) ||
            !Index(*object, "source", doc.images.size(), &texture.image, where) ||
            !Index(*object, "sampler", doc.samplers.size(), &texture.sampler, where))
            return false;
        // When EXT_texture_webp is present, its source, if given, overwrites the plain source read
        // just above.
        const JsonValue* webp = Extension(*object, "EXT_texture_webp");
        if (webp && !Index(*webp, "source", doc.images.size(), &texture.image, where))
            return false;
        doc.textures.push_back(texture);
    }
    return true;
}

// Reads an optional texture reference into *out. A null object leaves *out untouched, and the
// index must name a texture already read.
bool Parser::TextureReference(const JsonValue* object, GltfTextureReference* out,
                              const std::string& where) {
    if (!object)
        return true;
    if (object->kind != JsonValue::Object)
        return Fail(where + "'s texture reference is not an object");
    if (!Index(*object, "index", doc.textures.size(), &out->texture, where, true) ||
        !Index(*object, "texCoord", 0x10000, &out->texCoord, where))
        return false;
    const JsonValue* transform = Extension(*object, "KHR_texture_transform");
    if (!transform)
        return true;
    // t keeps the starting values of ModelMaterial::TextureTransform for every member that is
    // absent, since Numbers and Number write only what is present.
    ModelMaterial::TextureTransform t;
    if (!Numbers(*transform, "offset", 2, t.offset, where) ||
        !Number(*transform, "rotation", &t.rotation, where) ||
        !Numbers(*transform, "scale", 2, t.scale, where) ||
        !Index(*transform, "texCoord", 0x10000, &out->texCoord, where))
        return false;
    out->transform = t;
    return true;
}

// Must run after Textures, since every texture reference is checked against doc.textures.
bool Parser::Materials() {
    const JsonValue *list = nullptr, *object = nullptr;
    if (!List(json.Root(), "materials", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string  where = At("materials", i);
        GltfMaterial m;
        if (!Object(list, i, "materials", &object) || !Text(*object, "name", &m.name, where) ||
            !Numbers(*object, "emissiveFactor", 3, m.emissive, where) ||
            !Text(*object, "alphaMode", &m.alphaMode, where) ||
            !Number(*object, "alphaCutoff", &m.alphaCutoff, where) ||
            !Flag(*object, "doubleSided", &m.doubleSided, where) ||
            !TextureReference(json.Member(*object, "emissiveTexture"), &m.emissiveTexture, where))
            return false;
        // The check runs on whatever m.alphaMode holds after reading, whether or not the member
        // was present.
        if (m.alphaMode != "OPAQUE" && m.alphaMode != "MASK" && m.alphaMode != "BLEND")
            return Fail(where + "'s alphaMode \"" + m.alphaMode + "\" is none of glTF's");
        // Only pbrMetallicRoughness values that are present are read, so every absent factor keeps
        // the value GltfMaterial starts with.
        if (const JsonValue* pbr = json.Member(*object, "pbrMetallicRoughness")) {
            if (pbr->kind != JsonValue::Object)
                return Fail(where + "'s pbrMetallicRoughness is not an object");
            if (!Numbers(*pbr, "baseColorFactor", 4, m.baseColour, where) ||
                !Number(*pbr, "roughnessFactor", &m.roughness, where) ||
                !Number(*pbr, "metallicFactor", &m.metallic, where) ||
                !TextureReference(json.Member(*pbr, "baseColorTexture"), &m.baseTexture, where))
                return false;
        }
        if (const JsonValue* strength = Extension(*object, "KHR_materials_emissive_strength")) {
            if (!Number(*strength, "emissiveStrength", &m.emissiveStrength, where))
                return false;
        }
        // The unlit extension carries no values; only its presence as an object is recorded.
        m.unlit = Extension(*object, "KHR_materials_unlit") != nullptr;
        // KHR_materials_pbrSpecularGlossiness is not in supportedExtensions, so a file that
        // requires it was already refused. When it is only used, its values are still read here.
        if (const JsonValue* sg = Extension(*object, "KHR_materials_pbrSpecularGlossiness")) {
            m.specularGlossiness = true;
            if (!Numbers(*sg, "diffuseFactor", 4, m.diffuse, where) ||
                !Numbers(*sg, "specularFactor", 3, m.specular, where) ||
                !Number(*sg, "glossinessFactor", &m.glossiness, where) ||
                !TextureReference(json.Member(*sg, "diffuseTexture"), &m.diffuseTexture, where))
                return false;
        }
        doc.materials.push_back(m);
    }
    return true;
}

// Appends one (name, accessor index) pair to *out per member, in the order the JSON gives them.
// Each value must name an accessor already read.
bool Parser::Attributes(const JsonValue& object, GltfAttributes* out, const std::string& where) {
    if (object.kind != JsonValue::Object)
        return Fail(where + "'s attributes are not an object");
    for (uint32_t a = 0; a < object.count; ++a) {
        const JsonValue& value = json.Value(object, a);
        if (value.kind != JsonValue::Number || !value.integer || value.number < 0 ||
            value.number >= double(doc.accessors.size()))
            return Fail(where + "'s attribute " + json.Key(object, a) + " names no accessor");
        // Duplicate names are not merged; each one becomes its own entry.
        out->emplace_back(json.Key(object, a), uint32_t(value.number));
    }
    return true;
}

// Fills *out from one primitive object. attributes is required, while indices, material, mode,
// targets and the Draco extension are optional.
bool Parser::Primitive(const JsonValue& object, GltfPrimitive* out, const std::string& where) {
    const JsonValue* attributes = json.Member(object, "attributes");
    const JsonValue* targets = nullptr;
    if (!attributes || !Attributes(*attributes, &out->attributes, where))
        return problem.empty() ? Fail(where + " has no attributes") : false;
    // mode is bounded below 7, so only values 0 to 6 are accepted.
    if (!Index(object, "indices", doc.accessors.size(), &out->indices, where) ||
        !Index(object, "material", doc.materials.size(), &out->material, where) ||
        !Index(object, "mode", 7, &out->mode, where) || !List(object, "targets", &targets))
        return false;
    // Each morph target is an attributes object of its own. A target that is not an object fails
    // inside Attributes with a message naming it as a target.
    for (uint32_t t = 0; targets && t < targets->count; ++t) {
        out->targets.emplace_back();
        if (!Attributes(json.Item(*targets, t), &out->targets.back(), where + " target"))
            return false;
    }
    const JsonValue* draco = Extension(object, "KHR_draco_mesh_compression");
    if (!draco)
        return true;
    const JsonValue* ids = json.Member(*draco, "attributes");
    // The Draco view index is required and checked first. The id table is then required to be an
    // object.
    if (!Index(*draco, "bufferView", doc.views.size(), &out->dracoView, where, true))
        return false;
    if (!ids || ids->kind != JsonValue::Object)
        return Fail(where + "'s Draco attributes are not an object");
    for (uint32_t a = 0; a < ids->count; ++a) {
        const JsonValue& id = json.Value(*ids, a);
        // Each id must be a whole number from 0 to 1e9, which fits in an int without overflow.
        if (id.kind != JsonValue::Number || !id.integer || id.number < 0 || id.number > 1e9)
            return Fail(where + "'s Draco attribute " + json.Key(*ids, a) + " has no id");
        out->dracoAttributes.emplace_back(json.Key(*ids, a), int(id.number));
    }
    return true;
}

// Runs after Accessors and Materials, which Primitive checks indices against.
bool Parser::Meshes() {
    const JsonValue *list = nullptr, *object = nullptr, *primitives = nullptr;
    if (!List(json.Root(), "meshes", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string      where = At("meshes", i);
        GltfMesh         mesh;
        const JsonValue* weights = nullptr;
        if (!Object(list, i, "meshes", &object) || !Text(*object, "name", &mesh.name, where) ||
            !List(*object, "primitives", &primitives) || !List(*object, "weights", &weights))
            return false;
        // Both a missing and an empty primitives array are refused.
        if (!primitives || primitives->count == 0)
            return Fail(where + " has no primitives");
        for (uint32_t p = 0; p < primitives->count; ++p) {
            const JsonValue* primitive = nullptr;
            // The primitive is added before it is read, so Primitive fills it in place.
            mesh.primitives.emplace_back();
            if (!Object(primitives, p, (where + ".primitives").c_str(), &primitive) ||
                !Primitive(*primitive, &mesh.primitives.back(),
                           where + ".primitives[" + std::to_string(p) + "]"))
                return false;
        }
        for (uint32_t w = 0; weights && w < weights->count; ++w) {
            const JsonValue& weight = json.Item(*weights, w);
            if (weight.kind != JsonValue::Number || !std::isfinite(float(weight.number)))
                return Fail(where + "'s weights are not numbers");
            mesh.weights.push_back(float(weight.number));
        }
        doc.meshes.push_back(std::move(mesh));
    }
    return true;
}

// A matrix (written by columns), or any of translation, rotation and scale.
bool Parser::Transform(const JsonValue& object, ModelNode* out, const std::string& where) {
    float m[16], t[3], r[4], s[3];
    // Presence is taken before reading because Numbers leaves m, t, r and s unwritten when a
    // member is absent. Only the members that are present are copied below, and any of them may be
    // given together.
    bool  matrix = json.Member(object, "matrix"), translation = json.Member(object, "translation"),
         rotation = json.Member(object, "rotation"), scale = json.Member(object, "scale");
    if (!Numbers(object, "matrix", 16, m, where) || !Numbers(object, "translation", 3, t, where) ||
        !Numbers(object, "rotation", 4, r, where) || !Numbers(object, "scale", 3, s, where))
        return false;
    // glTF stores a matrix by columns, so row r of column c sits at m[c*4 + r]. The copy takes
    // each row in turn: the first row is m[0], m[4], m[8], m[12], which puts the translation at
    // the end of each of the first three rows.
    if (matrix)
        out->matrix = std::array<float, 16>{m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                                            m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    if (translation)
        out->translation = Vector3{t[0], t[1], t[2]};
    if (rotation)
        out->rotation = Quaternion{r[0], r[1], r[2], r[3]};
    if (scale)
        out->scale = Vector3{s[0], s[1], s[2]};
    return true;
}

// Runs after Meshes, since mesh indices are checked against doc.meshes.
bool Parser::Nodes() {
    const JsonValue *list = nullptr, *object = nullptr, *children = nullptr;
    if (!List(json.Root(), "nodes", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("nodes", i);
        GltfNode    node;
        // Skins are not read yet, so skin is only bounded by 0x7fffffff here. Skins checks it
        // against doc.skins once they are read.
        if (!Object(list, i, "nodes", &object) ||
            !Text(*object, "name", &node.transform.name, where) ||
            !List(*object, "children", &children) ||
            !Index(*object, "mesh", doc.meshes.size(), &node.mesh, where) ||
            !Index(*object, "skin", 0x7fffffff, &node.skin, where) ||
            !Transform(*object, &node.transform, where))
            return false;
        for (uint32_t c = 0; children && c < children->count; ++c) {
            const JsonValue& child = json.Item(*children, c);
            // Children are checked against the number of entries in the JSON nodes array, not
            // against doc.nodes, so a child may name a node that has not been read yet. Cycles and
            // shared children are not checked here.
            if (child.kind != JsonValue::Number || !child.integer || child.number < 0 ||
                child.number >= double(list->count))
                return Fail(where + "'s children name none of the nodes");
            node.children.push_back(uint32_t(child.number));
        }
        // Only whether a node names a camera is kept; the camera's index is not checked.
        node.camera = json.Member(*object, "camera") != nullptr;
        doc.nodes.push_back(std::move(node));
    }
    return true;
}

// Runs after Nodes, since each joint must name a node, and it also checks each node's skin, which
// Nodes could only bound loosely.
bool Parser::Skins() {
    const JsonValue *list = nullptr, *object = nullptr, *joints = nullptr;
    if (!List(json.Root(), "skins", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string where = At("skins", i);
        GltfSkin    skin;
        if (!Object(list, i, "skins", &object) || !Text(*object, "name", &skin.name, where) ||
            !List(*object, "joints", &joints) ||
            !Index(*object, "inverseBindMatrices", doc.accessors.size(), &skin.inverseBind, where))
            return false;
        for (uint32_t j = 0; joints && j < joints->count; ++j) {
            const JsonValue& joint = json.Item(*joints, j);
            if (joint.kind != JsonValue::Number || !joint.integer || joint.number < 0 ||
                joint.number >= double(doc.nodes.size()))
                return Fail(where + "'s joints name none of the nodes");
            skin.joints.push_back(uint32_t(joint.number));
        }
        // A skin must have from 1 to 65535 joints.
        if (skin.joints.empty() || skin.joints.size() > 0xffff)
            return Fail(where + " has no joints, or more than 65535");
        doc.skins.push_back(std::move(skin));
    }
    // Nodes without a skin, whose skin is gltfNone, are skipped. Every other node's skin must be
    // below the number of skins just read.
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
        if (doc.nodes[n].skin != gltfNone && doc.nodes[n].skin >= doc.skins.size())
            return Fail(At("nodes", uint32_t(n)) + "'s skin names none of the skins");
    }
    return true;
}

// Reads each animation's samplers and channels. Channels are checked against that same animation's
// samplers, and against nodes and accessors read earlier.
bool Parser::Animations() {
    static const std::pair<const char*, ModelChannel::Interpolation> interpolations[] = {
        {"LINEAR", ModelChannel::Linear},
        {"STEP", ModelChannel::Step},
        {"CUBICSPLINE", ModelChannel::CubicSpline}};
    static const std::pair<const char*, ModelChannel::Path> paths[] = {
        {"translation", ModelChannel::Translation},
        {"rotation", ModelChannel::Rotation},
        {"scale", ModelChannel::Scale},
        {"weights", ModelChannel::Weights}};
    const JsonValue *list = nullptr, *object = nullptr, *samplers = nullptr, *channels = nullptr;
    if (!List(json.Root(), "animations", &list))
        return false;
    for (uint32_t i = 0; list && i < list->count; ++i) {
        std::string   where = At("animations", i);
        GltfAnimation animation;
        if (!Object(list, i, "animations", &object) ||
            !Text(*object, "name", &animation.name, where) ||
            !List(*object, "samplers", &samplers) || !List(*object, "channels", &channels))
            return false;
        for (uint32_t s = 0; samplers && s < samplers->count; ++s) {
            const JsonValue*     sampler = nullptr;
            GltfAnimationSampler out;
            // LINEAR is set first because Text leaves it unchanged when "interpolation" is absent.
            std::string          interpolation = "LINEAR";
            if (!Object(samplers, s, (where + ".samplers").c_str(), &sampler) ||
                !Index(*sampler, "input", doc.accessors.size(), &out.input, where, true) ||
                !Index(*sampler, "output", doc.accessors.size(), &out.output, where, true) ||
                !Text(*sampler, "interpolation", &interpolation, where))
                return false;
            auto found = std::find_if(std::begin(interpolations), std::end(interpolations),
                                      [&](const auto& e) { return interpolation == e.first; });
            if (found == std::end(interpolations))
                return Fail(where + "'s interpolation \"" + interpolation + "\" is none of glTF's");
            out.interpolation = found->second;
            animation.samplers.push_back(out);
        }
        for (uint32_t c = 0; channels && c < channels->count; ++c) {
            const JsonValue* channel = nullptr;
            GltfChannel      out;
            std::string      path;
            if (!Object(channels, c, (where + ".channels").c_str(), &channel) ||
                !Index(*channel, "sampler", animation.samplers.size(), &out.sampler, where, true))
                return false;
            const JsonValue* target = json.Member(*channel, "target");
            if (!target || target->kind != JsonValue::Object)
                return Fail(where + "'s channel has no target");
            // The target node is optional. The path is read as text and matched below; an absent
            // path stays empty.
            if (!Index(*target, "node", doc.nodes.size(), &out.node, where) ||
                !Text(*target, "path", &path, where))
                return false;
            // An empty path matches no entry either, so a channel without a path is dropped in the
            // same way as an extension's path, without an error.
            auto found = std::find_if(std::begin(paths), std::end(paths),
                                      [&](const auto& e) { return path == e.first; });
            if (found == std::end(paths))
                continue; // a path of an extension (pointer): nothing of ours moves
            out.path = found->second;
            animation.channels.push_back(out);
        }
        doc.animations.push_back(std::move(animation));
    }
    return true;
}

// Chooses the scene named by the root "scene", or scene 0 when it is absent, and copies its node
// list into doc.roots.
bool Parser::Scene() {
    const JsonValue *scenes = nullptr, *object = nullptr, *nodes = nullptr;
    uint32_t         index = 0;
    if (!List(json.Root(), "scenes", &scenes))
        return false;
    size_t count = scenes ? scenes->count : 0;
    // When there are no scenes the limit is 0, so a root "scene" member fails here rather than
    // naming something that does not exist.
    if (!Index(json.Root(), "scene", count, &index, "the file"))
        return false;
    // With no scenes, nothing further is checked and sceneGiven keeps the value GltfDocument
    // starts with.
    if (count == 0)
        return true;
    std::string where = At("scenes", index);
    if (!Object(scenes, index, "scenes", &object) || !List(*object, "nodes", &nodes))
        return false;
    // Set once the chosen scene is known to be an object, even when it lists no nodes.
    doc.sceneGiven = true;
    for (uint32_t i = 0; nodes && i < nodes->count; ++i) {
        const JsonValue& node = json.Item(*nodes, i);
        if (node.kind != JsonValue::Number || !node.integer || node.number < 0 ||
            node.number >= double(doc.nodes.size()))
            return Fail(where + "'s nodes name none of the nodes");
        doc.roots.push_back(uint32_t(node.number));
    }
    return true;
}

// Counts only, and never fails: a cameras member or lights list that is not an array leaves the
// count as GltfDocument starts it.
void Parser::CountCamerasAndLights() {
    const JsonValue* cameras = json.Member(json.Root(), "cameras");
    if (cameras && cameras->kind == JsonValue::Array)
        doc.cameras = cameras->count;
    const JsonValue* lights = Extension(json.Root(), "KHR_lights_punctual");
    const JsonValue* list = lights ? json.Member(*lights, "lights") : nullptr;
    if (list && list->kind == JsonValue::Array)
        doc.lights = list->count;
}

} // namespace

// Replaces each '%' followed by two characters that HexDigit accepts with the byte they give.
// Every other character is copied as it is.
std::string PercentDecoded(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // Both lookups are skipped near the end: "%2" at the very end of the text is copied
        // unchanged because i + 2 is not below the size. A '%' followed by non-digits is also
        // copied as it is.
        int high = i + 2 < uri.size() ? HexDigit(uri[i + 1]) : -1;
        int low = i + 2 < uri.size() ? HexDigit(uri[i + 2]) : -1;
        if (uri[i] == '%' && high >= 0 && low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Splits a data URI at its first comma. The header between "data:" and the comma gives the MIME
// type and whether the payload is base64; the rest is the payload.
bool DecodeDataUri(const std::string& uri, std::vector<unsigned char>* out, std::string* mimeType) {
    size_t comma = uri.find(',');
    if (uri.rfind("data:", 0) != 0 || comma == std::string::npos)
        return false;
    std::string header = uri.substr(5, comma - 5);
    // The ";base64" marker counts only at the very end of the header. mimeType is the header up to
    // its first ';', or the whole header when it has none.
    bool        base64 = header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0;
    *mimeType = header.substr(0, header.find(';'));
    out->clear();
    if (!base64) {
        // A payload that is not base64 is percent-decoded, and its characters become the bytes.
        std::string text = PercentDecoded(uri.substr(comma + 1));
        out->assign(text.begin(), text.end());
        return true;
    }
    // The reserve is an upper estimate: 4 base64 digits make at most 3 bytes, plus 3 spare.
    out->reserve((uri.size() - comma) / 4 * 3 + 3);
    uint32_t bits = 0;
    int      held = 0;
    for (size_t i = comma + 1; i < uri.size(); ++i) {
        char c = uri[i];
        // Decoding ends at the first '='. Anything after it, including further data, is ignored,
        // while any other character outside both alphabets fails the whole URI.
        if (c == '=')
            break;
        int digit = Base64Digit(c);
        if (digit < 0)
            return false;
        // At most 12 meaningful bits are ever held. Bits shifted out of the uint32_t's top were
        // emitted long ago, so it wrapping over does not change the output.
        bits = bits << 6 | uint32_t(digit);
        held += 6;
        // Each full byte is emitted as soon as 8 bits are held. For example, "AB" gives 0 then 1:
        // 12 bits are held, one byte 1 >> 4 = 0 is emitted, and the last 4 bits are dropped at the
        // end.
        if (held >= 8) {
            held -= 8;
            out->push_back(uint8_t(bits >> held));
        }
    }
    return true;
}

// Fills this document from a whole file's bytes, with folder used to find external buffers.
// Buffers taken from the binary chunk point into bytes, so bytes must stay alive as long as the
// document.
bool GltfDocument::Read(const unsigned char* bytes, size_t size, const std::string& folder,
                        std::string* problem) {
    const char*          text = nullptr;
    size_t               length = 0;
    const unsigned char* bin = nullptr;
    uint64_t             binSize = 0;
    Json                 json;
    if (!Container(bytes, size, &text, &length, &bin, &binSize, problem)) {
        // versionOne records whether the file was refused as glTF 1.0. Callers can then tell that
        // case apart from other failures.
        versionOne = *problem == "glTF 1.0";
        return false;
    }
    if (!json.Parse(text, length) || json.Root().kind != JsonValue::Object) {
        *problem = "cannot be read as a model: its JSON text is not whole, plain JSON";
        return false;
    }
    const JsonValue* asset = json.Member(json.Root(), "asset");
    const JsonValue* version = asset ? json.Member(*asset, "version") : nullptr;
    // versionOne is set before the version check so that it survives that failure. It is true for
    // a string starting with "1", or a number below 2.
    versionOne = version &&
                 ((version->kind == JsonValue::String && json.Text(*version).rfind("1", 0) == 0) ||
                  (version->kind == JsonValue::Number && version->number < 2));
    // Only a string version starting with "2." is accepted. A numeric 2 and a missing asset both
    // fail.
    if (!version || version->kind != JsonValue::String || json.Text(*version).rfind("2.", 0) != 0) {
        *problem = "not glTF 2.0 (its asset gives no version 2)";
        return false;
    }
    Parser parser(json, this, problem);
    // The order matters: each reader checks indices against arrays filled by those before it. That
    // is buffers, then views, then accessors and images, then samplers, textures, materials,
    // meshes, nodes, skins, animations and finally the scene. The first failure stops the rest and
    // leaves the document partly filled.
    if (!parser.Extensions() || !parser.Buffers(bin, binSize, folder, &owned) || !parser.Views() ||
        !parser.Accessors() || !parser.Images() || !parser.Samplers() || !parser.Textures() ||
        !parser.Materials() || !parser.Meshes() || !parser.Nodes() || !parser.Skins() ||
        !parser.Animations() || !parser.Scene())
        return false;
    // Runs only once everything else has passed, and cannot fail.
    parser.CountCamerasAndLights();
    return true;
}
