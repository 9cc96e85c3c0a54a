#!/usr/bin/env python3
"""Writes the GL entry-point lists and the GL enum constants from the Khronos XML API registry.

Reads gl.xml and wgl.xml (Debian's khronos-api puts them in /usr/share/khronos-api) and writes
GLFunctions.h (X-macro lists of every slot of the entry-point table, with exact types, and of the
framebuffer-object functions fetched by name outside it), GLEnums.h (the OpenGL 1.1 constants and
those of the few extensions the engine uses) and
GLEnumNames.h (those constants' names and groups, and the group of each enum parameter, so that a
recording driver can print GL_BLEND for 0xBE2) beside this script. It does not decide which extensions the engine detects: that list is written out below.

Each output starts with a "clang-format off" line, so that formatting the tree leaves it as written.

Usage: generate.py [--registry DIR] [--check]   (--check fails when the committed output differs)
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))

WGL_CORE = ["wglCopyContext", "wglCreateContext", "wglDeleteContext", "wglGetProcAddress", "wglMakeCurrent"]

# Slot name, and the GDI function whose type it has.
PIXEL_FORMAT_SLOTS = [
    ("wglSwapBuffers", "SwapBuffers"),
    ("wglChoosePixelFormat", "ChoosePixelFormat"),
    ("wglDescribePixelFormat", "DescribePixelFormat"),
    ("wglSetPixelFormat", "SetPixelFormat"),
]

# The extensions the engine detects, in test order, each with the entry points it fetches, in
# fetch order.
EXTENSIONS = [
    ("GL_WIN_swap_hint", ["glAddSwapHintRectWIN"]),
    ("GL_3DFX_tbuffer", ["glTbufferMask3DFX"]),
    ("GL_ATI_vertex_array_object", [
        "glNewObjectBufferATI", "glIsObjectBufferATI", "glUpdateObjectBufferATI",
        "glGetObjectBufferfvATI", "glGetObjectBufferivATI", "glFreeObjectBufferATI",
        "glArrayObjectATI", "glGetArrayObjectfvATI", "glGetArrayObjectivATI",
        "glVariantArrayObjectATI", "glGetVariantArrayObjectfvATI", "glGetVariantArrayObjectivATI"]),
    ("GL_ATI_element_array", ["glElementPointerATI", "glDrawElementArrayATI", "glDrawRangeElementArrayATI"]),
    ("GL_ATI_map_object_buffer", ["glMapObjectBufferATI", "glUnmapObjectBufferATI"]),
    ("GL_ATI_fragment_shader", [
        "glGenFragmentShadersATI", "glBindFragmentShaderATI", "glDeleteFragmentShaderATI",
        "glBeginFragmentShaderATI", "glEndFragmentShaderATI", "glPassTexCoordATI", "glSampleMapATI",
        "glColorFragmentOp1ATI", "glColorFragmentOp2ATI", "glColorFragmentOp3ATI",
        "glAlphaFragmentOp1ATI", "glAlphaFragmentOp2ATI", "glAlphaFragmentOp3ATI",
        "glSetFragmentShaderConstantATI"]),
    ("GL_ATI_envmap_bumpmap", [
        "glTexBumpParameterivATI", "glTexBumpParameterfvATI", "glGetTexBumpParameterivATI",
        "glGetTexBumpParameterfvATI"]),
    ("GL_ATI_pn_triangles", ["glPNTrianglesiATI", "glPNTrianglesfATI"]),
    ("GL_EXT_separate_specular_color", ["glSecondaryColor3ubvEXT"]),
    ("GL_EXT_fog_coord", ["glFogCoordfEXT"]),
    ("GL_EXT_paletted_texture", ["glColorTableEXT"]),
    ("GL_EXT_compiled_vertex_array", ["glLockArraysEXT", "glUnlockArraysEXT"]),
    ("GL_EXT_draw_range_elements", ["glDrawRangeElementsEXT"]),
    ("GL_EXT_vertex_array", [
        "glArrayElementEXT", "glColorPointerEXT", "glDrawArraysEXT", "glEdgeFlagPointerEXT",
        "glGetPointervEXT", "glIndexPointerEXT", "glNormalPointerEXT", "glTexCoordPointerEXT",
        "glVertexPointerEXT"]),
    ("GL_EXT_vertex_shader", [
        "glBeginVertexShaderEXT", "glEndVertexShaderEXT", "glBindVertexShaderEXT",
        "glGenVertexShadersEXT", "glDeleteVertexShaderEXT", "glShaderOp1EXT", "glShaderOp2EXT",
        "glShaderOp3EXT", "glSwizzleEXT", "glWriteMaskEXT", "glInsertComponentEXT",
        "glExtractComponentEXT", "glGenSymbolsEXT", "glSetInvariantEXT", "glSetLocalConstantEXT",
        "glVariantbvEXT", "glVariantsvEXT", "glVariantivEXT", "glVariantfvEXT", "glVariantdvEXT",
        "glVariantubvEXT", "glVariantusvEXT", "glVariantuivEXT", "glVariantPointerEXT",
        "glEnableVariantClientStateEXT", "glDisableVariantClientStateEXT",
        "glBindLightParameterEXT", "glBindMaterialParameterEXT", "glBindTexGenParameterEXT",
        "glBindTextureUnitParameterEXT", "glBindParameterEXT", "glIsVariantEnabledEXT",
        "glGetVariantBooleanvEXT", "glGetVariantIntegervEXT", "glGetVariantFloatvEXT",
        "glGetVariantPointervEXT", "glGetInvariantBooleanvEXT", "glGetInvariantIntegervEXT",
        "glGetInvariantFloatvEXT", "glGetLocalConstantBooleanvEXT",
        "glGetLocalConstantIntegervEXT", "glGetLocalConstantFloatvEXT"]),
    ("GL_EXT_vertex_weighting", ["glVertexWeightfEXT", "glVertexWeightfvEXT", "glVertexWeightPointerEXT"]),
    ("GL_EXT_packed_pixels", []),
    ("GL_EXT_point_parameters", ["glPointParameterfEXT", "glPointParameterfvEXT"]),
    ("GL_EXT_texture_compression_s3tc", []),
    ("GL_EXT_cull_vertex", ["glCullParameterdvEXT", "glCullParameterfvEXT"]),
    ("GL_ARB_multitexture", [
        "glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord2fARB",
        "glMultiTexCoord4fARB", "glMultiTexCoord2fvARB", "glMultiTexCoord4fvARB"]),
    ("GL_ARB_texture_compression", [
        "glCompressedTexImage1DARB", "glCompressedTexImage2DARB", "glCompressedTexImage3DARB",
        "glGetCompressedTexImageARB"]),
    ("GL_ARB_transpose_matrix", ["glLoadTransposeMatrixfARB", "glMultTransposeMatrixfARB"]),
    ("GL_ARB_vertex_blend", [
        "glWeightbvARB", "glWeightsvARB", "glWeightivARB", "glWeightfvARB", "glWeightdvARB",
        "glWeightubvARB", "glWeightusvARB", "glWeightuivARB", "glWeightPointerARB",
        "glVertexBlendARB"]),
    ("GL_ARB_texture_cube_map", []),
    ("GL_ARB_texture_env_add", []),
    ("GL_NV_vertex_program", [
        "glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV", "glGenProgramsNV",
        "glAreProgramsResidentNV", "glRequestResidentProgramsNV", "glGetProgramParameterfvNV",
        "glGetProgramParameterdvNV", "glGetProgramivNV", "glGetProgramStringNV",
        "glGetTrackMatrixivNV", "glGetVertexAttribdvNV", "glGetVertexAttribfvNV",
        "glGetVertexAttribivNV", "glGetVertexAttribPointervNV", "glIsProgramNV", "glLoadProgramNV",
        "glProgramParameter4fNV", "glProgramParameter4dNV", "glProgramParameter4dvNV",
        "glProgramParameter4fvNV", "glProgramParameters4dvNV", "glProgramParameters4fvNV",
        "glTrackMatrixNV", "glVertexAttribPointerNV", "glVertexAttrib1fNV", "glVertexAttrib2fNV",
        "glVertexAttrib3fNV", "glVertexAttrib4fNV", "glVertexAttrib4ubNV", "glVertexAttrib1fvNV",
        "glVertexAttrib2fvNV", "glVertexAttrib3fvNV", "glVertexAttrib4fvNV",
        "glVertexAttrib4ubvNV", "glVertexAttribs1fvNV", "glVertexAttribs2fvNV",
        "glVertexAttribs3fvNV", "glVertexAttribs4fvNV", "glVertexAttribs4ubvNV"]),
    ("GL_NV_register_combiners", [
        "glCombinerParameterfvNV", "glCombinerParameterivNV", "glCombinerParameterfNV",
        "glCombinerParameteriNV", "glCombinerInputNV", "glCombinerOutputNV",
        "glFinalCombinerInputNV", "glGetCombinerInputParameterfvNV",
        "glGetCombinerInputParameterivNV", "glGetCombinerOutputParameterfvNV",
        "glGetCombinerOutputParameterivNV", "glGetFinalCombinerInputParameterfvNV",
        "glGetFinalCombinerInputParameterivNV"]),
    ("GL_NV_vertex_array_range", [
        "glFlushVertexArrayRangeNV", "glVertexArrayRangeNV", "wglAllocateMemoryNV", "wglFreeMemoryNV"]),
    ("GL_NV_fence", [
        "glGenFencesNV", "glDeleteFencesNV", "glSetFenceNV", "glTestFenceNV", "glFinishFenceNV",
        "glIsFenceNV", "glGetFenceivNV"]),
    ("GL_S3_s3tc", []),
    ("WGL_EXT_swap_control", ["wglSwapIntervalEXT", "wglGetSwapIntervalEXT"]),
    ("WGL_3DFX_gamma_control", []),
]

# Entry points that the registry does not describe, typed from their extension's documentation.
EXTRA_COMMANDS = {
    "glAddSwapHintRectWIN": ("void", [("GLint", "x"), ("GLint", "y"), ("GLsizei", "width"), ("GLsizei", "height")]),
}

# The registry types DescribePixelFormat's descriptor as const; GDI fills it, so it is writable.
TYPE_FIXES = {
    "DescribePixelFormat": ("int", [("HDC", "hdc"), ("int", "iPixelFormat"), ("UINT", "nBytes"),
                                    ("PIXELFORMATDESCRIPTOR *", "ppfd")]),
}

# Extensions whose constants the engine uses, besides those of OpenGL 1.0 and 1.1.
ENUM_EXTENSIONS = [
    "GL_EXT_cull_vertex", "GL_ARB_multitexture", "GL_EXT_paletted_texture",
    "GL_EXT_shared_texture_palette", "GL_EXT_texture_compression_s3tc",
    "GL_ARB_texture_compression", "GL_EXT_bgra", "GL_EXT_framebuffer_object",
    "GL_EXT_framebuffer_multisample", "GL_EXT_framebuffer_blit",
]

# Constants of later OpenGL versions that the engine uses on their own.
ENUM_SINGLES = ["GL_DEPTH_COMPONENT24"]

# The framebuffer-object functions of multisampled drawing (gl/Framebuffers.h), fetched by name
# outside the table, whose extension slots stay as they are: their types, in fetch order.
FRAMEBUFFER_FUNCTIONS = [
    "glGenFramebuffersEXT", "glDeleteFramebuffersEXT", "glBindFramebufferEXT",
    "glCheckFramebufferStatusEXT", "glFramebufferRenderbufferEXT", "glGenRenderbuffersEXT",
    "glDeleteRenderbuffersEXT", "glBindRenderbufferEXT", "glRenderbufferStorageMultisampleEXT",
    "glBlitFramebufferEXT",
]


def text_of(element):
    """The element's text with child tags stripped, whitespace collapsed."""
    return " ".join("".join(element.itertext()).split())


