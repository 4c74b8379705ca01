#!/usr/bin/env python3
"""The product's name as the configuration takes or refuses it (cmake/product.cmake, run
on its own as the build includes it): a name that cannot be a folder, shortcut or registry
key name is refused with a message that names it."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

PRODUCT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "product.cmake")
CMAKE = sys.argv[1] if len(sys.argv) > 1 else "cmake"


def configure(name):
    # Set as a shipper sets it in product.cmake: CMake drops a trailing blank from a -D value.
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "configure.cmake")
        with open(script, "w", encoding="utf-8") as out:
            out.write(f'set(CORVANE_PRODUCT_NAME [==[{name}]==])\ninclude([==[{os.path.abspath(PRODUCT)}]==])\n')
        result = subprocess.run([CMAKE, "-P", script], cwd=work, capture_output=True, text=True)
    # CMake wraps a long message over several indented lines.
    return result.returncode, re.sub(r"\s+", " ", result.stderr)


class ProductNameRefusals(unittest.TestCase):
    def test_refuses_a_name_that_cannot_name_a_folder_and_says_which(self):
        start = 'CORVANE_PRODUCT_NAME cannot be used as a folder, shortcut and registry key name: '
        cases = [
            ("Tiny\\Notes", "it holds '\\', which Windows or the setup cannot take in a name"),
            ("Tiny/Notes", "it holds '/', which Windows or the setup cannot take in a name"),
            ("C:Notes", "it holds ':', which Windows or the setup cannot take in a name"),
            ("Notes*", "it holds '*', which Windows or the setup cannot take in a name"),
            ("Notes?", "it holds '?', which Windows or the setup cannot take in a name"),
            ('The "Notes"', "it holds '\"', which Windows or the setup cannot take in a name"),
            ("<Notes", "it holds '<', which Windows or the setup cannot take in a name"),
            ("Notes>", "it holds '>', which Windows or the setup cannot take in a name"),
            ("Notes|Pad", "it holds '|', which Windows or the setup cannot take in a name"),
            ("$INSTDIR", "it holds '$', which Windows or the setup cannot take in a name"),
            ("Tiny\tNotes", "it holds a control character"),
            ("Tiny\x01Notes", "it holds a control character"),
            ("Tiny\x1fNotes", "it holds a control character"),
            ("Notes\x7f", "it holds a control character"),
            (" Notes", "it begins or ends with a blank or a dot"),
            ("Notes ", "it begins or ends with a blank or a dot"),
            (".Notes", "it begins or ends with a blank or a dot"),
            ("Notes.", "it begins or ends with a blank or a dot"),
            ("CON", "CON is a device's name on Windows"),
            ("nul", "NUL is a device's name on Windows"),
            ("Aux.notes", "AUX is a device's name on Windows"),
            ("COM1", "COM1 is a device's name on Windows"),
            ("lpt9", "LPT9 is a device's name on Windows"),
        ]
        for name, reason in cases:
            with self.subTest(repr(name)):
                code, message = configure(name)
                self.assertNotEqual(code, 0, message)
                self.assertIn(re.sub(r"\s+", " ", f'{start}"{name}": {reason}'), message)

    def test_takes_names_that_only_look_near_a_refusal(self):
        for name in ["Corvane", "Tiny Notes", "Bob's Notes", "Console", "COM10", "LPT", "Notes 2.0",
                     "Ünïcødé Notes", "a.b"]:
            with self.subTest(name):
                code, message = configure(name)
                self.assertEqual(code, 0, message)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
