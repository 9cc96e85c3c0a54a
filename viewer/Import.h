// Model files through the import child, which converts MODEL with the converter library into
// OUTDIR, a private temporary folder, under limits on memory and on time without progress: for the
// first model a copy of this process forked before the window (StartEarlyImport), for later ones
// this program run again as `vorn-demo --import-child MODEL OUTDIR ANIM`. The viewer then loads the
// result with the engine's own loaders. Nothing here draws.
#pragma once

#include "platform/Process.h"

#include <cstdint>
#include <string>
#include <vector>

// The models converted so far, each kept in its private folder until the program ends, so that
// a model opens again at once, and the one conversion under way. A conversion runs in a child
// process under limits on memory and on time without progress; it is started (Start), then either
// waited for (Wait) or looked at now and then (Busy) while the program goes on. Every folder is
// removed with the object, and a child still converting is stopped.
class ModelImports {
public:
    ModelImports() = default;
    ~ModelImports(); // Clear

    // Starts converting model (animation animationIndex), unless a conversion of it is kept and
    // fresh does not ask for a new one (the outcome is then ready at once). A conversion under way
    // is stopped first.
    void Start(const std::string& model, int32_t animationIndex, bool fresh);
    // Whether the conversion started last is still under way; reads what its child wrote so far.
    // Returns at once.
    bool Busy();
    // Waits until the conversion started last has ended.
    void Wait();
    // The outcome of the conversion started last, once it is not Busy: the files to load, kept
    // from now on in place of an earlier conversion of the model; or false with one line naming
    // the model and what happened: it could not be read or converted, the child crashed, ran out
    // of time or memory.
    bool Result(std::string* scene, std::string* animation, std::string* problem);
    // Stops the conversion under way, if any, and removes its folder.
    void Stop();
    // The model being converted, the seconds since its conversion started, and what the child
    // last said of its progress ("reading the model 42%"; empty before it has said anything).
    const std::string& Model() const { return running.model; }
    double             Seconds() const;
    std::string        Progress() const;

    // Start, Wait and Result.
    bool Convert(const std::string& model, int32_t animationIndex, bool fresh, std::string* scene,
                 std::string* animation, std::string* problem);
    // Stops the conversion under way and removes every folder made so far, with the files in it.
    void Clear();

    ModelImports(const ModelImports&) = delete;
    ModelImports& operator=(const ModelImports&) = delete;

private:
    struct Kept {
        std::string model, folder, scene, animation;
        int32_t     animationIndex;
    };
    struct Conversion {
        std::string  model, folder;
        int32_t      animationIndex = 0;
        bool         active = false; // started and its outcome not yet taken by Result
        bool         ended = false;  // its outcome is in result (or problem)
        bool         kept = false;   // a kept conversion: nothing runs
        bool         early = false;  // the child started before the window (StartEarlyImport)
        ChildProcess child;
        ChildLimits  limits;
        ChildResult  result;
        std::string  problem; // why it could not start; empty when it did
    };
    void              TakeOutcome(); // the ended child's outcome into running.result
    std::vector<Kept> kept;
    Conversion        running;
};

// True when the arguments ask for the import child; ImportChildMain is then the whole program,
// whose exit code is the outcome (ConvertOutcome in tools/convert/ConvertEntry.h): converted,
// failed with one stderr line saying why, bad arguments, or out of memory.
bool IsImportChild(int argc, char** argv);
int  ImportChildMain(int argc, char** argv);
