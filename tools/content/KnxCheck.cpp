// The keyframe file's rules, one check at a time, with the byte offset of each problem.
#include "tools/content/KnxCheck.h"

#include "io/KnxFormat.h"
#include "io/MesFormat.h"
#include "tools/content/FileBytes.h"
#include "tools/content/MesCheck.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
    if (length > knxMaxNameLength) {
        *in.problem = "name of " + track + " is " + std::to_string(length) +
                      " characters long at offset " + std::to_string(nameAt) + " (at most " +
                      std::to_string(knxMaxNameLength) + ")";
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
    return in.Take(uint64_t{knxKeyBytes} * frameCount, (track + " keys").c_str());
}

const float unitTolerance = 1e-3f;

uint32_t WordAt(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

float FloatAt(const std::vector<unsigned char>& bytes, size_t at) {
    uint32_t word = WordAt(bytes, at);
    float    value;
    std::memcpy(&value, &word, 4);
    return value;
}

// One track's keys: the first that is not finite and the first whose rotation is not a unit
// quaternion, each with the number of keys like it.
void CheckTrackKeys(const std::vector<unsigned char>& bytes, size_t keysAt, uint32_t frames,
                    const std::string& track, std::vector<std::string>* warnings) {
    size_t notFinite = 0, firstNotFinite = 0, notUnit = 0, firstNotUnit = 0;
    for (uint32_t k = 0; k < frames; ++k) {
        float key[7];
        for (int f = 0; f < 7; ++f)
            key[f] = FloatAt(bytes, keysAt + uint64_t{knxKeyBytes} * k + 4 * f);
        bool finite = true;
        for (float value : key)
            finite = finite && std::isfinite(value);
        if (!finite && notFinite++ == 0)
            firstNotFinite = k;
        float length =
            std::sqrt(key[3] * key[3] + key[4] * key[4] + key[5] * key[5] + key[6] * key[6]);
        if (finite && !(std::fabs(length - 1.0f) <= unitTolerance) && notUnit++ == 0)
            firstNotUnit = k;
    }
    auto note = [&](size_t count, size_t first, size_t offset, const char* text) {
        if (count > 0)
            warnings->push_back(track + ", key " + std::to_string(first) + " at byte " +
                                std::to_string(keysAt + knxKeyBytes * first + offset) + ": " +
                                text +
                                (count > 1 ? " (" + std::to_string(count) + " keys in all)" : ""));
    };
    note(notFinite, firstNotFinite, 0, "a number is not finite");
    note(notUnit, firstNotUnit, 12, "rotation is not a unit quaternion");
}

// The extras block after the last track (docs/mes-extras.md): its first problem is one warning
// and the block is taken whole or not at all.
struct ExtrasWalk {
    const std::vector<unsigned char>& bytes;
    size_t                            at;
    uint32_t                          frames;
    std::vector<std::string>*         warnings;
    KnxExtras                         found;

    bool Fail(const std::string& place, size_t offset, const std::string& text) {
        warnings->push_back(place + " at byte " + std::to_string(offset) + ": " + text +
                            " (the block is ignored)");
        return false;
    }
    bool Word(int32_t* value, size_t end, const std::string& place, const char* what) {
        if (end - at < 4)
            return Fail(place, at,
                        std::string(end == bytes.size() ? "the file" : "the chunk") +
                            " ends early (" + what + " needs 4 bytes, " + std::to_string(end - at) +
                            " left)");
        *value = int32_t(WordAt(bytes, at));
        at += 4;
        return true;
    }
    bool Record(size_t end, int32_t index, int32_t* previous) {
        std::string place = "extras block, MWGT record " + std::to_string(index);
        size_t      meshAt = at;
        int32_t     mesh = 0, targets = 0, frameCount = 0;
        if (!Word(&mesh, end, place, "mesh index"))
            return false;
        if (mesh < 0 || mesh <= *previous)
            return Fail(place, meshAt,
                        "mesh index " + std::to_string(mesh) +
                            (mesh < 0 ? " is negative"
                                      : " does not follow the one before it (" +
                                            std::to_string(*previous) + ")"));
        *previous = mesh;
        size_t targetsAt = at;
        if (!Word(&targets, end, place, "target count"))
            return false;
        if (targets < 1)
            return Fail(place, targetsAt,
                        "target count " + std::to_string(targets) + " is not 1 or more");
        size_t framesAt = at;
        if (!Word(&frameCount, end, place, "frame count"))
            return false;
        if (uint32_t(frameCount) != frames)
            return Fail(place, framesAt,
                        "frame count " + std::to_string(frameCount) + " is not the header's " +
                            std::to_string(frames));
        // Frame by frame, so that counts past what the chunk holds cannot overflow.
        uint64_t perFrame = uint64_t(4) * uint64_t(targets);
        uint64_t need = frames > (end - at) / perFrame ? UINT64_MAX : perFrame * frames;
        if (need > end - at)
            return Fail(place, at,
                        "the weights need " + std::to_string(need) + " bytes, the chunk has " +
                            std::to_string(end - at) + " left");
        KnxMorphWeights record{mesh, targets, std::vector<float>(size_t(need / 4))};
        for (size_t i = 0; i < record.weights.size(); ++i) {
            record.weights[i] = FloatAt(bytes, at + 4 * i);
            if (!std::isfinite(record.weights[i]))
                return Fail(place, at + 4 * i, "a weight is not a finite number");
        }
        at += need;
        found.morphWeights.push_back(std::move(record));
        return true;
    }
    bool MorphWeights(size_t end) {
        size_t  countAt = at;
        int32_t count = 0;
        if (!Word(&count, end, "extras block, MWGT chunk", "record count"))
            return false;
        if (count < 0 || uint64_t(count) * uint64_t(knxMinMorphWeightsBytes) > end - at)
            return Fail("extras block, MWGT chunk", countAt,
                        "record count " + std::to_string(count) +
                            (count < 0 ? " is negative" : " does not fit in the chunk"));
        for (int32_t i = 0, previous = -1; i < count; ++i) {
            if (!Record(end, i, &previous))
                return false;
        }
        if (at != end)
            return Fail("extras block, MWGT chunk", at,
                        std::to_string(end - at) + " bytes of the chunk follow its last record");
        return true;
    }
    bool Chunk(int32_t index) {
        std::string place = "extras block, chunk " + std::to_string(index);
        size_t      idAt = at;
        if (bytes.size() - at < size_t(mesChunkHeaderBytes))
            return Fail(place, idAt,
                        "the file ends early (the chunk's id and size need 8 bytes, " +
                            std::to_string(bytes.size() - at) + " left)");
        std::string id(bytes.begin() + at, bytes.begin() + at + mesChunkIdLength);
        for (char& c : id)
            c = c >= 0x20 && c < 0x7F ? c : '?';
        uint32_t size = WordAt(bytes, at + mesChunkIdLength);
        at += mesChunkHeaderBytes;
        place += " \"" + id + "\"";
        if (size > bytes.size() - at)
            return Fail(place, idAt + mesChunkIdLength,
                        "size " + std::to_string(size) + " runs past the end of the file (" +
                            std::to_string(bytes.size() - at) + " bytes left)");
        bool known = id == knxChunkMorphWeights;
        for (const std::string& seen : found.chunks) {
            if (known && seen == id)
                return Fail(place, idAt, "a second \"" + id + "\" chunk (each id appears once)");
        }
        found.chunks.push_back(id);
        size_t end = at + size;
        if (known)
            return MorphWeights(end);
        at = end; // a chunk of a later version: passed over by its size
        return true;
    }
    bool Read() {
        size_t  versionAt = at;
        int32_t version = 0, chunks = 0;
        if (!Word(&version, bytes.size(), "extras block", "version"))
            return false;
        if (version != mesExtrasVersion)
            return Fail("extras block", versionAt,
                        "bad version " + std::to_string(version) + " (expected " +
                            std::to_string(mesExtrasVersion) + ")");
        size_t countAt = at;
        if (!Word(&chunks, bytes.size(), "extras block", "chunk count"))
            return false;
        if (chunks < 0)
            return Fail("extras block", countAt,
                        "chunk count " + std::to_string(chunks) + " is negative");
        for (int32_t i = 0; i < chunks; ++i) {
            if (!Chunk(i))
                return false;
        }
        if (at != bytes.size())
            return Fail("extras block", at,
                        std::to_string(bytes.size() - at) + " bytes follow the last chunk");
        return true;
    }
};

// The warnings of a file that CheckKnxBytes takes, and its extras block when it has one that a
// reader takes.
void KnxWarnings(const std::vector<unsigned char>& bytes, std::vector<std::string>* warnings,
                 KnxExtras* extras) {
    size_t   words = 1 + bytes[0]; // the header's words follow the tag
    int32_t  nodeCount = static_cast<int32_t>(WordAt(bytes, words + 4 * knxNodeCountWord));
    uint32_t frames = WordAt(bytes, words + 4 * knxFrameCountWord);
    size_t   at = words + 4 * knxHeaderWords;
    for (int32_t i = 0; i < nodeCount; ++i) {
        size_t      length = bytes[at];
        std::string name(bytes.begin() + at + 1, bytes.begin() + at + 1 + length);
        size_t      keysAt = at + knxMinTrackBytes + length;
        CheckTrackKeys(bytes, keysAt, frames, "track " + std::to_string(i) + " \"" + name + "\"",
                       warnings);
        at = keysAt + uint64_t{knxKeyBytes} * frames;
    }
    if (at == bytes.size())
        return;
    if (bytes.size() - at >= 1 + size_t(mesExtrasTagLength) && bytes[at] == mesExtrasTagLength &&
        std::memcmp(&bytes[at + 1], mesExtrasTag, mesExtrasTagLength) == 0) {
        ExtrasWalk walk{bytes, at + 1 + mesExtrasTagLength, frames, warnings, {}};
        if (walk.Read() && extras) {
            extras->present = true;
            extras->chunks = std::move(walk.found.chunks);
            extras->morphWeights = std::move(walk.found.morphWeights);
        }
        return;
    }
    warnings->push_back("end at byte " + std::to_string(at) + ": " +
                        std::to_string(bytes.size() - at) + " bytes follow the last track");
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
    if (tagLength < knxTagLength || tag.compare(0, knxTagLength, knxTag) != 0) {
        *problem = "bad tag \"" + tag + "\" at byte 0 (expected \"" + knxTag + "\")";
        return false;
    }
    int32_t version = 0, nodeCount = 0, reserved = 0, frames = 0;
    if (!in.Word(&version, "version"))
        return false;
    if (version != knxVersion) {
        *problem = "bad version " + std::to_string(version) + " at byte " +
                   std::to_string(in.at - 4) + " (expected " + std::to_string(knxVersion) + ")";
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
    if (nodeCount > 0 && knxMinTrackBytes + uint64_t{knxKeyBytes} * frameCount >
                             left / static_cast<uint64_t>(nodeCount)) {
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

bool CheckKnxFile(const char* path, Findings* findings, KnxExtras* extras) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    *findings = Findings();
    if (!ReadWholeFile(path, &bytes, &problem)) {
        findings->errors.push_back(problem);
        return false;
    }
    if (!CheckKnxBytes(bytes, &problem)) {
        MesScene scene;
        Findings asScene;
        if (CheckMesFindings(bytes, &scene, &asScene))
            problem = "the file looks like a mesh scene (.MES), not a keyframe animation (.KNX): " +
                      problem;
        findings->errors.push_back(problem);
        return false;
    }
    if (extras)
        *extras = KnxExtras();
    KnxWarnings(bytes, &findings->warnings, extras);
    return true;
}
