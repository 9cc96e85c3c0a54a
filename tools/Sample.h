// The sample content, built procedurally and the same on every run: an articulated arm on a base
// plate ("2.MES", seven nodes six levels deep, three meshes, four materials), its looping
// animation ("2.KNX", one track per node) and its four textures of four TGA kinds. It is posed
// for the demo's default view: centred on the origin, a few units tall, facing +z.
#pragma once

#include <string>
#include <vector>

class StagedFiles;
struct KnxAnimation; // tools/content/KnxWriter.h
struct MesScene;     // tools/content/MesData.h

// The frames of the sample animation: the last key repeats the first, so 120 intervals at
// 30 frames per second loop every 4 seconds.
const unsigned sampleFrameCount = 121;

void BuildSampleScene(MesScene* scene);
// One track per node of the scene with its name and parent; key k is the pose at frame k.
void BuildSampleAnimation(const MesScene& scene, KnxAnimation* animation);

// The names of the files that WriteSample writes, in the order it writes them: 2.MES, 2.KNX, then
// NAME.TGA for every texture NAME. Nothing else belongs to the sample.
std::vector<std::string> SampleFileNames();

// Writes 2.MES, 2.KNX and the texture files (NAME.TGA for every texture NAME) into dir, creating
// dir when it is missing. No file is replaced until all are complete. Each written file's name
// goes to written. False with the problem, naming the file; dir's files are then as they were.
bool WriteSample(const std::string& dir, std::vector<std::string>* written, std::string* problem);
// Writes the four textures (STEEL, PAINT, RUBBER and BRASS, each NAME.TGA) into files, for dir,
// which exists; files moves them into place on Commit.
bool WriteSampleTextures(StagedFiles* files, const std::string& dir,
                         std::vector<std::string>* written, std::string* problem);
// The file names of the four textures, NAME.TGA, in the order WriteSampleTextures writes them.
std::vector<std::string> SampleTextureFileNames();
