// CKeyNode: reading a node record.
#include "scene/KeyNode.h"

#include "io/FileStream.h"

CKeyNode::CKeyNode() : parent(-1), pose() {
    className = "CKeyNode";
}

bool CKeyNode::Load(CFileStream* stream) {
    // Node names may use the full 255 characters, so every length byte fits the buffer; a name
    // whose characters are not all in the file is refused.
    char    text[256];
    int32_t start = stream->Tell();
    int32_t length = stream->ReadString(text);
    if (start < 0 || stream->Tell() != start + 1 + length || !SetName(text))
        return false;
    return stream->Read(&parent, sizeof parent, 1) == 1 && stream->Read(&pose, sizeof pose, 1) == 1;
}
