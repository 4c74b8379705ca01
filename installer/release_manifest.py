#!/usr/bin/env python3
"""Writes what a build packed, beside the setup: build-files.sha256 and a software
bill of materials in CycloneDX 1.5 JSON (corvane.cdx.json).

    release_manifest.py --folder FOLDER --epoch SECONDS --version VERSION
        --setup FILE --launcher FILE [--packed-launcher FILE] --jar FILE...
        [--app-files FILE] --uninstaller FILE [--runtime FOLDER] [--commit ID] [--feed FILE]
        --compiler PATH --makensis PATH --tool PATH...
        [--product NAME --publisher NAME] [--source FOLDER]
        [--input OPTION=PATH...] [--option OPTION=VALUE...]

build-files.sha256 lists every file given, by its path relative to FOLDER, so
that `sha256sum -c build-files.sha256` checks them there: the build's own list,
which is not published (installer/publish.py writes the release's SHA256SUMS).
The bill names the setup, what it packs (the launcher, signed when
--packed-launcher is given, with the libraries linked into it; the jars; the other
files of the application's folder, as --app-files lists them (installer/
application_files.py: the path in the folder, a tab, the file packed); the
uninstaller; the Java runtime with its vendor and version from its release file
and a hash of its files), the signed update feed published beside it, and the tools that built them, each with the
version of the Debian package that holds it. Its time is --epoch: the same
build writes the same bytes.

What a rebuild needs is recorded on the top component, which names the product: the
commit, whether the source tree (--source, a git clone) had uncommitted changes, and
each of the shipper's inputs and options as package.sh takes them: an input file or
folder (--app, --icon, ...) by its SHA-256 (a folder's as for the runtime), an option by
its value. No path goes in: the same inputs elsewhere give the same bill.
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
from datetime import datetime, timezone
from pathlib import Path
from urllib.parse import quote

BUILD_FILES = "build-files.sha256"

# What the C++ compiler links into the launcher (it is linked statically).
STATIC_LIBRARIES = ["libstdc++.a", "libgcc.a", "libwinpthread.a", "libmingwex.a", "crt2.o"]

def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def debian_packages(paths):
    """{path: (name, version, architecture)} of the Debian packages that installed
    the given files, None for a file that none did. One look-up for all: each
    reads the whole package database."""
    real = {path: str(Path(shutil.which(path) or path).resolve()) for path in paths}
    found = subprocess.run(["dpkg-query", "--search", *sorted(set(real.values()))],
                           capture_output=True, text=True).stdout
    owners = {}
    for line in found.splitlines():
        names, separator, file = line.partition(": ")
        if separator and not names.startswith("diversion"):
            owners[file] = names.split(",")[0].split(":")[0].strip()
    details = {}
    if owners:
        shown = subprocess.run(["dpkg-query", "--show", "--showformat",
                                "${Package} ${Version} ${Architecture}\n", *sorted(set(owners.values()))],
                               capture_output=True, text=True, check=True).stdout
        for line in shown.splitlines():
            name, version, architecture = line.split()
            details.setdefault(name, (name, version, architecture))
    return {path: details.get(owners.get(file)) for path, file in real.items()}


def package_component(component_type, path, package, description):
    """A component for a file of the build machine, named by its Debian package."""
    if package is None:
        return {"type": component_type, "name": Path(path).name, "description": description,
                "properties": [{"name": "corvane:origin", "value": "not from a Debian package"}]}
    name, version, architecture = package
    return {"type": component_type, "name": name, "version": version, "description": description,
            "purl": f"pkg:deb/debian/{name}@{quote(version, safe='.~_-')}?arch={architecture}"}


def linked_libraries(compiler):
    """{library: path} of what the compiler links into the launcher."""
    return {library: subprocess.run([compiler, f"-print-file-name={library}"], capture_output=True,
                                    text=True, check=True).stdout.strip()
            for library in STATIC_LIBRARIES}


def nsis_stubs(makensis):
    """The folder of NSIS's own code that goes into a setup: its stubs."""
    settings = subprocess.run([makensis, "-HDRINFO"], capture_output=True, text=True).stdout
    folder = next((setting.split("=", 1)[1] for setting in settings.replace(",", " ").split()
                   if setting.startswith("NSISDIR=")), "/nonexistent")
    return str(Path(folder) / "Stubs")


