#!/usr/bin/env python3
"""Works out what the setup installs as the application's folder and writes it as an NSIS
include for installer/corvane.nsi.

    application_files.py --output application.nsh [--list jars.txt] [--files files.txt]
                         --main-class CLASS --library corvane-incoming.jar
                         (--folder FOLDER | --jar JAR...)

With --folder, every file and folder of FOLDER is installed as it is, in the same places,
except what its ignore list .corvaneignore leaves out (below), the ignore list itself and
classpath.txt. The class path: the files that FOLDER's classpath.txt lists, in its order
(one path relative to FOLDER a line, / or \\ between folders; blank lines and lines
starting with # are skipped), or, without a classpath.txt, the jars at the top of FOLDER
in the order of their names. With --jar, the jars given, in that order. The library jar
comes last unless one of the class path's jars already holds it. One of them must hold the
main class that the launcher starts (--main-class, the product's CORVANE_MAIN_CLASS).

.corvaneignore: one pattern a line; blank lines and lines starting with # are skipped.
A pattern is matched against the path relative to FOLDER, with / between folders:
  *  any characters but /      ?  one character but /      [abc]  one of these
  ** (a whole part of the path) any number of folders
A pattern without / matches a file or folder of that name anywhere; one with a / (other
than at its end) only from the top (a leading / is allowed). A pattern ending in / matches
folders only. A folder that is left out takes everything in it along.

The include defines APPLICATION_CLASSPATH (the entries relative to the application's
folder, separated by ;), APPLICATION_SIZE_KB (what the files take, in KiB) and
  INSTALL_APPLICATION_FILES target    installs the folder into target, which lies under
                                      $INSTDIR; announces each file, by its path relative
                                      to $INSTDIR, to INSTALLED_FILE (empty unless the
                                      script defines it)
  REMOVE_APPLICATION_FILES target     deletes those files and then the folders they left
                                      empty
With --list, the class path's jars are also written there, one path a line; with --files
every file installed, as its path relative to the application's folder (with /), a tab
and the file it is packed from: both for the release's bill of materials.

Fails with a message that names the problem and the folder.
"""

import argparse
import os
import re
import sys
import zipfile

LIBRARY_ENTRY = "com/qel/corvane/incoming/IncomingDocuments.class"
LIBRARY_NAME = "corvane-incoming.jar"
CLASSPATH_FILE = "classpath.txt"
IGNORE_FILE = ".corvaneignore"
# A class path entry goes into the boot file's class path (8-bit text, entries separated by
# ";"): each part of it plain ASCII without separators or quotes.
CLASSPATH_PART = re.compile(r"^[A-Za-z0-9][A-Za-z0-9 ._+-]*$")
# What Windows refuses in a file's name, and the names it keeps for its devices.
WINDOWS_FORBIDDEN = set('<>:"/\\|?*') | {chr(c) for c in range(32)}
WINDOWS_DEVICES = {"CON", "PRN", "AUX", "NUL"} | {f"COM{n}" for n in range(1, 10)} | \
    {f"LPT{n}" for n in range(1, 10)}


class Refused(Exception):
    pass


def part_expression(part):
    """One part of a pattern (between /) as a regular expression."""
    expression, at = "", 0
    while at < len(part):
        c = part[at]
        closing = part.find("]", at + 2) if c == "[" else -1
        if c == "*":
            expression += "[^/]*"
        elif c == "?":
            expression += "[^/]"
        elif closing > 0:
            inside = part[at + 1:closing]
            if inside.startswith("!"):
                inside = "^" + inside[1:]
            expression += "[" + inside.replace("\\", "\\\\") + "]"
            at = closing
        else:
            expression += re.escape(c)
        at += 1
    return expression


def ignore_rule(pattern):
    """A pattern of .corvaneignore as (regular expression, folders only)."""
    folders_only = pattern.endswith("/")
    pattern = pattern.rstrip("/")
    anchored = "/" in pattern
    expression = ""
    for part in pattern.lstrip("/").split("/"):
        expression += "(?:[^/]+/)*" if part == "**" else part_expression(part) + "/"
    expression = expression[:-1] if expression.endswith("/") else expression + "[^/]+"
    prefix = "" if anchored else "(?:[^/]+/)*"
    return re.compile(f"^{prefix}{expression}$"), folders_only


def read_ignore_rules(folder):
    path = os.path.join(folder, IGNORE_FILE)
    if not os.path.isfile(path):
        return []
    rules = []
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            pattern = line.strip()
            if pattern and not pattern.startswith("#"):
                rules.append(ignore_rule(pattern.replace("\\", "/")))
    return rules


def ignored(relative, is_folder, rules):
    return any(rule.match(relative) and (is_folder or not folders_only)
               for rule, folders_only in rules)


