// Reading the input's files from memory: a target linked with -Wl,--wrap=fopen
// (fuzz/CMakeLists.txt) gets, for each file named in ServeFromMemory opened for reading by its
// plain name, a stream over the input's bytes instead of the file on disk. The stream seeks and
// reads as a file does (a position past the end reads nothing) and fstat of its fileno gives its
// size, so the loaders run unchanged, size checks included, without a system call per read or
// seek. The texture look-up's folder queries (io/Folder.h, wrapped too) see the working folder
// holding the served files only, so nothing needs to be on disk.
#pragma once

#include "FuzzFiles.h"

#include <vector>

// Serves these files until the next call; an empty list serves none. The bytes must stay valid
// until then, and every stream must be closed before they go.
void ServeFromMemory(const std::vector<FuzzFile>& files);
// Aborts unless a served file reads, seeks and tells the bytes left as a file on disk does, and
// the texture look-up finds served files; the targets call it once at start, as a seam that broke
// either would refuse most inputs without a word.
void CheckMemoryFiles();
