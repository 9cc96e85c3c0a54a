// GltfAccessors: views to bytes (a buffer's, or a meshopt view decoded once), then elements to
// numbers, then the sparse replacements.
#include "tools/convert/GltfAccessors.h"

#include "tools/convert/GltfCompression.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// A 32-bit one whose first byte in memory is 1 only on a processor that stores the least
// significant byte first; the result decides once whether raw bytes may be copied straight into
// floats or integers.
const uint32_t one = 1;
const bool     littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;

// Gives the width in bytes of one component: 1 for 5120 and 5121, 2 for 5122 and 5123, and 4 for
// every other type code.
uint32_t ComponentBytes(uint32_t type) {
    return type == 5120 || type == 5121 ? 1 : type == 5122 || type == 5123 ? 2 : 4;
}

std::string Name(uint32_t accessor) {
    return "accessors[" + std::to_string(accessor) + "]";
}

// One component at at, as an unsigned integer (false for a float or signed one).
bool Integer(const unsigned char* at, uint32_t type, uint32_t* out) {
    switch (type) {
    case 5121:
        *out = at[0];
        return true;
    // Assembles the two bytes least significant first, so the result is right on any processor.
    case 5123:
        *out = uint32_t(at[0] | at[1] << 8);
        return true;
    case 5125:
        *out =
            uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        return true;
    default:
        return false;
    }
}

