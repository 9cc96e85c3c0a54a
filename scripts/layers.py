#!/usr/bin/env python3
"""The layering check: each folder includes and links only the folders it builds on.

Every tracked .cpp and .h belongs to the deepest folder of the table below that holds it; each of
its `#include "folder/..."` lines must name its own folder or one the table lists for it. A folder
below another (tools/content under tools) is a layer of its own when the table names it;
otherwise it is part of its parent (gl/gen is part of gl).

The build graph is held to the same table: the CMakeLists.txt files are read from the top (both
branches of a condition that is not about WIN32, each side of one that is), and every library the
tree builds, the viewer's converter module included, may link only libraries of its own layer, of
the layers it builds on, of the extra layers of LINKS, and the outside libraries that OUTSIDE
allows it. A library's layer is that of its sources (the one that builds on the others when they
lie in several), or its folder's when it has none.

Portable code never includes a system's window, video or GL headers (SDL, Win32, GL, X11, ...):
only platform/ does, and the tests of platform/.

Prints each stray include and link and fails when there is one; prints the tables with --table.
"""
import os
import re
import subprocess
import sys

# Folder: the folders it builds on. "*" builds on anything (tests, benchmarks, fuzz targets).
LAYERS = {
    "platform": [],
    "platform/win32emu": ["platform"],
    "platform/sdl2": ["platform", "platform/win32emu"],
    "platform/fake": ["platform", "platform/win32emu"],
    "platform/posix": ["platform"],
    "platform/win32": ["platform"],
    "core": ["platform"],
    "math": ["gl", "platform"],  # MatrixGL loads matrices through the GL table
    "io": ["core"],
    "gl": ["core", "platform"],
    "gl/fake": ["gl", "core", "platform"],
    "anim": ["io", "math", "core"],
    "render": ["gl", "math", "core", "platform"],
    "resource": ["gl", "io", "math", "core", "platform"],
    "scene": ["resource", "anim", "gl", "io", "math", "core", "platform"],
    "app": ["scene", "anim", "render", "resource", "gl", "io", "math", "core", "platform"],
    # tools/convert only for the import child, tools/content only for plain-colour texture names
    "viewer": ["app", "tools/convert", "tools/content", "scene", "anim", "render", "resource",
               "gl", "io", "math", "core", "platform"],
    "tools/content": ["resource", "io", "math", "core"],  # the engine's texture look-up
    "tools/convert": ["tools/content", "io", "math", "core"],
    "tools": ["tools/convert", "tools/content", "gl/fake", "scene", "anim", "resource", "gl",
              "io", "math", "core", "platform"],
    "tests": ["*"],
    "bench": ["*"],
    "fuzz": ["*"],
}

# Folder: the folders whose libraries its libraries may link besides those it builds on. The
# programs' system services (vorn_platform_os) are built in platform/posix or platform/win32,
# behind headers in platform/.
LINKS = {
    "viewer": ["platform/posix", "platform/win32"],
}

# Libraries from outside the tree: the folders whose libraries may link each of them.
OUTSIDE = {
    "SDL2::SDL2": ["platform/sdl2"],
    "SDL2_ttf::SDL2_ttf": ["platform/sdl2"],
    "Fontconfig::Fontconfig": ["platform/sdl2"],
    "${CMAKE_DL_LIBS}": ["platform/sdl2", "platform/posix", "platform/win32"],
    "user32": ["platform/win32"],
    "gdi32": ["platform/win32"],
    "winmm": ["platform/win32"],
    "shell32": ["platform/win32"],
    "ZLIB::ZLIB": ["app"],  # PNG screenshots
    "Threads::Threads": ["viewer"],
    "assimp::assimp": ["tools/convert"],
    "stb": ["tools/convert"],  # stb_image decodes the models' textures
    "PkgConfig::WEBP": ["tools/convert"],  # and libwebp their WebP ones
    "meshoptimizer::meshoptimizer": ["tools/convert"],  # compressed glTF geometry
    "draco::draco": ["tools/convert"],
}

# System headers of windows, video and GL, which only platform/ includes: SDL, Win32 (its names
# compared ignoring case, as Windows does), GL and its kin, X11 and Wayland.
SYSTEM_HEADER = re.compile(
    r"(SDL[^/]*(/|$)|GL/|GLES\d*/|EGL/|KHR/|OpenGL/|X11/|xcb/|wayland-|"
    r"(?i:windows\.h|win(def|base|nt|user|gdi|error)\.h|mmsystem\.h|shellapi\.h|shlobj\.h|"
    r"objbase\.h|dwmapi\.h)$)")
