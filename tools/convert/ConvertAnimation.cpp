// The converter's animation: the chosen input animation evaluated at a fixed frame rate into one
// key per node per frame. Each frame's world transforms are split into rigid frames the same way
// as the rest pose's, so the keys put every node where the input puts it.
#include "tools/convert/Convert.h"

#include <assimp/anim.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

const double defaultTicksPerSecond = 25.0; // what the importer means by 0
const size_t keyByteLimit = size_t(512) << 20;
const double scaleTolerance = 1e-4;

Affine FromAssimp(const aiMatrix4x4& m) {
    return Affine{{{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4}}};
}

// The index of the last key at or before time (0 when time is before every key).
template <typename Key> unsigned KeyAt(const Key* keys, unsigned count, double time) {
    const Key* after = std::upper_bound(keys, keys + count, time,
                                        [](double t, const Key& key) { return t < key.mTime; });
    return after == keys ? 0 : static_cast<unsigned>(after - keys - 1);
}

// Blend weight of time between keys k and k + 1; held at the ends.
template <typename Key> float Between(const Key* keys, unsigned count, unsigned k, double time) {
    if (k + 1 >= count || !(keys[k + 1].mTime > keys[k].mTime))
        return 0.0f;
    double t = (time - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime);
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

aiVector3D Vector(const aiVectorKey* keys, unsigned count, double time, aiVector3D rest) {
    if (count == 0)
        return rest;
    unsigned k = KeyAt(keys, count, time);
    float    t = Between(keys, count, k, time);
    if (t == 0.0f)
        return keys[k].mValue;
    return keys[k].mValue + (keys[k + 1].mValue - keys[k].mValue) * t;
}

// Vector for positions, blended in double: keys far from the origin keep what sets them apart.
void Position(const aiVectorKey* keys, unsigned count, double time, aiVector3D rest,
              double out[3]) {
    aiVector3D a = rest, b = rest;
    float      t = 0.0f;
    if (count > 0) {
        unsigned k = KeyAt(keys, count, time);
        t = Between(keys, count, k, time);
        a = b = keys[k].mValue;
        if (t != 0.0f)
            b = keys[k + 1].mValue;
    }
    out[0] = a.x + (double(b.x) - a.x) * t;
    out[1] = a.y + (double(b.y) - a.y) * t;
    out[2] = a.z + (double(b.z) - a.z) * t;
}

aiQuaternion Rotation(const aiQuatKey* keys, unsigned count, double time, aiQuaternion rest) {
    if (count == 0)
        return rest;
    unsigned     k = KeyAt(keys, count, time);
    float        t = Between(keys, count, k, time);
    aiQuaternion out = keys[k].mValue;
    if (t != 0.0f)
        aiQuaternion::Interpolate(out, keys[k].mValue, keys[k + 1].mValue, t);
    // Keys are often written with few digits; a quaternion a little off unit length would add
    // a scale to the node.
    return out.Normalize();
}

// The node's transform relative to its parent at time: from its channel where it has one (parts
// without keys keep the rest pose's), otherwise its rest transform.
Affine Local(const aiNode& node, const aiNodeAnim* channel, double time) {
    if (!channel)
        return FromAssimp(node.mTransformation);
    aiVector3D   scaling, position;
    aiQuaternion rotation;
    node.mTransformation.Decompose(scaling, rotation, position);
    double at[3];
    Position(channel->mPositionKeys, channel->mNumPositionKeys, time, position, at);
    rotation = Rotation(channel->mRotationKeys, channel->mNumRotationKeys, time, rotation);
    scaling = Vector(channel->mScalingKeys, channel->mNumScalingKeys, time, scaling);
    Affine local = FromAssimp(aiMatrix4x4(scaling, rotation, aiVector3D(0, 0, 0)));
    for (int r = 0; r < 3; ++r)
        local.m[r][3] = at[r];
    return local;
}

// The channel's position, rotation and scaling at time, for messages.
std::string KeyText(const aiNode& node, const aiNodeAnim* channel, double time) {
    if (!channel)
        return "the rest transform " + AffineText(FromAssimp(node.mTransformation));
    aiVector3D   scaling, position;
    aiQuaternion rotation;
    node.mTransformation.Decompose(scaling, rotation, position);
    position = Vector(channel->mPositionKeys, channel->mNumPositionKeys, time, position);
    rotation = Rotation(channel->mRotationKeys, channel->mNumRotationKeys, time, rotation);
    scaling = Vector(channel->mScalingKeys, channel->mNumScalingKeys, time, scaling);
    char text[200];
    std::snprintf(text, sizeof text,
                  "position (%g, %g, %g) rotation (%g, %g, %g, %g) scaling (%g, %g, %g)",
                  position.x, position.y, position.z, rotation.x, rotation.y, rotation.z,
                  rotation.w, scaling.x, scaling.y, scaling.z);
    return text;
}

// First and last key time over every channel, in ticks.
void KeyRange(const aiAnimation& animation, double* start, double* end) {
    bool any = false;
    auto take = [&](double time) {
        if (!std::isfinite(time))
            return;
        *start = any ? std::min(*start, time) : time;
        *end = any ? std::max(*end, time) : time;
        any = true;
    };
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim* channel = animation.mChannels[c];
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
            take(channel->mPositionKeys[k].mTime);
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
            take(channel->mRotationKeys[k].mTime);
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k)
            take(channel->mScalingKeys[k].mTime);
    }
    for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim* channel = animation.mMorphMeshChannels[c];
        for (unsigned k = 0; channel && k < channel->mNumKeys; ++k)
            take(channel->mKeys[k].mTime);
    }
    if (!any)
        *start = *end = 0.0;
}

