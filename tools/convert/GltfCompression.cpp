// Placeholder decoders: they refuse every input until the decoders are wired in.
#include "tools/convert/GltfCompression.h"

bool DecodeMeshoptView(const unsigned char*, size_t, uint64_t, uint64_t, const std::string&,
                       const std::string&, uint64_t, std::vector<unsigned char>*,
                       std::string* problem) {
    *problem = "EXT_meshopt_compression is not supported";
    return false;
}

bool DecodeDracoPrimitive(const unsigned char*, size_t, const std::vector<DracoRequest>&, uint64_t,
                          DracoPrimitive*, std::string* problem) {
    *problem = "KHR_draco_mesh_compression is not supported";
    return false;
}
