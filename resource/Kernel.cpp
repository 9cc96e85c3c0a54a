// CKernel: the registry's two chains, filling them from material lists and texture files, and
// their release.
#include "resource/Kernel.h"

#include "gl/Extensions.h"
#include "io/FileStream.h"
#include "io/FindFile.h"
#include "io/MesFormat.h"
#include "io/TGAImage.h"
#include "io/TgaFormat.h"
#include "resource/Material.h"
#include "resource/Texture.h"

#include <cstring>
#include <filesystem>
#include <new>

CMaterial*                  CKernel::materialList = nullptr;
CTexture*                   CKernel::textureList = nullptr;
std::string                 CKernel::sceneFile;
std::vector<TextureProblem> CKernel::textureProblems;
int64_t                     CKernel::textureBudget = int64_t{2} << 30;

namespace {

namespace fs = std::filesystem;

// The parts of "<name>.TGA" split at '/' and '\\', without empty and "." parts; false for a
// name that would leave the folder it is read from: absolute, with a drive or a ".." part.
bool SplitTextureName(const char* name, std::vector<std::string>* parts) {
    std::string file = std::string(name) + ".TGA";
    if (file[0] == '/' || file[0] == '\\' || file.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= file.size()) {
        size_t end = file.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = file.size();
        std::string part = file.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts->push_back(part);
        start = end + 1;
    }
    return true;
}

std::string SceneFolder(const char* sceneFile) {
    if (!sceneFile || !*sceneFile)
        return std::string();
    return fs::path(sceneFile).parent_path().string();
}

// The sides of a TGA file's image and the bytes its decoded pixels take, from the 18-byte header
// alone; false when the header cannot be read (the TGA reader then says why the file is refused).
bool PeekTgaSize(const std::string& fileName, int32_t* width, int32_t* height, int64_t* bytes) {
    CFileStream stream;
    uint8_t     header[tgaHeaderSize];
    if (!stream.Open(fileName.c_str(), FileModeRead) || stream.Read(header, tgaHeaderSize, 1) != 1)
        return false;
    *width = TgaWord(header, tgaWidthAt);
    *height = TgaWord(header, tgaHeightAt);
    int type = header[tgaImageTypeAt] & ~tgaRunLength, depth = header[tgaDepthAt];
    int perPixel = type == tgaTrueColor ? (depth == 32 ? 4 : 3) : 1; // indexed and grey: one byte
    *bytes = int64_t{*width} * *height * perPixel;
    return true;
}

// "3 MiB" above a mebibyte, otherwise "1234 bytes"; MiB round up.
std::string Size(int64_t bytes) {
    const int64_t mib = int64_t{1} << 20;
    if (bytes < mib)
        return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + mib - 1) / mib) + " MiB";
}

// Why the texture's pixels cannot be taken, or empty: a side past the driver's largest texture,
// or the registered textures' bytes and these past the budget.
std::string OverLimits(int32_t width, int32_t height, int64_t bytes) {
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize))
        return "refused: " + std::to_string(width) + "x" + std::to_string(height) +
               " is larger than the driver's largest texture (" + std::to_string(maxTextureSize) +
               ")";
    int64_t used = CKernel::TextureBytes();
    if (bytes > CKernel::textureBudget - used)
        return "refused: its " + Size(bytes) + " of pixels would take the scene's textures past " +
               Size(CKernel::textureBudget) + " (" + Size(used) + " already loaded)";
    return std::string();
}

// Keeps one problem per texture name, the first.
void NoteProblem(const char* name, const std::string& places, const std::string& reason) {
    for (const TextureProblem& problem : CKernel::textureProblems) {
        if (problem.name == name)
            return;
    }
    CKernel::textureProblems.push_back(TextureProblem{name, places, reason});
}

// Links object at the end of a chain whose head is head, or makes it the head.
template <typename T> void AppendTo(T*& head, T* object) {
    if (head)
        head->Append(object);
    else
        head = object;
}

} // namespace

CKernel::CKernel() {
    className = "CKernel";
}

