#!/usr/bin/env python3
"""Checks that every #include "..." of the suite's libraries points down the layers.

Each folder below may include its own headers and those of the folders it builds on (and what
those build on in turn). A folder's tests/ may in addition include the test support of its own
folder and of the folders below it. Any other include of a project header (one that runs back
up, or sideways between two layers that do not build on each other) is reported with its file
and line, and the check fails.

    tools/check_layers.py [source root]
"""
import os
import re
import sys

# Folder -> the folders it builds on directly. The order of the refinement program's layers:
# records, crystal, engine, then output and models (side by side), then the job on top.
LAYERS = {
    "common": [],
    "common/formats": ["common"],
    "platform": ["common"],
    "refine/records": ["common", "common/formats", "platform"],
    "refine/crystal": ["refine/records"],
    "refine/engine": ["refine/crystal"],
    "refine/output": ["refine/engine"],
    "refine/models": ["refine/engine"],
    "refine/job": ["refine/output", "refine/models", "common/formats"],
    "refine/app": ["refine/job"],
    "plotter/shell": ["common", "common/formats", "platform"],
    "plotter/files": ["plotter/shell"],
    "plotter/plot": ["plotter/files"],
    "plotter/analysis": ["plotter/plot"],
    "plotter/app": ["plotter/analysis"],
    "rurivaded": ["common", "platform"],
    "periodic": ["common", "platform"],
    "installer": ["common", "platform"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def below(folder):
    """The folder and every folder it builds on, directly or not."""
    seen = set()
    stack = [folder]
    while stack:
        f = stack.pop()
        if f not in seen:
            seen.add(f)
            stack.extend(LAYERS[f])
    return seen


def folder_of(path):
    """The layer folder of a path and whether the path lies in a tests/ folder of it."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        head = "/".join(parts[:n])
        if head in LAYERS:
            return head, "tests" in parts[n:-1]
    return None, False


def check(root):
    problems = []
    for layer in sorted(LAYERS):
        top = os.path.join(root, layer)
        if not os.path.isdir(top):
            continue
        allowed = below(layer)
        for dirpath, dirnames, filenames in os.walk(top):
            # A folder that is a layer of its own is checked as that layer.
            dirnames[:] = sorted(d for d in dirnames
                                 if os.path.relpath(os.path.join(dirpath, d), root) not in LAYERS)
            for name in sorted(filenames):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                _, in_tests = folder_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target, target_in_tests = folder_of(m.group(1))
                        if target is None:
                            continue  # not a header of the project's layers
                        if target in allowed and (in_tests or not target_in_tests):
                            continue
                        problems.append(f"{path}:{number}: {layer} includes {m.group(1)}"
                                        f" ({target} is not below {layer})")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) run against the layers")
        return 1
    print("every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