def read_commands(root, groups=None):
    """Each command's return type and (type, name) parameters; groups, when given, gets each
    command's parameter groups ("" for a parameter without one)."""
    commands = {}
    for command in root.find("commands").findall("command"):
        proto = command.find("proto")
        name = proto.find("name").text
        ret = text_of(proto)[: -len(name)].strip()
        params = []
        for param in command.findall("param"):
            pname = param.find("name").text
            ptype = text_of(param)[: -len(pname)].strip()
            params.append((ptype, pname))
        commands[name] = (ret, params)
        if groups is not None:
            groups[name] = [param.get("group", "") for param in command.findall("param")]
    return commands


def feature_commands(root, api, names):
    result = []
    for feature in root.iter("feature"):
        if feature.get("api") == api and feature.get("name") in names:
            for require in feature.findall("require"):
                result += [c.get("name") for c in require.findall("command")]
    return result


def wanted_enum_names(root):
    names = []
    for feature in root.iter("feature"):
        if feature.get("api") == "gl" and feature.get("name") in ("GL_VERSION_1_0", "GL_VERSION_1_1"):
            for require in feature.findall("require"):
                names += [e.get("name") for e in require.findall("enum")]
    for extension in root.iter("extension"):
        if extension.get("name") in ENUM_EXTENSIONS:
            for require in extension.findall("require"):
                if require.get("api") in (None, "gl"):
                    names += [e.get("name") for e in require.findall("enum")]
    names += ENUM_SINGLES
    seen = set()
    return [n for n in names if not (n in seen or seen.add(n))]


