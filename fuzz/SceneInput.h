// What the scene targets (MesFuzz, SceneFuzz) share around each input: the input's files served
// from memory with "2.MES" first (MemoryFiles.h, FuzzFiles.h), the checking fake driver
// (CheckedGL.h) installed once, and the registry emptied after each input.
#pragma once

#include <cstddef>
#include <cstdint>

// From LLVMFuzzerInitialize: the private working folder, the check of the memory files, the
// checking driver.
void StartSceneTarget(int* argc, char*** argv);
// Serves the input's files until EndSceneInput. Both ways of uploading colour-mapped textures
// are taken, by the input's size: the paletted path is offered when it is odd.
void BeginSceneInput(const uint8_t* data, size_t size);
// Releases the registry's materials and textures, forgets the driver's record, serves nothing.
void EndSceneInput();
