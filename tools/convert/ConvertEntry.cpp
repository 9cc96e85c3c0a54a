// The converter module's one export; everything else in the module stays hidden.
#include "tools/convert/ConvertEntry.h"

#include "tools/convert/ConvertModel.h"

#include <cstdio>
#include <new>
#include <string>

// Runs one conversion and turns how it ends into a ConvertOutcome: notes reach note only when the
// conversion succeeds, and a failure's reason is copied into problem.
extern "C" __attribute__((visibility("default"))) int
VornConvertModelFile(const char* input, const char* outFolder, const char* name, long animation,
                     ConvertNoteFunction note, void* noteContext, ConvertProgressFunction progress,
                     void* progressContext, char* problem, size_t problemSize) {
    ConvertRequest request;
    request.input = input;
    request.outFolder = outFolder;
    request.name = name;
    request.animation = animation;
    request.animationGiven = true;
    request.progress = progress;
    request.progressContext = progressContext;
    ConvertResult result;
    std::string   why;
    try {
        if (ConvertModel(request, &result, &why)) {
            for (const std::string& line : result.scene.notes) {
                if (note)
                    note(line.c_str(), noteContext);
            }
            return ConvertConverted;
        }
    } catch (const std::bad_alloc&) {
        return ConvertOutOfMemory;
    }
    // With a problemSize of zero, problem is never touched.
    if (problemSize > 0)
        std::snprintf(problem, problemSize, "%s", why.c_str());
    return ConvertFailed;
}

namespace {
// Stops the build if the export's signature differs from ConvertModelFileFunction, the type its
// callers use for it.
[[maybe_unused]] constexpr ConvertModelFileFunction exportMatchesItsType = &VornConvertModelFile;
} // namespace
