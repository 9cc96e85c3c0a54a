// Model files through the import child, which converts MODEL with the converter library into
// OUTDIR, a private temporary folder, under limits on memory and time: for the first model a copy
// of this process forked before the window (StartEarlyImport), for later ones this program run
// again as `vorn-demo --import-child MODEL OUTDIR ANIM`. The viewer then loads the result with the
// engine's own loaders. Nothing here draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The models converted so far, each kept in its private folder until the program ends, so that
// a model opens again at once. Every folder is removed with the object.
class ModelImports {
public:
    ModelImports() = default;
    ~ModelImports(); // Clear

    // The converted files of model (animation animationIndex): the conversion kept from before,
    // or, when there is none or fresh asks for one, a new conversion in a child process, which
    // replaces the one kept. False with one line naming the model and what happened: it could not
    // be read or converted, the child crashed, ran out of time or memory.
    bool Convert(const std::string& model, int32_t animationIndex, bool fresh, std::string* scene,
                 std::string* animation, std::string* problem);
    // Removes every folder made so far, with the files in it.
    void Clear();

    ModelImports(const ModelImports&) = delete;
    ModelImports& operator=(const ModelImports&) = delete;

private:
    struct Kept {
        std::string model, folder, scene, animation;
        int32_t     animationIndex;
    };
    std::vector<Kept> kept;
};

// True when the arguments ask for the import child; ImportChildMain is then the whole program:
// exit 0 when the files were written, 1 with one stderr line saying why not, 2 for bad arguments.
bool IsImportChild(int argc, char** argv);
int  ImportChildMain(int argc, char** argv);
