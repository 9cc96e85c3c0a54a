// Count checks shared by the scene's record loaders (frame, mesh, face group, face). Internal to
// scene/: nothing outside the loaders includes it.
#pragma once

#include <cstdint>

class CFileStream;

// Whether count records of recordBytes each can still be in the file. Claims up to 64 KiB are
// taken on trust (the reads that follow fail on a short file); a larger one is checked against
// the file's size before anything is allocated for it. A negative count never fits.
bool FitsInFile(CFileStream* stream, int32_t count, int64_t recordBytes);

// Reads a count and checks it with FitsInFile; on failure the count is 0 and the result false.
bool ReadCount(CFileStream* stream, int32_t* count, int64_t recordBytes);