CKernel::~CKernel() {
    ReleaseResources();
}

void CKernel::ReleaseResources() {
    // Materials go first: they point into the texture chain, never the other way round.
    if (materialList) {
        delete materialList;
        materialList = nullptr;
    }
    if (textureList) {
        delete textureList;
        textureList = nullptr;
    }
    textureProblems.clear();
}

void CKernel::SetSceneFile(const char* fileName) {
    sceneFile = fileName ? fileName : "";
}

TextureLookup CKernel::FindTextureFile(const char* name, const char* sceneFile, std::string* path,
                                       std::string* places) {
    std::string folder = SceneFolder(sceneFile);
    *places = folder.empty() ? "the working folder" : folder + " and the working folder";
    path->clear();
    std::vector<std::string> parts;
    if (!SplitTextureName(name, &parts))
        return TextureLookupRefused;
    if (!folder.empty())
        *path = FindIgnoringCase(folder, parts);
    if (path->empty())
        *path = FindIgnoringCase(std::string(), parts);
    return path->empty() ? TextureLookupMissing : TextureLookupFound;
}

bool CKernel::LoadMaterials(CFileStream* stream) {
    int32_t count = 0;
    if (stream->Read(&count, sizeof count, 1) != 1)
        return false;
    // Every record is read before the next is made, so a count larger than the file can back
    // ends at the first record cut short; nothing is allocated ahead of its bytes.
    for (int32_t i = 0; i < count; ++i) {
        CMaterial* material = new (std::nothrow) CMaterial;
        if (!material)
            return false;
        bool loaded = material->Load(stream);
        AppendTo(materialList, material);
        if (!loaded)
            return false; // the stream is inside the record: what follows cannot be read
    }
    return true;
}

int64_t CKernel::TextureBytes() {
    int64_t total = 0;
    for (CUnknown* texture = textureList; texture; texture = texture->next)
        total += static_cast<CTexture*>(texture)->pixelBytes;
    return total;
}

CMaterial* CKernel::FindMaterial(const char* name) {
    if (!materialList)
        return nullptr;
    return static_cast<CMaterial*>(materialList->FindByName(name));
}

CTexture* CKernel::GetTexture(const char* name) {
    if (!name)
        return nullptr;
    if (textureList) {
        if (CUnknown* found = textureList->FindByName(name))
            return static_cast<CTexture*>(found);
    }
    std::string fileName, places;
    if (std::strlen(name) > static_cast<size_t>(mesMaxTextureNameLength)) {
        NoteProblem(name, "",
                    "the name is longer than " + std::to_string(mesMaxTextureNameLength) +
                        " characters");
        return nullptr;
    }
    TextureLookup lookup = FindTextureFile(name, sceneFile.c_str(), &fileName, &places);
    if (lookup != TextureLookupFound) {
        NoteProblem(name, places,
                    lookup == TextureLookupMissing
                        ? "not found"
                        : "refused: the name leaves those folders (an absolute path, a drive or "
                          "a \"..\" part)");
        return nullptr;
    }
    int32_t width = 0, height = 0;
    int64_t bytes = 0;
    if (PeekTgaSize(fileName, &width, &height, &bytes)) {
        std::string refused = OverLimits(width, height, bytes);
        if (!refused.empty()) {
            NoteProblem(name, places, fileName + ": " + refused);
            return nullptr;
        }
    }
    CTGAImage* image = new (std::nothrow) CTGAImage;
    if (!image || !image->Load(fileName.c_str())) {
        delete image;
        NoteProblem(name, places, fileName + " is not an image the TGA reader takes");
        return nullptr;
    }
    CTexture* texture = new (std::nothrow) CTexture;
    if (!texture || !texture->SetName(name)) {
        delete texture;
        delete image;
        NoteProblem(name, places, "the texture object could not be made");
        return nullptr;
    }
    texture->Upload(image);
    texture->pixelBytes = image->GetDataSize();
    delete image;
    AppendTo(textureList, texture);
    return texture;
}
