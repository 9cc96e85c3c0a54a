// GltfAccessors: every accessor of a GltfDocument read into plain numbers: any component type,
// normalized integers mapped to 0..1 (-1..1 when signed), interleaved views by their byteStride,
// sparse accessors with or without a base view, and views compressed by EXT_meshopt_compression
// (decoded once, through DecodeMeshoptView). Every read is checked against its view first, and
// every list it makes is charged to a budget fixed at the start, so a small file never makes a
// large allocation. It knows nothing of meshes or of the record.
#pragma once

#include "tools/convert/GltfDocument.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GltfAccessors {
public:
    // budget: the bytes that all lists made through this object may take together.
    GltfAccessors(const GltfDocument& document, uint64_t budget)
        : document(document), budget(budget) {}

    // The accessor's elements as floats, its components each (count x components); false with the
    // reason when it does not fit its view or the budget.
    bool Floats(uint32_t accessor, std::vector<float>* out, std::string* problem);
    // The accessor's elements as unsigned integers (an index or joint list); false for a float or
    // signed accessor, and as Floats.
    bool Integers(uint32_t accessor, std::vector<uint32_t>* out, std::string* problem);
    // Takes bytes from the budget for a list made elsewhere; false (with the reason) when they are
    // more than is left.
    bool Charge(uint64_t bytes, std::string* problem);

    const GltfDocument& Document() const { return document; }
    uint64_t            Left() const { return budget; } // bytes of the budget not yet taken

private:
    struct Span {
        const unsigned char* bytes = nullptr;
        uint64_t             length = 0, stride = 0;
    };
    bool ViewSpan(uint32_t view, Span* out, std::string* problem);
    template <typename T>
    bool Read(uint32_t accessor, bool integer, std::vector<T>* out, std::string* problem);

    const GltfDocument&                            document;
    uint64_t                                       budget;
    std::map<uint32_t, std::vector<unsigned char>> decoded; // meshopt views, by index
};
