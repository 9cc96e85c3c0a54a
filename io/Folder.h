// The file system questions of the texture look-up: the kind of entry a path names and the names
// in a folder. They live apart from their one caller so that the fuzz targets can answer them from
// memory (fuzz/MemoryFiles.h) without a system call.
#pragma once

#include <string>
#include <vector>

// True when path names a regular file, links followed.
bool PathIsFile(const char* path);
// True when path names a folder, links followed.
bool PathIsFolder(const char* path);
// Appends the names of the entries in folder, in the system's order and without "." and "..";
// on an error it stops, keeping the names read so far.
void ListFolder(const char* folder, std::vector<std::string>* names);
