// Numbered screenshots for the S key: the next free name in a folder. It writes nothing (the
// picture goes through app/Screenshot's WriteImage).
#pragma once

#include <string>

// The first of vorn-0001.png, vorn-0002.png, ... (more digits after 9999) that does not exist in
// folder ("" is the working folder); "" when every number up to 99999 is taken.
std::string NextSnapshotPath(const std::string& folder);
