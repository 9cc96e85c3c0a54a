// The recording fake OpenGL driver: a recorder template instantiated once per slot of the table and
// once per framebuffer function.
#include "gl/fake/FakeGL.h"

#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/Extensions.h"
#include "gl/Framebuffers.h"
#include "gl/gen/GLEnumNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>

namespace fakegl {
namespace {

std::vector<Call>                    calls;
std::map<GLenum, std::string>        strings;
std::map<GLenum, GLint>              integers;
std::map<GLenum, std::vector<GLint>> integerLists;
std::map<std::string, int64_t>       returns;
std::set<std::string>                hidden;
DWORD                                pixelFormatFlags = 0;
GLuint                               nextTexture = 1;
GLuint                               nextFramebuffer = 1;

// The framebuffer functions' numbers, after the table's slots.
enum FramebufferNumber : int {
    FramebufferNumberBefore = vorn::GLSlotCount - 1,
#define FAKEGL_NUMBER(ret, name, params, types) Number_##name,
    VORN_GL_FRAMEBUFFER_FUNCTIONS(FAKEGL_NUMBER)
#undef FAKEGL_NUMBER
        NumberCount
};

#define FAKEGL_NAME(ret, name, params, types) #name,
const char* const framebufferNames[] = {VORN_GL_FRAMEBUFFER_FUNCTIONS(FAKEGL_NAME)};
#undef FAKEGL_NAME
#define FAKEGL_TYPES(ret, name, params, types) types,
const char* const framebufferTypes[] = {VORN_GL_FRAMEBUFFER_FUNCTIONS(FAKEGL_TYPES)};
#undef FAKEGL_TYPES

const char* NameOfNumber(int number) {
    return number < vorn::GLSlotCount ? vorn::glSlotNames[number]
                                      : framebufferNames[number - vorn::GLSlotCount];
}

const char* TypesOfNumber(int number) {
    return number < vorn::GLSlotCount ? vorn::glSlotParameterTypes[number]
                                      : framebufferTypes[number - vorn::GLSlotCount];
}

template <typename T> Arg ToArg(T value) {
    if constexpr (std::is_pointer_v<T>)
        return Arg{Arg::Pointer, 0, 0.0, reinterpret_cast<const void*>(value)};
    else if constexpr (std::is_floating_point_v<T>)
        return Arg{Arg::Real, 0, static_cast<double>(value), nullptr};
    else
        return Arg{Arg::Integer, static_cast<int64_t>(value), 0.0, nullptr};
}

template <typename R> R Convert(int64_t value) {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<intptr_t>(value));
    else
        return static_cast<R>(value);
}

bool Overridden(int slot, int64_t* value) {
    auto it = returns.find(NameOfNumber(slot));
    if (it == returns.end())
        return false;
    *value = it->second;
    return true;
}

const GLubyte* AnswerGetString(GLenum name) {
    auto it = strings.find(name);
    return it == strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}

void AnswerGetIntegerv(GLenum name, GLint* value) {
    if (!value)
        return;
    auto list = integerLists.find(name);
    if (list != integerLists.end()) {
        std::copy(list->second.begin(), list->second.end(), value);
        return;
    }
    auto it = integers.find(name);
    *value = it == integers.end() ? 0 : it->second;
}

void AnswerGenNames(GLuint* next, GLsizei count, GLuint* names) {
    for (GLsizei i = 0; names && i < count; ++i)
        names[i] = (*next)++;
}

// The number of a framebuffer function by its EXT name or its core name (without the suffix); -1.
int FramebufferNumberOf(const std::string& name) {
    for (int i = 0; i < NumberCount - vorn::GLSlotCount; ++i) {
        std::string ext = framebufferNames[i];
        if (name == ext || name + "EXT" == ext)
            return vorn::GLSlotCount + i;
    }
    return -1;
}

PROC AnswerGetProcAddress(LPCSTR name) {
    if (!name || hidden.count(name))
        return nullptr;
    int slot = vorn::FindGLSlot(name);
    if (slot < 0)
        slot = FramebufferNumberOf(name);
    return slot < 0 ? nullptr : vorn::ProcAs<PROC>(Recorder(slot));
}

int AnswerDescribePixelFormat(HDC, int, UINT, PIXELFORMATDESCRIPTOR* format) {
    if (!format)
        return 1;
    *format = PIXELFORMATDESCRIPTOR{};
    format->nSize = sizeof *format;
    format->nVersion = 1;
    format->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | pixelFormatFlags;
    format->cColorBits = 24;
    format->cRedBits = format->cGreenBits = format->cBlueBits = 8;
    format->cDepthBits = 24;
    return 1;
}

// The plain answer of a slot whose test has not overridden it.
template <int Slot, typename R, typename... A> R DefaultAnswer(A... args) {
    using namespace vorn;
    if constexpr (Slot == GLSlot_glGetString)
        return AnswerGetString(args...);
    else if constexpr (Slot == GLSlot_glGetIntegerv)
        AnswerGetIntegerv(args...);
    else if constexpr (Slot == GLSlot_glGenTextures)
        AnswerGenNames(&nextTexture, args...);
    else if constexpr (Slot == Number_glGenFramebuffersEXT || Slot == Number_glGenRenderbuffersEXT)
        AnswerGenNames(&nextFramebuffer, args...);
    else if constexpr (Slot == Number_glCheckFramebufferStatusEXT)
        return GL_FRAMEBUFFER_COMPLETE_EXT;
    else if constexpr (Slot == GLSlot_wglGetProcAddress)
        return AnswerGetProcAddress(args...);
    else if constexpr (Slot == GLSlot_wglCreateContext)
        return reinterpret_cast<HGLRC>(0x5000);
    else if constexpr (Slot == GLSlot_wglDescribePixelFormat)
        return AnswerDescribePixelFormat(args...);
    else if constexpr (Slot >= GLSlotWglFirst && Slot < GLSlotExtensionFirst)
        return Convert<R>(1);
    else if constexpr (!std::is_void_v<R>)
        return Convert<R>(0);
}

template <int Slot, typename F> struct RecorderOf;

template <int Slot, typename R, typename... A> struct RecorderOf<Slot, R(APIENTRY*)(A...)> {
    static R APIENTRY Record(A... args) {
        calls.push_back(Call{Slot, {ToArg(args)...}});
        if constexpr (!std::is_void_v<R>) {
            int64_t value;
            if (Overridden(Slot, &value)) {
                if constexpr (Slot == vorn::GLSlot_wglDescribePixelFormat)
                    DefaultAnswer<Slot, R>(args...);
                return Convert<R>(value);
            }
        }
        return DefaultAnswer<Slot, R>(args...);
    }
};

const vorn::GLProc recorders[NumberCount] = {
#define FAKEGL_RECORDER(ret, name, params, types)                                                  \
    reinterpret_cast<vorn::GLProc>(&RecorderOf<vorn::GLSlot_##name, vorn::PFN_##name>::Record),
    VORN_GL_ALL_FUNCTIONS(FAKEGL_RECORDER)
#undef FAKEGL_RECORDER
#define FAKEGL_FRAMEBUFFER_RECORDER(ret, name, params, types)                                      \
    reinterpret_cast<vorn::GLProc>(&RecorderOf<Number_##name, vorn::PFN_##name>::Record),
        VORN_GL_FRAMEBUFFER_FUNCTIONS(FAKEGL_FRAMEBUFFER_RECORDER)
#undef FAKEGL_FRAMEBUFFER_RECORDER
};

std::vector<std::string> SplitTypes(const char* types) {
    std::vector<std::string> result;
    std::stringstream        stream(types);
    std::string              type;
    while (std::getline(stream, type, ','))
        result.push_back(type);
    return result;
}

struct EnumName {
    GLenum      value;
    const char* name;
    const char* groups; // "EnableCap,GetPName"
};

const EnumName enumNames[] = {
#define FAKEGL_ENUM_NAME(constant, groups) {constant, #constant, groups},
    VORN_GL_ENUM_NAMES(FAKEGL_ENUM_NAME)
#undef FAKEGL_ENUM_NAME
};

struct FunctionGroups {
    const char* name;
    const char* groups; // one per parameter, comma-separated
};

const FunctionGroups functionGroups[] = {
#define FAKEGL_FUNCTION_GROUPS(name, groups) {#name, groups},
    VORN_GL_PARAMETER_GROUPS(FAKEGL_FUNCTION_GROUPS)
#undef FAKEGL_FUNCTION_GROUPS
};

std::vector<std::string> ParameterGroups(const char* name) {
    for (const FunctionGroups& entry : functionGroups) {
        if (std::strcmp(entry.name, name) == 0)
            return SplitTypes(entry.groups);
    }
    return {};
}

bool InGroup(const char* groups, const std::string& group) {
    return !group.empty() &&
           ("," + std::string(groups) + ",").find("," + group + ",") != std::string::npos;
}

// The name of a constant of that value: one of the parameter's group first, otherwise (unless
// strict) the first of any group; null when there is none.
const char* NameOf(int64_t value, const std::string& group, bool strict) {
    const char* first = nullptr;
    for (const EnumName& entry : enumNames) {
        if (static_cast<int64_t>(entry.value) != value)
            continue;
        if (InGroup(entry.groups, group))
            return entry.name;
        if (!first)
            first = entry.name;
    }
    return strict ? nullptr : first;
}

std::string Hex(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// A bit field as the names of its bits in the parameter's group, "GL_COLOR_BUFFER_BIT |
// GL_DEPTH_BUFFER_BIT"; in hex when some bit has no name there.
std::string BitsText(int64_t value, const std::string& group) {
    if (const char* name = NameOf(value, group, true))
        return name;
    std::string text;
    for (int bit = 0; bit < 32; ++bit) {
        int64_t mask = int64_t{1} << bit;
        if (!(value & mask))
            continue;
        const char* name = NameOf(mask, group, true);
        if (!name)
            return Hex(value);
        text += (text.empty() ? "" : " | ") + std::string(name);
    }
    return text.empty() ? "0" : text;
}

std::string ArgText(const Arg& arg, const std::string& type, const std::string& group) {
    char text[64];
    switch (arg.kind) {
    case Arg::Pointer:
        return arg.pointer ? "ptr" : "null";
    case Arg::Real:
        std::snprintf(text, sizeof text, "%g", arg.real);
        return text;
    case Arg::Integer:
        if (type == "GLbitfield")
            return BitsText(arg.integer, group);
        if (type == "GLenum") {
            const char* name = NameOf(arg.integer, group, false);
            return name ? name : Hex(arg.integer);
        }
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(arg.integer));
        return text;
    }
    return "";
}

} // namespace

const char* Call::Name() const {
    return NameOfNumber(slot);
}

std::string Call::Text() const {
    std::vector<std::string> types = SplitTypes(TypesOfNumber(slot));
    std::vector<std::string> groups = ParameterGroups(Name());
    std::string              text = std::string(Name()) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += ", ";
        text +=
            ArgText(args[i], i < types.size() ? types[i] : "", i < groups.size() ? groups[i] : "");
    }
    return text + ")";
}

void ForgetBinding() {
    driverModule = nullptr;
    driverLoaded = 0;
    driverIndex = 0;
#define FAKEGL_CLEAR_FLAG(name, first, count) has_##name = 0;
    VORN_GL_EXTENSIONS(FAKEGL_CLEAR_FLAG)
#undef FAKEGL_CLEAR_FLAG
    maxTextureSize = 0;
    maxTextureUnits = 0;
    hardwareAccelerated = 0;
    genericAccelerated = 0;
    for (int slot = 0; slot < vorn::GLSlotCount; ++slot)
        vorn::SetGLSlot(slot, nullptr);
    ForgetGLFramebuffers();
}

int32_t LoadFakeDriver() {
    PlatformRegisterModule("OPENGL32.DLL", Exports());
    return LoadGLDriver(0);
}

void Install() {
    for (int slot = 0; slot < vorn::GLSlotCount; ++slot)
        vorn::SetGLSlot(slot, recorders[slot]);
    Reset();
}

std::vector<PlatformExport> Exports(const std::vector<std::string>& omit) {
    std::vector<PlatformExport> exports;
    for (int slot = 0; slot < vorn::GLSlotExtensionFirst; ++slot) {
        bool left = false;
        for (const std::string& name : omit)
            left = left || name == vorn::glSlotNames[slot];
        if (!left)
            exports.push_back({vorn::glSlotNames[slot], PlatformProc(recorders[slot])});
    }
    return exports;
}

vorn::GLProc Recorder(int slot) {
    return slot >= 0 && slot < NumberCount ? recorders[slot] : nullptr;
}

const std::vector<Call>& Calls() {
    return calls;
}
void ClearCalls() {
    calls.clear();
}

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const Call& call : calls)
        texts.push_back(call.Text());
    return texts;
}

