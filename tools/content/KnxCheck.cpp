// The keyframe file's rules, one check at a time, with the byte offset of each problem.
#include "tools/content/KnxCheck.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A cursor over the file's bytes that reports where it ran out.
struct Cursor {
    const std::vector<unsigned char>& bytes;
    size_t                            at = 0;
    std::string*                      problem;

    bool Take(size_t count, const char* what) {
        if (bytes.size() - at < count) {
            *problem = "truncated at byte " + std::to_string(bytes.size()) + " (" + what +
                       " needs " + std::to_string(count) + " bytes at offset " +
                       std::to_string(at) + ")";
            return false;
        }
        at += count;
        return true;
    }
    bool Word(int32_t* value, const char* what) {
        size_t start = at;
        if (!Take(4, what))
            return false;
        std::memcpy(value, &bytes[start], 4);
        return true;
    }
};

bool CheckTrack(Cursor& in, int32_t index, uint32_t frameCount) {
    std::string track = "track " + std::to_string(index);
    size_t      nameAt = in.at;
    if (!in.Take(1, (track + " name length").c_str()))
        return false;
    unsigned length = in.bytes[nameAt];
    if (length > 79) {
        *in.problem = "name of " + track + " is " + std::to_string(length) +
                      " characters long at offset " + std::to_string(nameAt) + " (at most 79)";
        return false;
    }
    int32_t parent = 0;
    if (!in.Take(length, (track + " name").c_str()))
        return false;
    size_t parentAt = in.at;
    if (!in.Word(&parent, (track + " parent").c_str()))
        return false;
    if (parent < -1 || parent >= index) {
        *in.problem = "bad parent " + std::to_string(parent) + " at " + track + ", byte " +
                      std::to_string(parentAt) + " (expected -1 to " + std::to_string(index - 1) +
                      ")";
        return false;
    }
    return in.Take(28ull * frameCount, (track + " keys").c_str());
}

} // namespace

bool CheckKnxBytes(const std::vector<unsigned char>& bytes, std::string* problem) {
    Cursor in{bytes, 0, problem};
    if (!in.Take(1, "tag length"))
        return false;
    size_t tagLength = bytes[0];
    if (!in.Take(tagLength, "tag"))
        return false;
    std::string tag(bytes.begin() + 1, bytes.begin() + 1 + tagLength);
    if (tagLength < 4 || tag.compare(0, 4, "RIFF") != 0) {
        *problem = "bad tag \"" + tag + "\" at byte 0 (expected \"RIFF\")";
        return false;
    }
    int32_t version = 0, nodeCount = 0, reserved = 0, frames = 0;
    if (!in.Word(&version, "version"))
        return false;
    if (version != 100) {
        *problem = "bad version " + std::to_string(version) + " at byte " +
                   std::to_string(in.at - 4) + " (expected 100)";
        return false;
    }
    if (!in.Word(&nodeCount, "node count"))
        return false;
    if (nodeCount < 0) {
        *problem = "negative node count " + std::to_string(nodeCount) + " at byte " +
                   std::to_string(in.at - 4);
        return false;
    }
    if (!in.Word(&reserved, "reserved word") || !in.Word(&frames, "frame count"))
        return false;
    uint32_t frameCount = static_cast<uint32_t>(frames);
    uint64_t left = bytes.size() - in.at;
    if (nodeCount > 0 && 5 + 28ull * frameCount > left / static_cast<uint64_t>(nodeCount)) {
        *problem = std::to_string(nodeCount) + " tracks of " + std::to_string(frameCount) +
                   " frames cannot fit in the " + std::to_string(left) +
                   " bytes left after offset " + std::to_string(in.at);
        return false;
    }
    for (int32_t i = 0; i < nodeCount; ++i) {
        if (!CheckTrack(in, i, frameCount))
            return false;
    }
    return true;
}
