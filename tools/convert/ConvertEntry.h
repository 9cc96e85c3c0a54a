// The converter's entry point as a plain C function, which the viewer finds by name in the
// converter module that it loads only when a model is to be imported.
#pragma once

#include <cstddef>

extern "C" {
// Converts input (animation animation, which must exist) into NAME.MES, NAME.KNX and the TGA
// textures in outFolder, as ConvertModel does. 1 when converted; 0 with the one-line problem in
// problem (cut to problemSize bytes with its terminating zero), "bad_alloc" when memory ran out.
typedef int (*ConvertModelFileFunction)(const char* input, const char* outFolder, const char* name,
                                        long animation, char* problem, size_t problemSize);
}

// The name under which the module exports it.
constexpr const char* convertModelFileName = "VornConvertModelFile";
