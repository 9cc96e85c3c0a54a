// The GL entry-point table's storage, its names and the typed store and load of a slot by number.
#include "gl/EntryPoints.h"

#include <cstring>

namespace vorn {

// One definition per list entry, so adding a function to the list adds its slot, name, types,
// number and switch cases together.
#define VORN_GL_DEFINE_SLOT(ret, name, params, types) PFN_##name name = nullptr;
VORN_GL_ALL_FUNCTIONS(VORN_GL_DEFINE_SLOT)
#undef VORN_GL_DEFINE_SLOT

#define VORN_GL_SLOT_NAME(ret, name, params, types) #name,
const char* const glSlotNames[GLSlotCount] = {VORN_GL_ALL_FUNCTIONS(VORN_GL_SLOT_NAME)};
#undef VORN_GL_SLOT_NAME

#define VORN_GL_SLOT_TYPES(ret, name, params, types) types,
// Each string is the fourth macro argument, stored as written in the list.
const char* const glSlotParameterTypes[GLSlotCount] = {VORN_GL_ALL_FUNCTIONS(VORN_GL_SLOT_TYPES)};
#undef VORN_GL_SLOT_TYPES

// Every case is generated from the same list as the GLSlot enumerators, so each number stores into
// its own pointer with that pointer's type. A negative number or GLSlotCount falls to default.
void SetGLSlot(int slot, GLProc address) {
    switch (slot) {
#define VORN_GL_SET_SLOT(ret, name, params, types)                                                 \
    case GLSlot_##name:                                                                            \
        name = reinterpret_cast<PFN_##name>(address);                                              \
        break;
        VORN_GL_ALL_FUNCTIONS(VORN_GL_SET_SLOT)
#undef VORN_GL_SET_SLOT
    default:
        break;
    }
}

GLProc GetGLSlot(int slot) {
    switch (slot) {
#define VORN_GL_GET_SLOT(ret, name, params, types)                                                 \
    case GLSlot_##name:                                                                            \
        return reinterpret_cast<GLProc>(name);
        VORN_GL_ALL_FUNCTIONS(VORN_GL_GET_SLOT)
#undef VORN_GL_GET_SLOT
    default:
        return nullptr;
    }
}

// A linear, case-sensitive strcmp over all slots, in which the first exact match wins; a null name
// gives -1 without a search.
int FindGLSlot(const char* name) {
    if (!name)
        return -1;
    for (int slot = 0; slot < GLSlotCount; ++slot)
        if (std::strcmp(glSlotNames[slot], name) == 0)
            return slot;
    return -1;
}

} // namespace vorn
