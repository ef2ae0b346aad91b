#!/usr/bin/env python3
"""Fails when code crosses the allowed links between libraries.

Reads cmake/layers.txt and checks, under the given checkout:
  - every quoted #include in a library's sources names a header of the same
    library or of one it builds on (directly or through others); a screen
    area (a library under src/screens/) may include only the libraries its
    own line names, not what those open in turn;
  - no file includes a detail/ header from outside the folder that holds that
    detail/ folder (tests may include the detail headers of the library they
    test);
  - every library's tarlin_library(...) links only libraries it builds on.
Prints one line per violation and exits with 1 when there is any.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
CHECKED_TOP_FOLDERS = ("src", "tools", "tests", "app", "fuzz", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LIBRARY_CALL = re.compile(r"tarlin_library\(\s*(\w+)(.*?)\)", re.S)
DEPS_KEYWORDS = ("PUBLIC_DEPS", "PRIVATE_DEPS")


class Library:
    def __init__(self, name, folder, prefix, deps):
        self.name = name
        self.folder = folder
        self.prefix = prefix
        self.deps = deps


def read_layers(path):
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            head, sep, tail = line.partition(":")
            fields = head.split()
            if not sep or len(fields) != 3:
                raise ValueError(f"{path}:{number}: expected '<library> <folder> <prefix> : <deps>'")
            name, folder, prefix = fields
            if "detail" in folder.split("/") + prefix.split("/"):
                raise ValueError(f"{path}:{number}: {name}: a folder named detail is private, not a library")
            if name in libraries:
                raise ValueError(f"{path}:{number}: {name} is listed twice")
            libraries[name] = Library(name, folder, prefix, tail.split())
    for lib in libraries.values():
        for dep in lib.deps:
            if dep not in libraries:
                raise ValueError(f"{path}: {lib.name} builds on unknown library {dep}")
    return libraries


def closure(libraries):
    """Every library each one may reach, itself included; refuses cycles."""
    reach = {}

    def visit(name, stack):
        if name in stack:
            raise ValueError("cycle: " + " -> ".join(stack + [name]))
        if name not in reach:
            found = {name}
            for dep in libraries[name].deps:
                found |= visit(dep, stack + [name])
            reach[name] = found
        return reach[name]

    for name in libraries:
        visit(name, [])
    return reach


SCREEN_AREAS = "src/screens/"


def allowed(libraries, reach):
    """What each library may include and link: a screen area its own line alone, any other its closure."""
    return {name: ({name} | set(lib.deps)) if lib.folder.startswith(SCREEN_AREAS) else reach[name]
            for name, lib in libraries.items()}


def deepest(candidates, path):
    """The library whose key (a folder or an include prefix) is the longest leading part of path."""
    best = None
    for key, lib in candidates:
        if path == key or path.startswith(key + "/"):
            if best is None or len(key) > len(best[0]):
                best = (key, lib)
    return best[1] if best else None


def not_named(lib):
    return "its line does not name" if lib.folder.startswith(SCREEN_AREAS) else "it does not build on"


def source_files(root):
    for top in CHECKED_TOP_FOLDERS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check_includes(root, libraries, reach):
    by_folder = [(lib.folder, lib) for lib in libraries.values()]
    by_prefix = [(lib.prefix, lib) for lib in libraries.values()]
    problems = []
    for rel in source_files(root):
        owner = deepest(by_folder, rel)
        if owner is None and rel.startswith("src/"):
            problems.append(f"{rel}: in no library of the layers file")
            continue
        # tests/<folder> mirrors src/<folder>: its files may see that library's detail headers.
        tested = deepest(by_folder, "src/" + rel[len("tests/"):]) if rel.startswith("tests/") else None
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1)
                target = deepest(by_prefix, included)
                if target is None:
                    continue  # a header beside the file, a test helper or a third-party header
                where = f"{rel}:{number}"
                if owner is not None and target.name not in reach[owner.name]:
                    problems.append(f"{where}: {owner.name} includes \"{included}\" of {target.name}, "
                                    f"which {not_named(owner)}")
                if "/detail/" in included:
                    holder = included.split("/detail/", 1)[0]
                    # The folder of the file as its library's include prefix sees it.
                    own = None
                    if owner is not None:
                        own = owner.prefix + rel[len(owner.folder):]
                    inside = own is not None and (own == holder or own.startswith(holder + "/"))
                    if not inside and not (tested is not None and tested is target):
                        problems.append(f"{where}: includes \"{included}\", private to {holder}/")
    return problems


def check_links(root, libraries, reach):
    problems = []
    for lib in libraries.values():
        path = os.path.join(root, lib.folder, "CMakeLists.txt")
        if not os.path.exists(path):
            problems.append(f"{lib.folder}/CMakeLists.txt: missing for library {lib.name}")
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in LIBRARY_CALL.finditer(text):
            name, body = m.group(1), m.group(2)
            if name not in libraries:
                problems.append(f"{lib.folder}/CMakeLists.txt: library {name} is not in the layers file")
                continue
            words = body.split()
            linked = []
            collecting = False
            for word in words:
                if word in DEPS_KEYWORDS:
                    collecting = True
                elif word.isupper():
                    collecting = False
                elif collecting and word in libraries:
                    linked.append(word)
            for dep in linked:
                if dep not in reach[name]:
                    problems.append(f"{lib.folder}/CMakeLists.txt: {name} links {dep}, "
                                    f"which {not_named(libraries[name])}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the checkout to check (default: this one)")
    parser.add_argument("--layers", help="the layers file (default: <root>/cmake/layers.txt)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    try:
        libraries = read_layers(args.layers or os.path.join(root, "cmake", "layers.txt"))
        reach = closure(libraries)
    except (OSError, ValueError) as e:
        print(f"check-layers: {e}", file=sys.stderr)
        return 2
    may = allowed(libraries, reach)
    problems = check_includes(root, libraries, may) + check_links(root, libraries, may)
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} violation(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
