// CKeyNode: reading a node record.
#include "scene/KeyNode.h"

#include "io/FileStream.h"
#include "io/MesFormat.h"

CKeyNode::CKeyNode() : parent(-1), pose() {
    className = "CKeyNode";
}

bool CKeyNode::Load(CFileStream* stream) {
    // Node names may use a length byte's whole range, so every length byte fits the buffer; a name
    // whose characters are not all in the file is refused. The pose is read as it lies in the file.
    static_assert(sizeof(PoseKey) == mesPoseBytes, "a pose is seven floats");
    char    text[mesMaxNodeNameLength + 1];
    int32_t start = stream->Tell();
    int32_t length = stream->ReadString(text);
    if (start < 0 || stream->Tell() != start + 1 + length || !SetName(text))
        return false;
    return stream->Read(&parent, sizeof parent, 1) == 1 && stream->Read(&pose, sizeof pose, 1) == 1;
}
