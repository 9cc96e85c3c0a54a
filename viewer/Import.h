// Model files through the import child, which converts MODEL with the converter library into
// OUTDIR, a private temporary folder, under limits on memory and time: for the first model a copy
// of this process forked before the window (StartEarlyImport), for later ones this program run
// again as `vorn-demo --import-child MODEL OUTDIR ANIM`. The viewer then loads the result with the
// engine's own loaders. Nothing here draws.
#pragma once

#include <cstdint>
#include <string>

// Converts model (animation animationIndex) in a child process into a new private folder, whose
// name goes to folder (also on failure, when one was made, for RemoveImportFolder); scene and
// animation receive the paths of the files to load. False with one line naming the model and
// what happened: it could not be read or converted, the child crashed, ran out of time or memory.
bool ImportModel(const std::string& model, int32_t animationIndex, std::string* folder,
                 std::string* scene, std::string* animation, std::string* problem);
// Removes a folder that ImportModel made, with everything in it.
void RemoveImportFolder(const std::string& folder);

// True when the arguments ask for the import child; ImportChildMain is then the whole program,
// whose exit code is the outcome (ConvertOutcome in tools/convert/ConvertEntry.h): converted,
// failed with one stderr line saying why, bad arguments, or out of memory.
bool IsImportChild(int argc, char** argv);
int  ImportChildMain(int argc, char** argv);
