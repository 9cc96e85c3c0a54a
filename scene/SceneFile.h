// Count checks shared by the scene's record loaders (frame, mesh, face group, face). Internal to
// scene/: nothing outside the loaders includes it.
#pragma once

#include <cstdint>

class CFileStream;

// Whether the bytes from the stream's position to the end of the file number at least bytes.
bool HoldsBytes(CFileStream* stream, int64_t bytes);

// Whether count records of recordBytes each can still be in the file. Claims up to 64 KiB are
// taken on trust (the reads that follow fail on a short file); a larger one is checked against
// the file's size before anything is allocated for it. A negative count never fits.
inline bool FitsInFile(CFileStream* stream, int32_t count, int64_t recordBytes) {
    return count >= 0 &&
           (count * recordBytes <= (int64_t{1} << 16) || HoldsBytes(stream, count * recordBytes));
}

// Reads a count and checks it with FitsInFile; on failure the count is 0 and the result false.
bool ReadCount(CFileStream* stream, int32_t* count, int64_t recordBytes);

// Reads a length-prefixed name into text (256 bytes) and ends it with a zero. False when the
// length byte or a character is missing from the file, or the length passes maxLength. Two reads
// and no position look-ups, so a record of many names costs no system calls of its own.
bool ReadName(CFileStream* stream, char* text, int32_t maxLength);