def release_fields(runtime):
    """The KEY="value" lines of a Java runtime's release file."""
    fields = {}
    release = Path(runtime) / "release"
    if release.is_file():
        for line in release.read_text(encoding="utf-8", errors="replace").splitlines():
            key, equals, value = line.partition("=")
            if equals:
                fields[key.strip()] = value.strip().strip('"')
    return fields


def folder_sha256(folder):
    """One hash for a folder's files: SHA-256 of the lines "<sha256>  <path>" of
    every file below it, sorted by path, as `sha256sum` prints them."""
    root = Path(folder)
    lines = [f"{sha256(path)}  {path.relative_to(root).as_posix()}\n"
             for path in sorted(root.rglob("*"), key=lambda p: p.relative_to(root).as_posix())
             if path.is_file()]
    return hashlib.sha256("".join(lines).encode("utf-8")).hexdigest()


def uncommitted_changes(source):
    """The paths that git reports as changed or new in the source tree, sorted; None when
    it is no git clone."""
    status = subprocess.run(["git", "-C", str(source), "status", "--porcelain", "-z", "--untracked-files=normal"],
                            capture_output=True)
    if status.returncode != 0:
        return None
    entries = [entry for entry in status.stdout.decode("utf-8", "replace").split("\0") if entry]
    return sorted(entry[3:] for entry in entries if len(entry) > 3)


def input_sha256(path):
    given = Path(path)
    return folder_sha256(given) if given.is_dir() else sha256(given)


def rebuild_properties(arguments):
    """What the top component records for a rebuild, in a fixed order."""
    properties = []
    if arguments.commit:
        properties.append({"name": "corvane:commit", "value": arguments.commit})
    if arguments.source:
        changed = uncommitted_changes(arguments.source)
        if changed is None:
            state = "not a git clone"
        elif changed:
            state = "uncommitted changes: " + ", ".join(changed)
            print("release_manifest.py: warning: the source tree has uncommitted changes "
                  f"({', '.join(changed)}): the commit named in the bill does not rebuild this release",
                  file=sys.stderr)
        else:
            state = "committed"
        properties.append({"name": "corvane:source-tree", "value": state})
    properties.append({"name": "corvane:setup-file", "value": Path(arguments.setup).name})
    for given in arguments.input:
        option, _, path = given.partition("=")
        properties.append({"name": f"corvane:input {option}", "value": "sha256:" + input_sha256(path)})
    for given in arguments.option:
        option, _, value = given.partition("=")
        properties.append({"name": f"corvane:option {option}", "value": value})
    return properties


def file_component(component_type, reference, path, description):
    return {"type": component_type, "bom-ref": reference, "name": Path(path).name,
            "description": description, "hashes": [{"alg": "SHA-256", "content": sha256(path)}]}


