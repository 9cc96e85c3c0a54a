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
// Receives one note of a conversion: a line (without its ending) on what the files cannot say
// exactly, worded as `vorn-tool convert` words it after "note: ".
typedef void (*ConvertNoteFunction)(const char* note, void* context);
// Receives the conversion's progress now and then: the stage it is in ("reading the model") and
// the fraction of it done, from 0 to 1, or -1 when that is not known.
typedef void (*ConvertProgressFunction)(const char* stage, float fraction, void* context);

// Converts input (animation animation, which must exist) into NAME.MES, NAME.KNX and the TGA
// textures in outFolder, as ConvertModel does, hands each of its notes to note (which may be null)
// with noteContext, and its progress to progress (which may be null) with progressContext. The
// outcome: ConvertConverted; ConvertFailed with the one-line problem in
// problem (cut to problemSize bytes with its terminating zero); or ConvertOutOfMemory.
typedef int (*ConvertModelFileFunction)(const char* input, const char* outFolder, const char* name,
                                        long animation, ConvertNoteFunction note, void* noteContext,
                                        ConvertProgressFunction progress, void* progressContext,
                                        char* problem, size_t problemSize);
}

// The name under which the module exports it.
constexpr const char* convertModelFileName = "VornConvertModelFile";
