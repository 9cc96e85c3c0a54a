// CKernel: the class the application derives from, carrying the process-wide resource registry:
// the owning chains of every material and every texture, the operations that fill and search
// them (material lists, texture loading by name) and the one that empties both. Nothing removes a
// single entry, and the registry never forgets a failed texture: a later request tries again.
// It prints nothing: textures that could not be used are listed in textureProblems for the
// program to report.
#pragma once

#include "core/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileStream;
class CMaterial;
class CTexture;

// What the search for a texture's file came to.
enum TextureLookup {
    TextureLookupFound,   // the file exists; its path was given back
    TextureLookupMissing, // no such file in any place searched
    TextureLookupRefused, // the name leaves those places: absolute, a drive, a ".." component
};

// A texture that a scene named but that could not be used; the scene still loads without it.
struct TextureProblem {
    std::string name;   // as the material names it
    std::string places; // where it was looked for: "maps and the working folder"
    std::string reason; // "not found", "maps/wood.TGA is not an image the TGA reader takes", ...
};

class CKernel : public CUnknown {
public:
    CKernel();
    ~CKernel() override; // ReleaseResources, then the CUnknown destructor

    // Deletes the material chain, then the texture chain (each texture deletes its OpenGL
    // texture object, so the rendering context must still be current), and leaves both empty.
    // An empty registry makes it do nothing, so it may run any number of times.
    static void ReleaseResources();

    // Reads a material list at the stream's position (a count, then the records; 0 or less reads
    // nothing) and appends each material to materialList in file order. False when the count, an
    // allocation or a record fails; the materials made so far, the failed one included, stay.
    static bool LoadMaterials(CFileStream* stream);
    // The first registered material whose name equals name byte for byte, or null.
    static CMaterial* FindMaterial(const char* name);
    // The registered texture of that name, else a new one read from the file FindTextureFile
    // gives, uploaded (the rendering context must be current) and registered. Null, with one entry
    // in textureProblems per name, when no usable file is found, the name is refused or too long,
    // or memory runs out, or when its pixels (as its header gives them, before they are read)
    // would take the registered textures past textureBudget or a side past the driver's largest
    // texture size.
    static CTexture* GetTexture(const char* name);
    // The pixel bytes that the registered textures hold together.
    static int64_t TextureBytes();

    // Textures requested from now on are looked for beside this scene file first; null, or a
    // name without a folder, leaves the working folder alone. The mesh frame's Load sets it.
    static void SetSceneFile(const char* fileName);
    // Finds the file "<name>.TGA": in the folder of sceneFile when it has one, then in the
    // working folder; the first place holding it wins. The name may hold folders ('/' or '\\');
    // each part, the ".TGA" included, matches the first entry equal to it, else one that differs
    // only in letter case (the lowest in byte order). places receives where it looked.
    static TextureLookup FindTextureFile(const char* name, const char* sceneFile, std::string* path,
                                         std::string* places);

    // The registry: class-level, shared by the whole process, independent of any CKernel object.
    static CMaterial*  materialList; // owned head of the material chain, or null
    static CTexture*   textureList;  // owned head of the texture chain, or null
    static std::string sceneFile;    // the scene whose textures are being read, or empty
    static std::vector<TextureProblem> textureProblems; // in order of request; emptied on release
    // The most pixel bytes that one registry (one scene) may hold in textures: 2 GiB, so that a
    // scene naming thousands of large textures cannot exhaust memory. Tests lower it.
    static int64_t textureBudget;
};
