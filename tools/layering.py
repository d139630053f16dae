#!/usr/bin/env python3
"""The layering check: every #include of the core, the engine, the server and the cluster layer against the tier order
written in docs/architecture.md, and the core's compile lines against the engine's platform paths.

  layering.py includes ROOT                  the tree's includes; exit 1 and one line per fault
  layering.py compile-lines DB ROOT DIR...   every core file's compile line in compile_commands.json DB
                                             names no include folder but the DIRs
  layering.py self-test FIXTURE              the check finds exactly the lines of FIXTURE marked
                                             "layering-fault", and nothing else

A fault reads "file:line: what is wrong".
"""
import json
import os
import re
import shlex
import sys

# --- the tiers, bottom to top. A file may include from its own folder and from the folders ranked below
# it. The model (host seam, frame, economy, net, game) is ordered inside itself the same way.
RANK = {
    "engine": 0,
    "rules": 1,
    "host": 2,
    "frame": 3,
    "economy": 4,
    "net": 5,
    "game": 6,
    "ui": 7,
    "screens": 8,
    "app": 9,
}
CORE = [d for d in RANK if d != "engine"]

# --- the upward edges inside the model that the design allows: (including file, included folder).
# The host's callbacks are the seam's way in: they dispatch into the frame and the economy.
ALLOWED_UP = {
    ("host/HostCallbacks.cpp", "frame"),
    ("host/HostCallbacks.cpp", "economy"),
    # The lobby's messages build the game that "joined_room:" describes and hand it to the game screen.
    ("net/LobbyMessages.cpp", "game"),
}

# --- the folders outside the core that the check reads, and the folders each may include from.
OUTSIDE = {
    # The server shares the rules with the core, links the cluster layer and plans its bots with bots/.
    "server": ("server", "rules", "cluster", "bots"),
    # The Redis layer the server nodes share: the rules at most, never the server or the core.
    "cluster": ("cluster", "rules"),
    # The bots' brain and tiers: the rules at most, never the server that links them or the core.
    "bots": ("bots", "rules"),
}

# --- headers generated into the build tree, included by their bare name.
GENERATED = {"GlyphVersion.h"}

# --- platform headers no core folder includes: windowing, GL/EGL, JNI, sockets, Boost, web client,
# and the engine's own platform libraries. The engine's GL headers count: they pull in GLES.
PLATFORM = re.compile(
    r"^(SDL|GL/|GLES\d*/|EGL/|KHR/|jni\.h|jni_md\.h|sys/socket\.h|sys/un\.h|sys/epoll\.h|netinet/|arpa/|"
    r"netdb\.h|poll\.h|boost/|curl/|AL/|ft2build\.h|freetype/|vorbis/|ogg/|png\.h|jpeglib\.h)")
PLATFORM_VIA_ENGINE = re.compile(r"^engine/gl/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".cpp", ".h", ".hpp", ".cc", ".inl")


def faults_of(root, rel, lines):
    """The faults of one file of the tree; rel is its path from the root with '/'."""
    own = rel.split("/", 1)[0]
    out = []
    for number, text in enumerate(lines, 1):
        m = INCLUDE.match(text)
        if not m:
            continue
        quoted, name = m.group(1) == '"', m.group(2)
        where = f"{rel}:{number}"
        top = name.split("/", 1)[0] if "/" in name else None
        if own in OUTSIDE:
            if quoted and top not in OUTSIDE[own] and name not in GENERATED:
                allowed = ", ".join(f"{d}/" for d in OUTSIDE[own][1:])
                out.append(f"{where}: {own}/ includes {name}; besides itself it may use {allowed} only")
            continue
        if own == "engine":
            if quoted and top != "engine":
                out.append(f"{where}: engine/ includes {name} from outside itself")
            continue
        # A core folder.
        if not quoted:
            if PLATFORM.match(name):
                out.append(f"{where}: core folder {own}/ includes the platform header <{name}>")
            continue
        if top is None:
            if name not in GENERATED:
                out.append(f"{where}: {name} names no folder; core includes start at the repository root")
            continue
        if PLATFORM_VIA_ENGINE.match(name):
            out.append(f"{where}: core folder {own}/ includes {name}, which brings the GL headers")
            continue
        if top not in RANK:
            out.append(f"{where}: core folder {own}/ includes {name} from {top}/, outside the core")
            continue
        if own == "rules" and top != "rules":
            out.append(f"{where}: rules/ includes {name}; the shared rules use the standard library only")
            continue
        if RANK[top] > RANK[own] and (rel, top) not in ALLOWED_UP:
            out.append(f"{where}: {own}/ includes {name} from {top}/, a tier above it")
    return out


def tree_files(root):
    for folder in list(RANK) + list(OUTSIDE):
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for n in sorted(names):
                if n.endswith(SOURCES):
                    path = os.path.join(dirpath, n)
                    yield path, os.path.relpath(path, root).replace(os.sep, "/")


def check_includes(root):
    out = []
    for path, rel in tree_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            out += faults_of(root, rel, f.read().splitlines())
    return out


def include_dirs(command):
    """The include folders of one compile line."""
    args = shlex.split(command)
    dirs = []
    for i, a in enumerate(args):
        for flag in ("-isystem", "-iquote", "-idirafter", "-I"):
            if a == flag and i + 1 < len(args):
                dirs.append(args[i + 1])
            elif a.startswith(flag) and len(a) > len(flag):
                dirs.append(a[len(flag):])
    return dirs


def check_compile_lines(db, root, allowed):
    root = os.path.realpath(root)
    allowed = {os.path.realpath(d) for d in allowed}
    core_dirs = [os.path.join(root, d) + os.sep for d in CORE]
    out = []
    seen = 0
    with open(db, encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        path = os.path.realpath(os.path.join(e.get("directory", ""), e["file"]))
        if not any(path.startswith(d) for d in core_dirs):
            continue
        seen += 1
        command = e.get("command") or " ".join(shlex.quote(a) for a in e.get("arguments", []))
        for d in include_dirs(command):
            if os.path.realpath(os.path.join(e.get("directory", ""), d)) not in allowed:
                out.append(f"{os.path.relpath(path, root)}: compiled with the include folder {d}")
    if seen == 0:
        out.append(f"{db}: holds no compile line of a core file")
    return out


def self_test(fixture):
    """The check against a fixture tree whose faulty lines carry the marker "layering-fault"."""
    marked = set()
    for path, rel in tree_files(fixture):
        with open(path, encoding="utf-8") as f:
            for number, text in enumerate(f.read().splitlines(), 1):
                if "layering-fault" in text:
                    marked.add(f"{rel}:{number}")
    found = {line.split(": ", 1)[0] for line in check_includes(fixture)}
    out = [f"{m}: a fault the check missed" for m in sorted(marked - found)]
    out += [f"{m}: reported, but not a fault" for m in sorted(found - marked)]
    if not marked:
        out.append(f"{fixture}: no line is marked layering-fault")
    return out


def main(argv):
    if len(argv) >= 3 and argv[1] == "includes":
        faults = check_includes(argv[2])
    elif len(argv) >= 5 and argv[1] == "compile-lines":
        faults = check_compile_lines(argv[2], argv[3], argv[4:])
    elif len(argv) == 3 and argv[1] == "self-test":
        faults = self_test(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    for line in faults:
        print(line)
    if faults:
        print(f"layering: {len(faults)} fault(s)")
        return 1
    print("layering: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