double Difference(const Affine& a, const Affine& b) {
    double most = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::fabs(a.m[r][c] - b.m[r][c]));
    }
    return most;
}

// Frames from the first to the last key at fps, both ends included. Key times written in
// milliseconds or as decimals rarely land exactly on a frame; a length within a thousandth of a
// frame of a whole number of frames is taken as that number.
double FrameCount(double seconds, double fps) {
    double intervals = seconds * fps;
    return (std::fabs(intervals - std::round(intervals)) < 1e-3 ? std::round(intervals)
                                                                : std::ceil(intervals)) +
           1.0;
}

// The channel driving each node, or null: the first channel naming a node drives the first node
// of that name.
std::vector<const aiNodeAnim*> ChannelsByNode(const aiAnimation&              animation,
                                              const std::vector<ConvertNode>& nodes) {
    std::map<std::string, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
        channels.emplace(animation.mChannels[c]->mNodeName.C_Str(), animation.mChannels[c]);
    std::vector<const aiNodeAnim*> driven(nodes.size(), nullptr);
    std::map<std::string, bool>    claimed;
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto channel = channels.find(nodes[i].source->mName.C_Str());
        if (channel != channels.end() && !claimed[channel->first]) {
            driven[i] = channel->second;
            claimed[channel->first] = true;
        }
    }
    return driven;
}

// Appends every node's key at time to its track, parents first, the roots moved as the scene's
// rest pose was (ConvertedScene::recentred). A node with vertices whose animated scale or shear
// differs from the rest pose's is marked in rescaled.
// Appends frame f's keys at the given time; false with problem naming the first node (parents
// come first, so the one at fault) whose key is not finite.
bool SampleFrame(const ConvertedScene& scene, const std::vector<const aiNodeAnim*>& driven,
                 uint32_t f, double time, double fps, KnxAnimation* out,
                 std::vector<bool>* rescaled, std::string* problem) {
    const std::vector<ConvertNode>& nodes = scene.nodes;
    size_t                          nodeCount = nodes.size();
    std::vector<Affine>             world(nodeCount), frame(nodeCount);
    for (size_t i = 0; i < nodeCount; ++i) {
        const ConvertNode& node = nodes[i];
        Affine             local = Local(*node.source, driven[i], time);
        if (node.parent < 0) {
            for (int r = 0; r < 3; ++r)
                local.m[r][3] -= scene.recentred[r];
        }
        world[i] = node.parent < 0 ? local : AffineMultiply(world[node.parent], local);
        frame[i] = AffineRigidPart(world[i]);
        Affine  pose = node.parent < 0
                           ? frame[i]
                           : AffineMultiply(AffineInverseRigid(frame[node.parent]), frame[i]);
        PoseKey key = AffineToPose(pose);
        if (!AffineFinite(world[i]) || !PoseFinite(key)) {
            char when[64];
            std::snprintf(when, sizeof when, "frame %u (%g s)", f, f / fps);
            *problem = "node \"" + node.name + "\" " + when +
                       ": the animation's key is not finite (" +
                       KeyText(*node.source, driven[i], time) + ")";
            return false;
        }
        std::vector<PoseKey>& keys = out->tracks[i].keys;
        if (!keys.empty())
            key.rotation = QuaternionNear(key.rotation, keys.back().rotation);
        keys.push_back(key);
        Affine residual = AffineMultiply(AffineInverseRigid(frame[i]), world[i]);
        if (node.hasVertices && Difference(residual, node.residual) > scaleTolerance)
            (*rescaled)[i] = true;
    }
    return true;
}

