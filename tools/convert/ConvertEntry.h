// The converter's entry point as a plain C function, which the viewer finds by name in the
// converter module that it loads only when a model is to be imported; and the outcomes of a
// conversion, which the entry returns and the viewer's import child exits with.
#pragma once

#include <cstddef>

// What a conversion in the import child came to: the entry's return value and the child's exit
// code, which its parent reads instead of its words.
enum ConvertOutcome {
    ConvertConverted = 0,    // the files are written
    ConvertFailed = 1,       // not converted: one line on stderr (the entry's problem) says why
    ConvertBadArguments = 2, // the child was started with other arguments than it takes
    ConvertOutOfMemory = 3,  // memory ran out (the child runs under a limit); no line
};

extern "C" {
// Converts input (animation animation, which must exist) into NAME.MES, NAME.KNX and the TGA
// textures in outFolder, as ConvertModel does. The outcome: ConvertConverted; ConvertFailed with
// the one-line problem in problem (cut to problemSize bytes with its terminating zero); or
// ConvertOutOfMemory.
typedef int (*ConvertModelFileFunction)(const char* input, const char* outFolder, const char* name,
                                        long animation, char* problem, size_t problemSize);
}

// The name under which the module exports it.
constexpr const char* convertModelFileName = "VornConvertModelFile";
