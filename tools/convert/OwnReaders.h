// The converter's own model readers, tried before the importer: one table of the formats they
// read, each an extension and a reader function that fills a ModelRecord. ConvertModel, the fuzz
// target and the tests all walk the table; a new reader is one row and its file. Nothing here
// makes importer types (SceneFromRecord in Convert.h does).
#pragma once

#include "tools/convert/ModelRecord.h"

#include <cstddef>
#include <string>
#include <vector>

// Where a model's bytes come from: the file's name without folders (it names the root node of
// formats that have none) and the folder that the model's own files are looked for in.
struct ModelSource {
    std::string fileName;
    std::string folder;
};

// What an own reader made of a file.
enum class OwnRead {
    Taken,    // the record holds the model
    Declined, // the file is beyond the reader's subset, or not readable by it: the importer reads
              // it
    Broken, // the file cannot be one of the format's (an empty or truncated one): the problem says
            // why, without the file's name, and the importer is not asked
};

// Reads the whole file's bytes into out, which is left as it was unless the file is taken.
typedef OwnRead (*OwnReaderFunction)(const unsigned char* bytes, size_t size,
                                     const ModelSource& source, ModelRecord* out,
                                     std::string* problem);

struct OwnReader {
    const char*       extension; // lower case, with its dot: ".obj"
    OwnReaderFunction read;
};

// Every own reader, one per format.
const std::vector<OwnReader>& OwnReaders();
// The own reader for a file extension with its dot, in any letter case; null when there is none.
const OwnReader* FindOwnReader(const std::string& extension);

// A plain OBJ file (v with or without a colour, vt, vn, triangles in any one index form, one o or g
// before the faces, usemtl, one mtllib with colours, shininess, opacity and map_Kd, s, comments)
// read as the importer reads it, in one pass and without a vertex per corner. The root node takes
// the file's name; the .mtl file is looked for in the source's folder. Never Broken: the importer
// reads whatever else an OBJ file may hold.
OwnRead ReadPlainObj(const unsigned char* bytes, size_t size, const ModelSource& source,
                     ModelRecord* out, std::string* problem);

// A glTF 2.0 file, text (.gltf, its buffers and images in data URIs or files in the source's
// folder) or binary (.glb): every accessor form, KHR_mesh_quantization, compressed geometry
// (GltfCompression.h), materials with their textures, the node hierarchy, skins, morph targets and
// animations, as GltfScene.cpp says. Never Declined: a file it cannot read is Broken, the problem
// naming what does not hold (each required extension it does not support, for one).
OwnRead ReadGltf(const unsigned char* bytes, size_t size, const ModelSource& source,
                 ModelRecord* out, std::string* problem);

// A PLY file, ascii or binary of either byte order: its vertices' positions, normals, colours and
// texture coordinates, its faces made triangles (those of fewer than three corners left out with
// a note) or, without faces, its vertices as points, and the texture a comment TextureFile names,
// as the importer reads them; every other element and property is passed over by its size. A
// header, count or index that does not hold is Broken, the problem naming the element and its
// instance; faces of more than four corners that are not plainly convex, triangle strips,
// material elements and per-face texture coordinates are Declined.
OwnRead ReadPly(const unsigned char* bytes, size_t size, const ModelSource& source,
                ModelRecord* out, std::string* problem);

// An STL file, binary (of the exact size its triangle count gives, whatever its header begins
// with) or ASCII (solids of facets, in any letter case and white space; several solids, empty
// ones among them), as the importer reads it: a root node above one node per solid, each with one
// mesh that holds every distinct corner (position, facet normal, colour) once. Where the importer
// reads a file wrongly this reader does not: a facet normal of zero or not finite is made from the
// corners (the importer draws such facets black or refuses the model), the 15-bit facet colours
// are read at five bits a channel and the header's "COLOR=" form by its own rule (bit 15 clear
// marks a facet's own colour, red first), a facet without a colour beside coloured ones is an
// opaque grey, an empty solid is a node without a mesh, a solid's name is its whole line, and the
// keywords may come in any case. Never Declined: a file of neither form is Broken, the problem
// saying what size a binary file of its count would have.
OwnRead ReadStl(const unsigned char* bytes, size_t size, const ModelSource& source,
                ModelRecord* out, std::string* problem);
