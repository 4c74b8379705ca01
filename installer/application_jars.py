#!/usr/bin/env python3
"""Works out which jars the setup installs into <folder>\\lib, in class path order, and
writes them as an NSIS include for installer/corvane.nsi.

    application_jars.py --output application.nsh [--list jars.txt] --main-class CLASS
                        --library corvane-incoming.jar (--folder FOLDER | --jar JAR...)

With --folder, the jars of FOLDER: in the order its classpath.txt lists them (one file
name a line; blank lines and lines starting with # are skipped), or, without a
classpath.txt, in the order of their names. With --jar, the jars given, in that order.
The library jar comes last unless one of the application's jars already holds the
library. One of the jars must hold the main class that the launcher starts (--main-class,
the product's CORVANE_MAIN_CLASS, as com.example.notes.Notes).

With --list, the jars installed are also written there, one path a line, for the
release's bill of materials.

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
# A jar's name goes into the boot file's class path (8-bit text, entries separated by
# ";") and into the setup's script: plain ASCII without separators or quotes.
JAR_NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9 ._+-]*\.jar$")
# Characters that the setup's script would read as its own syntax in a path.
UNSAFE_IN_PATH = set('"$`\n\r')


class Refused(Exception):
    pass


def listed_jars(folder):
    """The jar names of classpath.txt, in its order."""
    names = []
    with open(os.path.join(folder, CLASSPATH_FILE), encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            name = line.strip()
            if not name or name.startswith("#"):
                continue
            if name in names:
                raise Refused(f"{CLASSPATH_FILE}, line {number}: {name} is listed twice")
            if not os.path.isfile(os.path.join(folder, name)):
                raise Refused(f"{CLASSPATH_FILE}, line {number}: there is no {name} in the folder")
            names.append(name)
    present = sorted(n for n in os.listdir(folder) if n.lower().endswith(".jar"))
    unlisted = [n for n in present if n not in names]
    if unlisted:
        raise Refused(f"{', '.join(unlisted)} in the folder but not in {CLASSPATH_FILE}: "
                      "list every jar, or take it out of the folder")
    return names


def folder_jars(folder):
    if not os.path.isdir(folder):
        raise Refused("no such folder")
    if os.path.isfile(os.path.join(folder, CLASSPATH_FILE)):
        names = listed_jars(folder)
    else:
        names = sorted(n for n in os.listdir(folder)
                       if n.lower().endswith(".jar") and os.path.isfile(os.path.join(folder, n)))
    if not names:
        raise Refused("the folder holds no jar")
    return [os.path.join(folder, n) for n in names]


def entries(jar):
    try:
        with zipfile.ZipFile(jar) as archive:
            return set(archive.namelist())
    except (OSError, zipfile.BadZipFile) as error:
        raise Refused(f"{os.path.basename(jar)} cannot be read as a jar: {error}")


def check_names(jars):
    seen = {}
    for jar in jars:
        name = os.path.basename(jar)
        if not JAR_NAME.match(name):
            raise Refused(f"{name}: a jar's name may hold only ASCII letters, digits, blanks "
                          "and . _ + - (it goes into the boot file's class path)")
        if UNSAFE_IN_PATH & set(os.path.abspath(jar)):
            raise Refused(f"{os.path.abspath(jar)}: the path holds a quote, $ or a line break")
        other = seen.setdefault(name.lower(), name)
        if other != name:
            raise Refused(f"{other} and {name} would be the same file on Windows")


def installed_jars(jars, library, main_class):
    """The jars to install, as (source, name in lib), in class path order."""
    check_names(jars)
    contents = [entries(jar) for jar in jars]
    main_class_entry = main_class.replace(".", "/") + ".class"
    if not any(main_class_entry in c for c in contents):
        raise Refused(f"no jar holds the main class {main_class} ({main_class_entry}), "
                      "which the launcher starts")
    installed = [(jar, os.path.basename(jar)) for jar in jars]
    if not any(LIBRARY_ENTRY in c for c in contents):
        # Windows would take a jar of that name in any case for the library's own.
        impostor = next((name for _, name in installed if name.lower() == LIBRARY_NAME), None)
        if impostor:
            raise Refused(f"its {impostor} does not hold the library "
                          f"({LIBRARY_ENTRY}): rename it")
        installed.append((library, LIBRARY_NAME))
    return installed


def nsis_include(installed, source):
    classpath = ";".join(name for _, name in installed)
    lines = [
        f"; Written by installer/application_jars.py for {source}.",
        "; The application's jars, installed into the version's lib folder, in class path"
        " order.",
        f'!define APPLICATION_CLASSPATH "{classpath}"',
        "!macro INSTALL_APPLICATION_JARS",
    ]
    for jar, name in installed:
        lines.append(f'    File "/oname={name}" "{os.path.abspath(jar)}"')
        lines.append(f'    !insertmacro INSTALLED_FILE "${{VERSION_FOLDER}}\\lib\\{name}"')
    lines += ["!macroend", ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("--list")
    parser.add_argument("--library", required=True)
    parser.add_argument("--main-class", required=True)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--folder")
    source.add_argument("--jar", nargs="+")
    arguments = parser.parse_args(argv)
    where = arguments.folder or ", ".join(arguments.jar)
    try:
        jars = folder_jars(arguments.folder) if arguments.folder else arguments.jar
        installed = installed_jars(jars, arguments.library, arguments.main_class)
    except Refused as refusal:
        print(f"The application in {where} cannot be packed: {refusal}", file=sys.stderr)
        return 1
    with open(arguments.output, "w", encoding="utf-8", newline="\n") as output:
        output.write(nsis_include(installed, where))
    if arguments.list:
        with open(arguments.list, "w", encoding="utf-8", newline="\n") as listing:
            listing.writelines(os.path.abspath(jar) + "\n" for jar, _ in installed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
