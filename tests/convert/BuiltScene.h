// What the converter makes of an imported scene, as one text to compare: the .MES bytes, the
// texture names, the materials' extras and the vertex colours. The tests of our own readers compare
// their scenes with the importer's through it.
#pragma once

#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"

#include <assimp/scene.h>

#include <cstdint>
#include <string>
#include <vector>

// Empty when the converter builds no scene from input; textures are looked for in folder.
inline std::string Built(const aiScene& input, const std::string& folder = ".") {
    ConvertedScene       scene;
    std::string          why;
    std::vector<uint8_t> bytes;
    if (!BuildScene(input, "model", folder, &scene, &why) || !EncodeMes(scene.scene, &bytes, &why))
        return "";
    std::string text(bytes.begin(), bytes.end());
    for (const ConvertTexture& texture : scene.textures)
        text += "|" + texture.name + (texture.plain ? " plain" : " image");
    for (const MesMaterial& m : scene.scene.materials) {
        const MesMaterialExtras& e = m.extras;
        if (!e.IsDefault())
            text += "|extras of " + m.name + " " + std::to_string(int(e.alphaMode)) + " " +
                    std::to_string(e.alphaCutoff) + " " + std::to_string(e.emissive[0]) + " " +
                    std::to_string(e.emissive[1]) + " " + std::to_string(e.emissive[2]) + " " +
                    std::to_string(e.unlit) + " " + std::to_string(e.oneSided);
    }
    for (const MesMesh& mesh : scene.scene.meshes) {
        if (!mesh.colours.empty())
            text += "|colours of " + mesh.name;
        for (uint32_t colour : mesh.colours)
            text += " " + std::to_string(colour);
    }
    return text;
}
