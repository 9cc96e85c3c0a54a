// Numbered screenshots for the S key: the next free name in a folder and a write that never
// leaves a half-written picture under that name. It does not read pixels back.
#pragma once

#include <cstdint>
#include <string>

// The first of vorn-0001.png, vorn-0002.png, ... (more digits after 9999) that does not exist in
// folder ("" is the working folder); "" when every number up to 99999 is taken.
std::string NextSnapshotPath(const std::string& folder);

// Writes width x height RGBA pixels (bottom row first) as a PNG to a temporary file beside path,
// then renames it to path. False with reason set when the write or the rename fails; the
// temporary file is then removed.
bool WriteSnapshot(const std::string& path, int32_t width, int32_t height, const uint8_t* pixels,
                   std::string* reason);
