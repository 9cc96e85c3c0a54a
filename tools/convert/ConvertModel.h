// ConvertModel: the one call that turns a model file into BASE.MES, BASE.KNX and the TGA textures
// in a folder; `vorn-tool convert` and the viewer's import child both use it. It prints nothing:
// progress goes to a callback, the files written and the problem to the caller.
#pragma once

#include "tools/convert/Convert.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Assimp {
class Importer;
}

struct ConvertRequest {
    std::string input;     // the model file
    std::string outFolder; // created when missing
    std::string name;      // BASE; empty: the input's file name without its extension
    long        animation = 0;
    bool        animationGiven = false; // an animation that does not exist is then refused
    double      fps = 30.0;
    // Called now and then with the stage and its fraction done (or -1); may be null.
    void (*progress)(const char* stage, float fraction, void* context) = nullptr;
    void* progressContext = nullptr;
};

struct ConvertResult {
    ConvertedScene           scene;
    KnxAnimation             animation;
    bool                     animated = false; // from the input's animation, not the rest pose
    unsigned                 animationCount = 0;
    std::string              animationName;
    std::string              name; // BASE as used
    std::string              scenePath, animationPath;
    std::vector<std::string> written;              // "wrote PATH..." lines, in the order written
    size_t                   textures[2] = {0, 0}; // images and plain colours written
};

// Reads the model and writes the three kinds of file. False with one line (without the program's
// name) naming the file and why: it does not exist or cannot be read, is no model format that can
// be converted, holds no triangles, lacks the animation asked for, cannot be converted, or a file
// cannot be written.
bool ConvertModel(const ConvertRequest& request, ConvertResult* result, std::string* problem);

// The model as the importer reads it for the converter, without our own readers: with
// ConvertImportFlags, and a model that its checks refuse for a mesh without faces read again with
// those meshes made points. Null with the importer's error otherwise. The scene is the importer's
// and not yet finished (FinishMeshes); the tests compare our own readers with it.
const aiScene* ReadWithPoints(Assimp::Importer& importer, const std::string& input);
