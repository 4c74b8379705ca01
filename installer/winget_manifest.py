#!/usr/bin/env python3
"""Writes a winget manifest for the setup: the three files of the multi-file form
(version, installer, default locale) in FOLDER, for a submission to a winget
repository.

    winget_manifest.py --setup FILE --folder FOLDER --product NAME --publisher NAME
        --version VERSION --product-url URL [--installer-url URL]
        [--license TEXT] [--short-description TEXT]

The installer manifest has one entry per scope (the setup's /CurrentUser and
/AllUsers), the setup's SHA-256, its exit codes, and the entry the setup writes
into the list of installed programs (the uninstall key's name, the product, the
publisher and the version). Without --installer-url the URL is a placeholder,
and a warning says so: the shipper knows where the setup will be downloaded from.
"""

import argparse
import hashlib
import re
import sys
from pathlib import Path

MANIFEST_VERSION = "1.6.0"
PLACEHOLDER_FOLDER = "https://example.com/replace-with-the-download-url/"

# The setup's own exit codes (installer/corvane.nsi): 6 the folder holds another program's
# files, 8 another program holds the name by which the setup tells that the application runs.
RETURN_CODES = [(1, "cancelledByUser"), (3, "custom"), (4, "packageInUse"), (5, "invalidParameter"),
                (6, "custom"), (8, "custom")]
# The machine's entry asks for administrator rights itself (the setup starts itself again
# with them). The user's entry states no requirement: the setup installs for the user also
# when it is started elevated, and an elevated winget refuses an entry that prohibits it.
SCOPES = [("user", "/CurrentUser", None), ("machine", "/AllUsers", "elevatesSelf")]


def identifier_part(name):
    """A part of a package identifier: no blanks, dots or other separators."""
    return re.sub(r'[.\s\\/:*?"<>|\x01-\x1f]', "", name)[:32] or "Unnamed"


def quoted(text):
    """A YAML string in single quotes, which hold anything but a single quote, doubled."""
    return "'" + text.replace("'", "''") + "'"


def header(kind, identifier, version):
    return (f"# Written by installer/winget_manifest.py.\n"
            f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{MANIFEST_VERSION}.schema.json\n"
            f"PackageIdentifier: {quoted(identifier)}\nPackageVersion: {quoted(version)}\n")


def installer_manifest(arguments, identifier, digest):
    lines = [header("installer", identifier, arguments.version),
             "InstallerType: nullsoft\n",
             "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n",
             "UpgradeBehavior: install\n",
             "ExpectedReturnCodes:\n"]
    for code, response in RETURN_CODES:
        lines.append(f"- InstallerReturnCode: {code}\n  ReturnResponse: {response}\n")
    lines.append(f"ProductCode: {quoted(arguments.product)}\n")
    lines.append("Installers:\n")
    for scope, option, elevation in SCOPES:
        lines.append(f"- Architecture: x64\n"
                     f"  Scope: {scope}\n"
                     f"  InstallerUrl: {quoted(arguments.installer_url)}\n"
                     f"  InstallerSha256: {digest}\n")
        if elevation:
            lines.append(f"  ElevationRequirement: {elevation}\n")
        lines.append(f"  InstallerSwitches:\n"
                     f"    Silent: /S {option}\n"
                     f"    SilentWithProgress: /S {option}\n"
                     f"    Interactive: {option}\n"
                     f"    InstallLocation: /D=<INSTALLPATH>\n"
                     f"  AppsAndFeaturesEntries:\n"
                     f"  - DisplayName: {quoted(arguments.product)}\n"
                     f"    Publisher: {quoted(arguments.publisher)}\n"
                     f"    DisplayVersion: {quoted(arguments.version)}\n"
                     f"    ProductCode: {quoted(arguments.product)}\n")
    lines.append(f"ManifestType: installer\nManifestVersion: {MANIFEST_VERSION}\n")
    return "".join(lines)


def locale_manifest(arguments, identifier):
    return (header("defaultLocale", identifier, arguments.version) +
            f"PackageLocale: en-US\n"
            f"Publisher: {quoted(arguments.publisher)}\n"
            f"PackageName: {quoted(arguments.product)}\n"
            f"PackageUrl: {quoted(arguments.product_url)}\n"
            f"License: {quoted(arguments.license)}\n"
            f"ShortDescription: {quoted(arguments.short_description or arguments.product + ', a Java desktop application for Windows')}\n"
            f"ManifestType: defaultLocale\nManifestVersion: {MANIFEST_VERSION}\n")


def version_manifest(arguments, identifier):
    return (header("version", identifier, arguments.version) +
            f"DefaultLocale: en-US\nManifestType: version\nManifestVersion: {MANIFEST_VERSION}\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    for option in ("--setup", "--folder", "--product", "--publisher", "--version", "--product-url"):
        parser.add_argument(option, required=True)
    parser.add_argument("--installer-url", default="")
    parser.add_argument("--license", default="Proprietary")
    parser.add_argument("--short-description", default="",
                        help="default: '<product>, a Java desktop application for Windows'")
    arguments = parser.parse_args(argv)
    if not arguments.installer_url:
        # The placeholder ends in the setup's own file name, as the real address will.
        arguments.installer_url = PLACEHOLDER_FOLDER + Path(arguments.setup).name
        print(f"winget_manifest.py: warning: no --installer-url; the manifest names {arguments.installer_url}, "
              "replace it with the setup's download address before submitting", file=sys.stderr)
    identifier = f"{identifier_part(arguments.publisher)}.{identifier_part(arguments.product)}"
    digest = hashlib.sha256(Path(arguments.setup).read_bytes()).hexdigest().upper()
    folder = Path(arguments.folder)
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.yaml"):
        old.unlink()
    files = {f"{identifier}.yaml": version_manifest(arguments, identifier),
             f"{identifier}.installer.yaml": installer_manifest(arguments, identifier, digest),
             f"{identifier}.locale.en-US.yaml": locale_manifest(arguments, identifier)}
    for name, text in files.items():
        (folder / name).write_text(text, encoding="utf-8", newline="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