// Target t's weight in a morph key: the weight the key gives it, or 0.
double KeyWeight(const aiMeshMorphKey& key, int32_t t) {
    for (unsigned i = 0; key.mValues && key.mWeights && i < key.mNumValuesAndWeights; ++i) {
        if (key.mValues[i] == unsigned(t))
            return std::isfinite(key.mWeights[i]) ? key.mWeights[i] : 0.0;
    }
    return 0.0;
}

// The morph weights of every mesh that a channel of the animation drives (through the node that
// holds it, named as node channels name theirs), sampled at the frames' times.
void SampleMorphWeights(const aiAnimation& animation, ConvertedScene& scene, double start,
                        double end, double ticksPerSecond, double fps, KnxAnimation* out) {
    std::map<std::string, const aiMeshMorphAnim*> channels;
    for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim* channel = animation.mMorphMeshChannels[c];
        if (channel && channel->mNumKeys > 0)
            channels.emplace(channel->mName.C_Str(), channel);
    }
    for (const ConvertDeformed mesh : scene.deformed) {
        if (mesh.targets == 0)
            continue;
        auto found = channels.find(scene.nodes[mesh.node].source->mName.C_Str());
        if (found == channels.end())
            continue;
        const aiMeshMorphAnim& channel = *found->second;
        if (double(out->frameCount) * mesh.targets * sizeof(float) > double(keyByteLimit)) {
            scene.notes.push_back("node \"" + scene.nodes[mesh.node].name +
                                  "\": " + std::to_string(out->frameCount) + " frames of " +
                                  std::to_string(mesh.targets) +
                                  " morph weights would not fit in memory; the weights keep "
                                  "their defaults");
            continue;
        }
        KnxMorphWeights record{mesh.mesh, mesh.targets, {}};
        record.weights.reserve(size_t(out->frameCount) * size_t(mesh.targets));
        for (uint32_t f = 0; f < out->frameCount; ++f) {
            double   time = std::min(start + f * ticksPerSecond / fps, end);
            unsigned k = KeyAt(channel.mKeys, channel.mNumKeys, time);
            float    t = Between(channel.mKeys, channel.mNumKeys, k, time);
            for (int32_t target = 0; target < mesh.targets; ++target) {
                double a = KeyWeight(channel.mKeys[k], target);
                double b = t > 0.0f ? KeyWeight(channel.mKeys[k + 1], target) : a;
                record.weights.push_back(float(a + (b - a) * t));
            }
        }
        out->morphWeights.push_back(std::move(record));
    }
}

} // namespace

bool SampleAnimation(const aiAnimation& animation, double fps, ConvertedScene* scene,
                     KnxAnimation* out, std::string* problem) {
    double ticksPerSecond =
        animation.mTicksPerSecond > 0.0 && std::isfinite(animation.mTicksPerSecond)
            ? animation.mTicksPerSecond
            : defaultTicksPerSecond;
    double start = 0.0, end = 0.0;
    KeyRange(animation, &start, &end);
    double seconds = (end - start) / ticksPerSecond;
    double frames = FrameCount(seconds, fps);
    size_t nodeCount = scene->nodes.size();
    if (!(frames * static_cast<double>(nodeCount) * sizeof(PoseKey) <= keyByteLimit)) {
        *problem = "the animation lasts " + std::to_string(seconds) +
                   " s: " + std::to_string(frames) + " frames of " + std::to_string(nodeCount) +
                   " nodes would not fit in memory";
        return false;
    }
    out->frameCount = static_cast<uint32_t>(frames);
    out->tracks.clear();
    out->morphWeights.clear();
    for (const ConvertNode& node : scene->nodes)
        out->tracks.push_back(KnxTrackData{node.name, node.parent, {}});

    std::vector<const aiNodeAnim*> driven = ChannelsByNode(animation, scene->nodes);
    std::vector<bool>              rescaled(nodeCount, false);
    for (uint32_t f = 0; f < out->frameCount; ++f)
        if (!SampleFrame(*scene, driven, f, std::min(start + f * ticksPerSecond / fps, end), fps,
                         out, &rescaled, problem))
            return false;
    SampleMorphWeights(animation, *scene, start, end, ticksPerSecond, fps, out);
    for (size_t i = 0; i < nodeCount; ++i) {
        if (rescaled[i])
            scene->notes.push_back("node \"" + scene->nodes[i].name +
                                   "\" is scaled differently by the animation than at rest; its "
                                   "vertices keep the rest pose's scale");
    }
    return true;
}