def check_windows_name(relative):
    for part in relative.split("/"):
        bad = sorted(set(part) & WINDOWS_FORBIDDEN)
        if bad:
            shown = ", ".join(repr(c) for c in bad)
            raise Refused(f"{relative}: Windows allows no {shown} in a file's name")
        if part.endswith((".", " ")):
            raise Refused(f"{relative}: Windows drops a name's trailing dot or blank")
        if part.split(".")[0].upper() in WINDOWS_DEVICES:
            raise Refused(f"{relative}: {part.split('.')[0]} is a device's name on Windows")


def folder_files(folder):
    """Every (relative path with /, source) of the folder that is installed, in a fixed
    order, and the folders (relative) that are installed, empty ones included."""
    rules = read_ignore_rules(folder)
    files, folders = [], []
    seen = {os.path.realpath(folder)}

    def walk(relative_folder):
        source_folder = os.path.join(folder, *relative_folder.split("/")) if relative_folder \
            else folder
        for name in sorted(os.listdir(source_folder)):
            relative = f"{relative_folder}/{name}" if relative_folder else name
            source = os.path.join(source_folder, name)
            if not relative_folder and name in (IGNORE_FILE, CLASSPATH_FILE):
                continue
            is_folder = os.path.isdir(source)
            if ignored(relative, is_folder, rules):
                continue
            if not os.path.exists(source):
                raise Refused(f"{relative}: a link to nothing (leave it out in {IGNORE_FILE})")
            check_windows_name(relative)
            if is_folder:
                real = os.path.realpath(source)
                if real in seen:
                    raise Refused(f"{relative}: a link back into the folder")
                seen.add(real)
                folders.append(relative)
                walk(relative)
                seen.discard(real)
            else:
                files.append((relative, source))

    walk("")
    check_same_on_windows([r for r, _ in files] + folders)
    return files, folders


def check_same_on_windows(paths):
    seen = {}
    for path in paths:
        other = seen.setdefault(path.lower(), path)
        if other != path:
            raise Refused(f"{other} and {path} would be the same file on Windows")


