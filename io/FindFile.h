// Finding a file as a user's files name it, whatever the letter case of its folders and its name:
// the look-up of the engine's textures and of the converter's images. It asks the file system
// through io/Folder.h only, so that the fuzz targets can answer from memory; it reads no file.
#pragma once

#include <string>
#include <vector>

// Follows the path's parts (folders, then the file's name; no empty ones) from base, or from the
// working folder when base is empty: each part is the entry of that exact name when there is one,
// else the lowest name equal to it but for letter case. The file's path (base joined with the
// names found), or empty when some part has no such entry.
std::string FindIgnoringCase(const std::string& base, const std::vector<std::string>& parts);
