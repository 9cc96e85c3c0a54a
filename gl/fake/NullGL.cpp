// The no-op entry points, one per slot, expanded from the table's own list.
#include "gl/fake/NullGL.h"

#include "gl/EntryPoints.h"

namespace {

template <typename Result> Result Nothing() {
    return Result();
}

#define VORN_NULL_GL_FUNCTION(ret, name, params, types)                                            \
    ret APIENTRY Null_##name params {                                                              \
        return Nothing<ret>();                                                                     \
    }
VORN_GL_ALL_FUNCTIONS(VORN_NULL_GL_FUNCTION)
#undef VORN_NULL_GL_FUNCTION

} // namespace

void InstallNullGL() {
#define VORN_NULL_GL_SLOT(ret, name, params, types) vorn::name = Null_##name;
    VORN_GL_ALL_FUNCTIONS(VORN_NULL_GL_SLOT)
#undef VORN_NULL_GL_SLOT
}
