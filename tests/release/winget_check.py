"""Checks a multi-file winget manifest against what winget requires: each file's
fields against winget-1.6-required.schema.json (chosen by its ManifestType), and
what a schema cannot say (the three files name one package and version, the
version file's locale is the locale file's, one installer per scope)."""

import json
from pathlib import Path

import jsonschema
import yaml

SCHEMA = json.loads((Path(__file__).parent / "winget-1.6-required.schema.json").read_text())
DEFINITION = {"version": "version", "installer": "installerManifest", "defaultLocale": "defaultLocale"}


def problems(manifests):
    """Every way a manifest ({file name: parsed YAML}) breaks winget's rules, as text."""
    found = []
    by_type = {}
    for name, manifest in sorted(manifests.items()):
        kind = manifest.get("ManifestType")
        if kind not in DEFINITION:
            found.append(f"{name}: ManifestType {kind!r} is not one of {sorted(DEFINITION)}")
            continue
        by_type[kind] = manifest
        schema = dict(SCHEMA, **{"$ref": f"#/definitions/{DEFINITION[kind]}"})
        found += [f"{name}: {'/'.join(str(p) for p in error.absolute_path) or 'the manifest'}: {error.message}"
                  for error in jsonschema.Draft7Validator(schema).iter_errors(manifest)]
    if found:
        return found
    missing = sorted(set(DEFINITION) - set(by_type))
    if missing:
        return [f"no {kind} manifest" for kind in missing]
    for field in ("PackageIdentifier", "PackageVersion"):
        if len({manifest[field] for manifest in by_type.values()}) > 1:
            found.append(f"the manifests name more than one {field}")
    if by_type["version"]["DefaultLocale"] != by_type["defaultLocale"]["PackageLocale"]:
        found.append("DefaultLocale is not the locale manifest's PackageLocale")
    scopes = [installer.get("Scope") for installer in by_type["installer"]["Installers"]]
    if len(set(scopes)) != len(scopes):
        found.append("more than one installer for a scope")
    return found


def read(folder):
    return {path.name: yaml.safe_load(path.read_text(encoding="utf-8"))
            for path in sorted(Path(folder).glob("*.yaml"))}
