// CMaterial: construction.
#include "resource/Material.h"

CMaterial::CMaterial() : texture(nullptr) {
    className = "CMaterial";
}
