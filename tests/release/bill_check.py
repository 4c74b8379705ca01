"""Checks a CycloneDX 1.5 bill against what the format requires: the fields and
forms in cyclonedx-1.5-required.schema.json, and what a schema cannot say (every
bom-ref unique, every dependency naming one)."""

import json
from pathlib import Path

import jsonschema

SCHEMA = json.loads((Path(__file__).parent / "cyclonedx-1.5-required.schema.json").read_text())


def references(components):
    for component in components:
        if "bom-ref" in component:
            yield component["bom-ref"]
        yield from references(component.get("components", []))


def problems(bill):
    """Every way bill breaks the format, as text; empty when it is sound."""
    found = [f"{'/'.join(str(p) for p in error.absolute_path) or 'the bill'}: {error.message}"
             for error in jsonschema.Draft7Validator(SCHEMA).iter_errors(bill)]
    if found:
        return found
    metadata = bill.get("metadata", {})
    known = list(references(bill.get("components", []) + [metadata.get("component", {})]))
    found += [f"bom-ref {reference} is used more than once"
              for reference in sorted(set(known)) if known.count(reference) > 1]
    for dependency in bill.get("dependencies", []):
        for reference in [dependency["ref"]] + dependency.get("dependsOn", []):
            if reference not in known:
                found.append(f"dependency on {reference}, which no component has as its bom-ref")
    return found