SYSTEM_HEADER_FOLDERS = ("platform/", "tests/platform/")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hpp)$")


def layer_of(path):
    """The deepest folder of the table holding path, or None."""
    parts = path.split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        if folder in LAYERS:
            return folder
    return None


def builds_on(layer, other):
    """Whether layer may use other: itself, one of its table's, or anything for "*"."""
    return other == layer or other in LAYERS[layer] or "*" in LAYERS[layer]


def check_includes(root, files):
    stray = []
    for path in files:
        layer = layer_of(path)
        if layer is None:
            stray.append(f"{path}: its folder is not in the layer table (scripts/layers.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                any_include = ANY_INCLUDE.match(line)
                if (any_include and SYSTEM_HEADER.match(any_include.group(1))
                        and not path.startswith(SYSTEM_HEADER_FOLDERS)):
                    stray.append(f"{path}:{number}: portable code includes the system header "
                                 f"{any_include.group(1)} (only platform/ may)")
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1) or "*" in LAYERS[layer]:
                    continue
                target = layer_of(match.group(1))
                if target is None or not builds_on(layer, target):
                    stray.append(f"{path}:{number}: {layer} includes {match.group(1)}")
    return stray


# The build graph, read from the CMake files as text.

def cmake_commands(text):
    """(name, arguments, line) of each command call of a CMake file; quoted arguments keep no
    quotes, and comments are dropped."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
        if c == "#":
            while i < n and text[i] != "\n":
                i += 1
            continue
        match = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\s*\(").match(text, i)
        if not match:
            i += 1
            continue
        name, start = match.group(0).rstrip("( \t").lower(), line
        i = match.end()
        args, token, depth, quoted = [], "", 1, False
        while i < n and depth > 0:
            c = text[i]
            if c == "\n":
                line += 1
            if quoted:
                if c == "\\" and i + 1 < n:
                    token += text[i + 1]
                    i += 1
                elif c == '"':
                    quoted = False
                else:
                    token += c
            elif c == '"':
                quoted = True
            elif c == "#":
                while i < n and text[i] != "\n":
                    i += 1
                continue
            elif c in " \t\r\n()":
                if token:
                    args.append(token)
                    token = ""
                depth += {"(": 1, ")": -1}.get(c, 0)
            else:
                token += c
            i += 1
        yield name, args, start


class Build:
    """The libraries of one configuration (Windows or not): name to its folder, its sources, its
    links (each with the file and line that made it) and whether it is an alias of another."""

    def __init__(self, root, windows):
        self.root, self.windows = root, windows
        self.libraries, self.aliases = {}, {}

    def read(self, folder, variables):
        path = os.path.join(self.root, folder, "CMakeLists.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        cmake_file = os.path.join(folder, "CMakeLists.txt") if folder else "CMakeLists.txt"
        variables = dict(variables)
        variables["CMAKE_CURRENT_SOURCE_DIR"] = os.path.join(self.root, folder).rstrip("/")
        active = [True]  # per open if(): whether its current branch is read
        taken = [True]   # per open if(): whether a branch of it was chosen already
        skipping = 0     # inside function() or macro() bodies
        for name, args, line in cmake_commands(text):
            if name in ("function", "macro"):
                skipping += 1
            elif name in ("endfunction", "endmacro"):
                skipping -= 1
            if skipping or name in ("endfunction", "endmacro"):
                continue
            if name == "if":
                known = self.condition(args)
                active.append(active[-1] and known is not False)
                taken.append(known is True)
                continue
            if name in ("elseif", "else"):
                known = self.condition(args) if name == "elseif" else True
                parent = active[-2]
                active[-1] = parent and not taken[-1] and known is not False
                taken[-1] = taken[-1] or (known is True)
                continue
            if name == "endif":
                active.pop()
                taken.pop()
                continue
            if not active[-1]:
                continue
            words = self.expand(args, variables)
            self.command(name, words, folder, cmake_file, line, variables)

    def condition(self, args):
        """True or False for a condition about WIN32 alone; None (both ways) for any other."""
        if args == ["WIN32"]:
            return self.windows
        if args == ["NOT", "WIN32"]:
            return not self.windows
        return None

    @staticmethod
    def expand(args, variables):
        words = []
        for arg in args:
            value = re.sub(r"\$\{(\w+)\}",
                           lambda m: variables.get(m.group(1), m.group(0)), arg)
            words.extend(part for part in value.split(";") if part)
        return words

    def source_path(self, folder, word):
        path = word if os.path.isabs(word) else os.path.join(self.root, folder, word)
        return os.path.relpath(os.path.normpath(path), self.root)

    def command(self, name, words, folder, cmake_file, line, variables):
        if name == "set" and words:
            variables[words[0]] = ";".join(words[1:])
        elif name == "add_subdirectory" and words:
            child = os.path.normpath(os.path.join(folder, words[0]))
            layer = layer_of(child + "/CMakeLists.txt")
            if layer is not None and "*" not in LAYERS[layer]:
                self.read(child, variables)
        elif name == "add_library" and words:
            if len(words) > 2 and words[1] == "ALIAS":
                self.aliases[words[0]] = words[2]
                return
            sources = [self.source_path(folder, w) for w in words[1:]
                       if SOURCE.search(w) and not w.startswith("$<")]
            self.libraries[words[0]] = {"folder": folder, "sources": sources, "links": []}
        elif name == "target_sources" and words and words[0] in self.libraries:
            self.libraries[words[0]]["sources"] += [
                self.source_path(folder, w) for w in words[1:] if SOURCE.search(w)]
        elif name == "target_link_libraries" and words and words[0] in self.libraries:
            for word in words[1:]:
                if word not in ("PUBLIC", "PRIVATE", "INTERFACE") and not word.startswith("$<"):
                    self.libraries[words[0]]["links"].append((word, cmake_file, line))
        elif name == "vorn_pic_copies":  # cmake/PicCopies.cmake: NAME_pic, linking the copies
            for original in words:
                if original in self.libraries:
                    copy = dict(self.libraries[original], copy=True)
                    copy["links"] = [(f"{w}_pic" if w in words else w, f, n)
                                     for w, f, n in copy["links"]]
                    self.libraries[f"{original}_pic"] = copy

    def layer(self, name):
        """The layer of a library of the tree, or None with the reason when it has none."""
        library = self.libraries[name]
        layers = sorted({layer_of(s) for s in library["sources"]} - {None})
        if not layers:
            return layer_of(library["folder"] + "/CMakeLists.txt"), None
        for candidate in layers:
            if all(builds_on(candidate, other) for other in layers):
                return candidate, None
        return None, f"its sources lie in {', '.join(layers)}, none of which builds on the others"

    def stray_links(self):
        stray = []
        for name in sorted(self.libraries):
            layer, problem = self.layer(name)
            where = self.libraries[name]["folder"] or "."
            if problem:
                stray.append(f"{where}/CMakeLists.txt: {name}: {problem}")
                continue
            if "*" in LAYERS[layer] or self.libraries[name].get("copy"):
                continue  # a copy links as its original does, which is checked itself
            for link, cmake_file, line in self.libraries[name]["links"]:
                target = self.aliases.get(link, link)
                if target in self.libraries:
                    other, _ = self.layer(target)
                    if other is None or builds_on(layer, other) or other in LINKS.get(layer, []):
                        continue
                    stray.append(f"{cmake_file}:{line}: {name} ({layer}) links {link} ({other})")
                elif link in OUTSIDE:
                    if layer not in OUTSIDE[link]:
                        stray.append(f"{cmake_file}:{line}: {name} ({layer}) links {link}, which "
                                     f"only {', '.join(OUTSIDE[link])} may link")
                else:
                    stray.append(f"{cmake_file}:{line}: {name} ({layer}) links {link}, neither a "
                                 f"library of the tree nor one of the outside libraries table")
        return stray


def check_links(root):
    stray = []
    for windows in (False, True):
        build = Build(root, windows)
        build.read("", {"CMAKE_SOURCE_DIR": root})
        for line in build.stray_links():
            text = line + (" (the Windows build)" if windows else "")
            if line not in stray and line + " (the Windows build)" not in stray:
                stray.append(text)
    return stray


def print_tables():
    for folder, below in LAYERS.items():
        extra = LINKS.get(folder, [])
        print(f"{folder:18} {' '.join(below) or '-'}"
              + (f"  (links also {' '.join(extra)})" if extra else ""))
    print()
    for library, folders in OUTSIDE.items():
        print(f"{library:24} linked by {' '.join(folders)}")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--table" in sys.argv:
        print_tables()
        return 0
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    stray = check_includes(root, files) + check_links(root)
    for line in stray:
        print("layers: " + line)
    if stray:
        print(f"layers: {len(stray)} include(s) or link(s) outside the layer table")
        return 1
    print(f"layers: {len(files)} files include, and the libraries link, only the folders they "
          "build on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