def enum_values(root, groups=None):
    """Each enum's value; groups, when given, gets each enum's comma-separated groups."""
    values = {}
    for block in root.iter("enums"):
        for enum in block.findall("enum"):
            if enum.get("api") in (None, "gl"):
                values.setdefault(enum.get("name"), enum.get("value"))
                if groups is not None:
                    groups.setdefault(enum.get("name"), enum.get("group", ""))
    return values


def entry(command, ret, params):
    decl = ", ".join(f"{t} {n}" for t, n in params) or "void"
    types = ",".join(t for t, _ in params)
    return f'    X({ret}, {command}, ({decl}), "{types}")'


def x_list(macro, rows):
    return f"#define {macro}(X) \\\n" + " \\\n".join(rows) + "\n"


def generate(registry):
    gl = ET.parse(os.path.join(registry, "gl.xml")).getroot()
    wgl = ET.parse(os.path.join(registry, "wgl.xml")).getroot()
    param_groups = {}
    gl_commands = read_commands(gl, param_groups)
    gl_commands.update(EXTRA_COMMANDS)
    wgl_commands = read_commands(wgl)
    wgl_commands.update(TYPE_FIXES)

    core = sorted(feature_commands(gl, "gl", ("GL_VERSION_1_0", "GL_VERSION_1_1")),
                  key=lambda s: s.encode("ascii"))
    if len(core) != 336:
        sys.exit(f"generate: expected the 336 OpenGL 1.1 commands, found {len(core)}")

    def row(name, source=None):
        commands = wgl_commands if (source or name).startswith(("wgl", "Swap", "Choose", "Describe", "SetPixel")) \
            else gl_commands
        ret, params = commands[source or name]
        return entry(name, ret, params)

    extension_slots = [f for _, functions in EXTENSIONS for f in functions]
    rows, offset = [], 0
    for name, functions in EXTENSIONS:
        rows.append(f"    X({name}, {offset}, {len(functions)})")
        offset += len(functions)

    out = ["// Generated by gl/gen/generate.py from the Khronos XML API registry; do not edit.",
           "// clang-format off",
           "// The entry-point table as X-macro lists: X(return type, name, (parameters), \"parameter types\").",
           "// Each list is in binding order; GLFunctions.h holds no declarations of its own.",
           "#pragma once", ""]
    out.append("// The 336 functions of OpenGL 1.1, in ascending byte order of their names.")
    out.append(x_list("VORN_GL_CORE_FUNCTIONS", [row(c) for c in core]))
    out.append("// The five WGL functions bound from the driver library.")
    out.append(x_list("VORN_GL_WGL_FUNCTIONS", [row(c) for c in WGL_CORE]))
    out.append("// The pixel-format and swap slots, typed as the GDI functions that fill them for driver 0.")
    out.append(x_list("VORN_GL_PIXEL_FORMAT_FUNCTIONS", [row(s, g) for s, g in PIXEL_FORMAT_SLOTS]))
    out.append("// The extension entry points, extension by extension in test order, each in fetch order.")
    out.append(x_list("VORN_GL_EXTENSION_FUNCTIONS", [row(f) for f in extension_slots]))
    out.append("// The detected extensions in test order: X(name, index of its first entry point in the extension list, entry point count).")
    out.append(x_list("VORN_GL_EXTENSIONS", rows))
    out.append("// The framebuffer-object functions fetched by name outside the table (no slots), in fetch order.")
    out.append(x_list("VORN_GL_FRAMEBUFFER_FUNCTIONS", [row(f) for f in FRAMEBUFFER_FUNCTIONS]))
    functions_h = "\n".join(out)

    enum_groups = {}
    values = enum_values(gl, enum_groups)
    enum_lines = ["// Generated by gl/gen/generate.py from the Khronos XML API registry; do not edit.",
                  "// clang-format off",
                  "// The OpenGL 1.0 and 1.1 constants and those of the few extensions the engine uses.",
                  "#pragma once", "", '#include "gl/GLTypes.h"', ""]
    for name in wanted_enum_names(gl):
        enum_lines.append(f"constexpr GLenum {name} = {values[name]};")
    enums_h = "\n".join(enum_lines) + "\n"

    # Groups of the enum and bit-field parameters only; the table's slots in binding order, then the
    # framebuffer functions.
    slots = core + extension_slots + FRAMEBUFFER_FUNCTIONS
    group_rows = []
    for name in slots:
        if name not in param_groups:
            continue
        _, params = gl_commands[name]
        groups = [g if t in ("GLenum", "GLbitfield") else ""
                  for (t, _), g in zip(params, param_groups[name])]
        if any(groups):
            group_rows.append(f'    X({name}, "{",".join(groups)}")')
    names = wanted_enum_names(gl)
    names_h = "\n".join([
        "// Generated by gl/gen/generate.py from the Khronos XML API registry; do not edit.",
        "// clang-format off",
        "// The constants of GLEnums.h by name with the groups the registry puts each in, in GLEnums.h's",
        "// order: X(constant, \"groups\"). A value can have several names (0 is GL_FALSE, GL_ZERO,",
        "// GL_POINTS, ...); the parameter groups below choose among them.",
        "#pragma once", "",
        '#include "gl/gen/GLEnums.h"', "",
        x_list("VORN_GL_ENUM_NAMES", [f'    X({n}, "{enum_groups.get(n, "")}")' for n in names]),
        "// The group of each enum or bit-field parameter (empty for other parameters and where the",
        "// registry names none), for the entry points that have one: X(name, \"group,group,...\").",
        x_list("VORN_GL_PARAMETER_GROUPS", group_rows)])
    return {"GLFunctions.h": functions_h, "GLEnums.h": enums_h, "GLEnumNames.h": names_h}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--registry", default="/usr/share/khronos-api")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    stale = []
    for name, text in generate(args.registry).items():
        path = os.path.join(HERE, name)
        if args.check:
            with open(path, encoding="ascii") as f:
                if f.read() != text:
                    stale.append(name)
        else:
            with open(path, "w", encoding="ascii") as f:
                f.write(text)
    if stale:
        sys.exit("generate: out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