def bill(arguments):
    libraries = linked_libraries(arguments.compiler)
    stubs = nsis_stubs(arguments.makensis)
    tools = [(arguments.compiler, "C++ compiler"), (arguments.makensis, "builds the setup")]
    tools += [(tool, f"builds with {Path(tool).name}") for tool in arguments.tool]
    packages = debian_packages([stubs, *libraries.values(), *(tool for tool, _ in tools)])

    launcher = arguments.packed_launcher or arguments.launcher
    launcher_component = file_component("application", "launcher", launcher, "the launcher")
    if arguments.packed_launcher:
        launcher_component["description"] = "the launcher, signed"
        launcher_component["properties"] = [{"name": "corvane:unsigned-sha256",
                                             "value": sha256(arguments.launcher)}]
    # One component per package that the linked libraries come from.
    by_package = {}
    for library, path in libraries.items():
        package = packages[path]
        by_package.setdefault(package or library, (path, package, []))[2].append(library)
    launcher_component["components"] = [
        package_component("library", path, package, "linked in: " + ", ".join(names))
        for path, package, names in by_package.values()]

    components = [launcher_component]
    for jar in arguments.jar:
        components.append(file_component("library", f"jar:{Path(jar).name}", jar,
                                         "a jar on the application's class path"))
    jars = {str(Path(jar).resolve()) for jar in arguments.jar}
    for relative, source in arguments.app_files:
        if str(Path(source).resolve()) in jars:
            continue
        component = file_component("file", f"app:{relative}", source,
                                   "a file of the application's folder")
        component["name"] = relative
        components.append(component)
    components.append(file_component("application", "uninstaller", arguments.uninstaller,
                                     "the uninstaller the setup writes"))
    if arguments.runtime:
        fields = release_fields(arguments.runtime)
        runtime = {"type": "platform", "bom-ref": "runtime",
                   "name": fields.get("IMPLEMENTOR", "Java runtime"),
                   "description": "the Java runtime, installed as <folder>\\app\\<version>\\jre",
                   "hashes": [{"alg": "SHA-256", "content": folder_sha256(arguments.runtime)}]}
        properties = [{"name": "corvane:hash", "value": "SHA-256 of the sha256sum lines of its files, sorted by path"}]
        if "IMPLEMENTOR" in fields:
            runtime["publisher"] = fields["IMPLEMENTOR"]
        if "JAVA_VERSION" in fields:
            runtime["version"] = fields["JAVA_VERSION"]
        else:
            properties.append({"name": "corvane:origin", "value": "no release file"})
        if "IMPLEMENTOR_VERSION" in fields:
            properties.append({"name": "corvane:implementor-version", "value": fields["IMPLEMENTOR_VERSION"]})
        runtime["properties"] = properties
        components.append(runtime)

    setup = file_component("application", "setup", arguments.setup, f"the {arguments.product or 'Corvane'} setup")
    if arguments.product:
        setup["name"] = arguments.product
    if arguments.publisher:
        setup["publisher"] = arguments.publisher
    setup["version"] = arguments.version
    setup["components"] = [package_component("library", stubs, packages[stubs],
                                              "NSIS's code in the setup and the uninstaller")]
    if arguments.product or arguments.source or arguments.input or arguments.option:
        setup["properties"] = rebuild_properties(arguments)
    elif arguments.commit:
        setup["properties"] = [{"name": "corvane:commit", "value": arguments.commit}]

    time = datetime.fromtimestamp(arguments.epoch, timezone.utc)
    published = []
    if arguments.feed:
        # Published beside the setup, which it describes; the setup does not contain it.
        published.append(file_component("file", "update-feed", arguments.feed,
                                        "the signed update feed that installed applications check"))
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "version": 1,
        "metadata": {"timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ"),
                     "tools": {"components": [package_component("application", tool, packages[tool], what)
                                              for tool, what in tools]},
                     "component": setup},
        "components": components + published,
        "dependencies": [{"ref": "setup", "dependsOn": [c["bom-ref"] for c in components]}],
    }


def checksums(folder, paths):
    lines = []
    for path in paths:
        # Relative to the folder, so that "sha256sum -c" checks them from there; a
        # shipper's jars may lie outside it.
        relative = Path(os.path.relpath(Path(path).resolve(), Path(folder).resolve())).as_posix()
        lines.append(f"{sha256(path)}  {relative}\n")
    return "".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--version", required=True)
    parser.add_argument("--setup", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--packed-launcher")
    parser.add_argument("--jar", action="append", default=[])
    parser.add_argument("--jar-list", help="a file naming more jars, one path a line")
    parser.add_argument("--app-files", dest="app_files_list", help="the application's files: path in its folder, "
                        "a tab, the file packed; one a line")
    parser.add_argument("--uninstaller", required=True)
    parser.add_argument("--runtime")
    parser.add_argument("--commit")
    parser.add_argument("--feed")
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--makensis", required=True)
    parser.add_argument("--tool", action="append", default=[])
    parser.add_argument("--product")
    parser.add_argument("--publisher")
    parser.add_argument("--source")
    parser.add_argument("--input", action="append", default=[])
    parser.add_argument("--option", action="append", default=[])
    arguments = parser.parse_args(argv)
    if arguments.jar_list:
        arguments.jar += Path(arguments.jar_list).read_text(encoding="utf-8").splitlines()
    if not arguments.jar:
        parser.error("no jar given")
    arguments.app_files = []
    if arguments.app_files_list:
        for line in Path(arguments.app_files_list).read_text(encoding="utf-8").splitlines():
            relative, source = line.split("\t", 1)
            arguments.app_files.append((relative, source))

    files = [arguments.setup, arguments.launcher]
    if arguments.packed_launcher:
        files.append(arguments.packed_launcher)
    files += arguments.jar + [arguments.uninstaller]
    folder = Path(arguments.folder)
    (folder / BUILD_FILES).write_text(checksums(folder, files), encoding="utf-8")
    (folder / "corvane.cdx.json").write_text(json.dumps(bill(arguments), indent=2) + "\n",
                                             encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