// One component at at as a float, a normalized integer mapped to 0..1 or -1..1.
float Real(const unsigned char* at, uint32_t type, bool normalized) {
    switch (type) {
    // A signed byte is normalized by dividing by 127, so -128 gives about -1.008 and the max
    // clamps it to -1; the 16-bit signed case below does the same with 32767.
    case 5120: {
        float v = float(int8_t(at[0]));
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case 5121:
        return normalized ? at[0] / 255.0f : float(at[0]);
    case 5122: {
        float v = float(int16_t(uint16_t(at[0] | at[1] << 8)));
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case 5123: {
        float v = float(uint16_t(at[0] | at[1] << 8));
        return normalized ? v / 65535.0f : v;
    }
    case 5125: {
        // The 4-byte unsigned case reuses Integer and is never scaled, even when the accessor is
        // marked normalized.
        uint32_t v = 0;
        Integer(at, type, &v);
        return float(v);
    }
    default: {
        float v;
        // Any other type code is taken as a 4-byte float; memcpy avoids an unaligned or aliasing
        // read.
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

template <typename T>
bool Component(const unsigned char* at, uint32_t type, bool normalized, T* out);

template <> bool Component(const unsigned char* at, uint32_t type, bool normalized, float* out) {
    *out = Real(at, type, normalized);
    return true;
}

// The normalized flag is ignored for integers; Read has already refused normalized accessors when
// it asks for integers.
template <> bool Component(const unsigned char* at, uint32_t type, bool, uint32_t* out) {
    return Integer(at, type, out);
}

// Whether the file's components are T's own bytes: floats as floats, 32-bit indices as
// unsigned integers, on a processor that stores numbers least significant byte first as glTF does.
template <typename T> bool StoredAs(uint32_t type) {
    return littleEndian && type == (std::is_same<T, float>::value ? 5126u : 5125u);
}

// Whether count elements of size bytes, stride apart from offset, lie within length bytes.
bool Within(uint64_t offset, uint64_t count, uint64_t stride, uint64_t size, uint64_t length) {
    // Each step is ordered so that no subtraction can wrap. For example, offset 8, stride 12, size
    // 8 and length 40 allow 3 elements, because (40-8-8)/12 = 2 = count-1; a 4th element is
    // refused.
    return offset <= length && size <= length - offset &&
           (count <= 1 || (count - 1) <= (length - offset - size) / stride);
}

} // namespace

bool GltfAccessors::Charge(uint64_t bytes, std::string* problem) {
    // The budget only ever shrinks, and nothing puts bytes back into it, so each charge lasts as
    // long as this object.
    if (bytes > budget) {
        *problem = "it would take far more memory than the file's size gives reason for";
        return false;
    }
    budget -= bytes;
    return true;
}

bool GltfAccessors::ViewSpan(uint32_t index, Span* out, std::string* problem) {
    const GltfView& view = document.views[index];
    out->stride = view.stride;
    // A plain view points into its buffer's own bytes, and its length is the view's declared
    // length.
    if (!view.meshopt) {
        out->bytes = ViewBytes(document, view);
        out->length = view.length;
        if (!out->bytes)
            *problem = "bufferViews[" + std::to_string(index) + "] lies in a buffer of no bytes";
        return out->bytes != nullptr;
    }
    // A decoded meshopt view is cached by index, so later accessors that share the view neither
    // decode it again nor charge for it again.
    auto found = decoded.find(index);
    if (found == decoded.end()) {
        const GltfBuffer& source = document.buffers[view.meshoptBuffer];
        if (!source.bytes) {
            *problem = "bufferViews[" + std::to_string(index) +
                       "]'s compressed bytes lie in a buffer of no bytes";
            return false;
        }
        std::vector<unsigned char> bytes;
        // Caps the element count so that count times stride fits what is left of the budget before
        // the decoder allocates anything.
        uint64_t                   limit = view.meshoptStride ? budget / view.meshoptStride : 0;
        std::string                why;
        if (!DecodeMeshoptView(source.bytes + view.meshoptOffset, size_t(view.meshoptLength),
                               view.meshoptCount, view.meshoptStride, view.meshoptMode,
                               view.meshoptFilter, limit, &bytes, &why)) {
            *problem = "bufferViews[" + std::to_string(index) + "]: " + why;
            return false;
        }
        if (!Charge(bytes.size(), problem))
            return false;
        found = decoded.emplace(index, std::move(bytes)).first;
    }
    out->bytes = found->second.data();
    // The smaller of the decoded size and the declared length bounds every later Within check.
    out->length = std::min<uint64_t>(found->second.size(), view.length);
    // An ATTRIBUTES view without its own stride takes the stride it was compressed with.
    if (out->stride == 0 && view.meshoptMode == "ATTRIBUTES")
        out->stride = view.meshoptStride;
    return true;
}

template <typename T>
bool GltfAccessors::Read(uint32_t index, bool integer, std::vector<T>* out, std::string* problem) {
    const GltfAccessor& a = document.accessors[index];
    uint64_t            component = ComponentBytes(a.componentType);
    uint64_t            size = component * a.components;
    if (a.components > 4 && component < 4) {
        *problem = Name(index) + ": matrices of small integers are not supported";
        return false;
    }
    if (integer && (a.componentType == 5126 || a.componentType == 5120 || a.componentType == 5122 ||
                    a.normalized)) {
        *problem = Name(index) + " does not hold unsigned integers";
        return false;
    }
    Span span;
    if (a.view != gltfNone) {
        if (!ViewSpan(a.view, &span, problem))
            return false;
        // A zero stride means the elements lie packed one after another.
        if (span.stride == 0)
            span.stride = size;
        // A stride smaller than one element would make the elements overlap, so it is refused here
        // along with an overrun.
        if (span.stride < size || !Within(a.offset, a.count, span.stride, size, span.length)) {
            *problem = Name(index) + "'s " + std::to_string(a.count) +
                       " elements run past the end of their buffer view";
            return false;
        }
    }
    // Without a view the elements are zeros: the count is bounded by the budget alone.
    if (a.count > budget / (sizeof(T) * a.components)) {
        *problem = Name(index) + ": its " + std::to_string(a.count) +
                   " elements would take far more memory than the file's size gives reason for";
        return false;
    }
    // The check above ensures this charge fits, so its result needs no test.
    Charge(a.count * a.components * sizeof(T), problem);
    out->assign(size_t(a.count * a.components), T(0));
    // This fast path is taken only when the file's bytes already match T's own layout; every other
    // case converts each component through Component.
    if (a.view != gltfNone && a.count > 0 && StoredAs<T>(a.componentType)) {
        // The usual case, copied as it lies: the whole run when packed, else element by element.
        const unsigned char* from = span.bytes + a.offset;
        if (span.stride == size)
            std::memcpy(out->data(), from, size_t(a.count * size));
        else
            for (uint64_t e = 0; e < a.count; ++e)
                std::memcpy(&(*out)[size_t(e * a.components)], from + e * span.stride,
                            size_t(size));
    } else if (a.view != gltfNone) {
        T* to = out->data();
        for (uint64_t e = 0; e < a.count; ++e) {
            const unsigned char* at = span.bytes + a.offset + e * span.stride;
            for (uint32_t c = 0; c < a.components; ++c, ++to)
                Component(at + c * component, a.componentType, a.normalized, to);
        }
    }
    // Sparse replacements are applied on top of the base values just read, or on top of zeros when
    // there is no view.
    if (a.sparseCount == 0)
        return true;
    Span indices, values;
    if (!ViewSpan(a.sparseIndexView, &indices, problem) ||
        !ViewSpan(a.sparseValueView, &values, problem))
        return false;
    uint64_t indexSize = ComponentBytes(a.sparseIndexType);
    // Sparse indices and values are tightly packed, so the stride passed here equals the element
    // size.
    if (!Within(a.sparseIndexOffset, a.sparseCount, indexSize, indexSize, indices.length) ||
        !Within(a.sparseValueOffset, a.sparseCount, size, size, values.length)) {
        *problem = Name(index) + "'s sparse elements run past the end of their buffer views";
        return false;
    }
    for (uint64_t s = 0; s < a.sparseCount; ++s) {
        uint32_t element = 0;
        Integer(indices.bytes + a.sparseIndexOffset + s * indexSize, a.sparseIndexType, &element);
        // Each index is checked against the accessor's own count before anything is written. When
        // an index repeats, the later entry overwrites the earlier one.
        if (element >= a.count) {
            *problem =
                Name(index) + "'s sparse index " + std::to_string(element) + " names no element";
            return false;
        }
        const unsigned char* at = values.bytes + a.sparseValueOffset + s * size;
        for (uint32_t c = 0; c < a.components; ++c)
            Component(at + c * component, a.componentType, a.normalized,
                      &(*out)[size_t(element) * a.components + c]);
    }
    return true;
}

// Normalized integers arrive already mapped to 0..1 or -1..1, and plain integers as their values.
bool GltfAccessors::Floats(uint32_t accessor, std::vector<float>* out, std::string* problem) {
    return Read(accessor, false, out, problem);
}

// Asking for integers makes Read refuse float, signed and normalized accessors.
bool GltfAccessors::Integers(uint32_t accessor, std::vector<uint32_t>* out, std::string* problem) {
    return Read(accessor, true, out, problem);
}