def listed_classpath(folder, installed):
    """The entries of classpath.txt, in its order, as paths relative to the folder (/)."""
    entries = []
    with open(os.path.join(folder, CLASSPATH_FILE), encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            entry = line.strip().replace("\\", "/")
            if not entry or entry.startswith("#"):
                continue
            if entry in entries:
                raise Refused(f"{CLASSPATH_FILE}, line {number}: {entry} is listed twice")
            if entry not in installed:
                raise Refused(f"{CLASSPATH_FILE}, line {number}: there is no {entry} in the folder"
                              " (or it is left out)")
            entries.append(entry)
    top_jars = sorted(r for r in installed if "/" not in r and r.lower().endswith(".jar"))
    unlisted = [r for r in top_jars if r not in entries]
    if unlisted:
        raise Refused(f"{', '.join(unlisted)} in the folder but not in {CLASSPATH_FILE}: "
                      f"list every jar, or leave it out in {IGNORE_FILE}")
    return entries


def folder_classpath(folder, files):
    installed = {relative for relative, _ in files}
    if os.path.isfile(os.path.join(folder, CLASSPATH_FILE)):
        entries = listed_classpath(folder, installed)
    else:
        entries = sorted(r for r in installed if "/" not in r and r.lower().endswith(".jar"))
    if not entries:
        raise Refused("the folder holds no jar")
    return entries


def entries_of(jar, shown):
    try:
        with zipfile.ZipFile(jar) as archive:
            return set(archive.namelist())
    except (OSError, zipfile.BadZipFile) as error:
        raise Refused(f"{shown} cannot be read as a jar: {error}")


def check_classpath_names(entries):
    for entry in entries:
        if not all(CLASSPATH_PART.match(part) for part in entry.split("/")):
            raise Refused(f"{entry}: a class path entry's name may hold only ASCII letters, "
                          "digits, blanks and . _ + - (it goes into the boot file's class path)")


class Application:
    """What is installed: files as (relative path with /, source), the folders, the class
    path as relative paths."""

    def __init__(self, files, folders, classpath):
        self.files, self.folders, self.classpath = files, folders, classpath


def application(files, folders, classpath, library, main_class):
    check_classpath_names(classpath)
    sources = dict(files)
    contents = [entries_of(sources[entry], entry) for entry in classpath]
    main_class_entry = main_class.replace(".", "/") + ".class"
    if not any(main_class_entry in c for c in contents):
        raise Refused(f"no jar holds the main class {main_class} ({main_class_entry}), "
                      "which the launcher starts")
    if not any(LIBRARY_ENTRY in c for c in contents):
        # Windows would take a file of that name in any case for the library's own.
        impostor = next((r for r, _ in files if r.lower() == LIBRARY_NAME), None)
        if impostor:
            raise Refused(f"its {impostor} does not hold the library "
                          f"({LIBRARY_ENTRY}): rename it")
        files = files + [(LIBRARY_NAME, library)]
        classpath = classpath + [LIBRARY_NAME]
    return Application(files, folders, classpath)


def nsis_string(text):
    """text as the inside of an NSIS string in double quotes."""
    if "\n" in text or "\r" in text:
        raise Refused(f"{text!r}: a line break in a path")
    return text.replace("$", "$$").replace('"', '$\\"')


def nsis_source(path):
    """A file to pack, quoted for makensis, which takes it as it is (no $ escapes)."""
    if "\n" in path or "\r" in path:
        raise Refused(f"{path!r}: a line break in a path")
    for quote in "\"'`":
        if quote not in path:
            return f"{quote}{path}{quote}"
    raise Refused(f"{path}: the path holds every quote makensis knows (\" ' `)")


def windows(relative):
    return relative.replace("/", "\\")


def size_kib(app):
    return (sum(os.path.getsize(source) for _, source in app.files) + 1023) // 1024


def nsis_include(app, where):
    by_folder = {}
    for relative, source in app.files:
        folder, _, name = relative.rpartition("/")
        by_folder.setdefault(folder, []).append((name, source))
    for folder in app.folders:
        by_folder.setdefault(folder, [])
    lines = [
        f"; Written by installer/application_files.py for {where}.",
        "; The application's folder, installed as it is; the class path relative to it.",
        f'!define APPLICATION_CLASSPATH "{nsis_string(";".join(map(windows, app.classpath)))}"',
        f"!define APPLICATION_SIZE_KB {size_kib(app)}",
        "!ifmacrondef INSTALLED_FILE",
        "    !macro INSTALLED_FILE path",
        "    !macroend",
        "!endif",
        "!macro INSTALL_APPLICATION_FILES target",
        '    !searchreplace APPLICATION_UNDER_INSTDIR "${target}" "$INSTDIR\\" ""',
        '    !if "${APPLICATION_UNDER_INSTDIR}" == "${target}"',
        '        !error "INSTALL_APPLICATION_FILES: ${target} does not lie under $INSTDIR"',
        "    !endif",
    ]
    for folder in sorted(by_folder):
        inside = "\\" + nsis_string(windows(folder)) if folder else ""
        lines.append(f'    SetOutPath "${{target}}{inside}"')
        for name, source in by_folder[folder]:
            packed = nsis_source(os.path.abspath(source))
            lines.append(f'    File "/oname={nsis_string(name)}" {packed}')
            lines.append(f'    !insertmacro INSTALLED_FILE '
                         f'"${{APPLICATION_UNDER_INSTDIR}}{inside}\\{nsis_string(name)}"')
    lines += ["    !undef APPLICATION_UNDER_INSTDIR", "!macroend",
              "!macro REMOVE_APPLICATION_FILES target"]
    lines += [f'    Delete "${{target}}\\{nsis_string(windows(relative))}"'
              for relative, _ in app.files]
    # The deepest first; RMDir leaves a folder that still holds something (the user's).
    for folder in sorted(app.folders, key=lambda f: (-f.count("/"), f)):
        lines.append(f'    RMDir "${{target}}\\{nsis_string(windows(folder))}"')
    lines += ['    RMDir "${target}"', "!macroend", ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("--list")
    parser.add_argument("--files")
    parser.add_argument("--library", required=True)
    parser.add_argument("--main-class", required=True)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--folder")
    source.add_argument("--jar", nargs="+")
    arguments = parser.parse_args(argv)
    where = arguments.folder or ", ".join(arguments.jar)
    try:
        if arguments.folder:
            if not os.path.isdir(arguments.folder):
                raise Refused("no such folder")
            files, folders = folder_files(arguments.folder)
            classpath = folder_classpath(arguments.folder, files)
        else:
            files = [(os.path.basename(jar), jar) for jar in arguments.jar]
            check_same_on_windows([r for r, _ in files])
            folders, classpath = [], [r for r, _ in files]
        app = application(files, folders, classpath, arguments.library, arguments.main_class)
        include = nsis_include(app, where)
    except Refused as refusal:
        print(f"The application in {where} cannot be packed: {refusal}", file=sys.stderr)
        return 1
    with open(arguments.output, "w", encoding="utf-8", newline="\n") as output:
        output.write(include)
    sources = dict(app.files)
    if arguments.list:
        with open(arguments.list, "w", encoding="utf-8", newline="\n") as listing:
            listing.writelines(os.path.abspath(sources[entry]) + "\n" for entry in app.classpath)
    if arguments.files:
        with open(arguments.files, "w", encoding="utf-8", newline="\n") as listing:
            listing.writelines(f"{relative}\t{os.path.abspath(source)}\n"
                               for relative, source in app.files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