std::vector<std::string> Texts(const char* name) {
    std::vector<std::string> texts;
    for (const Call& call : calls)
        if (std::string(call.Name()) == name)
            texts.push_back(call.Text());
    return texts;
}

int Count(const char* name) {
    return static_cast<int>(Texts(name).size());
}

void Reset() {
    calls.clear();
    strings = {{GL_EXTENSIONS, ""},
               {GL_VENDOR, "Vorn fake"},
               {GL_RENDERER, "Vorn fake"},
               {GL_VERSION, "1.1"}};
    integers = {{GL_MAX_TEXTURE_SIZE, 1024}, {GL_MAX_TEXTURE_UNITS_ARB, 4}};
    integerLists.clear();
    returns.clear();
    hidden.clear();
    pixelFormatFlags = PFD_GENERIC_FORMAT;
    nextTexture = 1;
    nextFramebuffer = 1;
}

void SetString(GLenum name, const char* value) {
    if (value)
        strings[name] = value;
    else
        strings.erase(name);
}
void SetInteger(GLenum name, GLint value) {
    integers[name] = value;
}
void SetIntegers(GLenum name, const std::vector<GLint>& values) {
    integerLists[name] = values;
}
void SetReturn(const char* function, int64_t value) {
    returns[function] = value;
}
void HideProc(const char* name) {
    hidden.insert(name);
}
void SetPixelFormatFlags(DWORD flags) {
    pixelFormatFlags = flags;
}

} // namespace fakegl
