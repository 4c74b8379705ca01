#!/usr/bin/env python3
"""The updater's product values as cmake/product.cmake takes or refuses them: run in CMake's
script mode with the values a shipper gives on the command line."""

import os
import subprocess
import sys
import unittest

PRODUCT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                       "product.cmake")
KEY = "MCowBQYDK2VwAyEAqPo9M4JC3iEO0ZFvvreChs3pyfnFKabswjwdc6SVDcg="


def configure(cmake, values):
    definitions = [f"-D{name}={value}" for name, value in values.items()]
    return subprocess.run([cmake, *definitions, "-P", PRODUCT], capture_output=True, text=True)


class UpdateValues(unittest.TestCase):
    cmake = "cmake"

    def test_takes_an_updater_or_none(self):
        cases = [
            ("no updater", {}),
            ("an HTTPS feed and its key", {"CORVANE_UPDATE_URL": "https://updates.example.com/app.feed",
                                          "CORVANE_UPDATE_PUBLIC_KEY": KEY}),
            ("a feed on the loopback, for tests", {"CORVANE_UPDATE_URL": "http://127.0.0.1:8123/app.feed",
                                                   "CORVANE_UPDATE_PUBLIC_KEY": KEY,
                                                   "CORVANE_UPDATE_MACHINE": "OFF"}),
        ]
        for name, values in cases:
            with self.subTest(name):
                result = configure(self.cmake, values)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_refuses_values_that_would_make_a_broken_updater(self):
        cases = [
            ("a feed without its key", {"CORVANE_UPDATE_URL": "https://updates.example.com/app.feed"},
             "CORVANE_UPDATE_URL and CORVANE_UPDATE_PUBLIC_KEY are given together, or neither"),
            ("a key without its feed", {"CORVANE_UPDATE_PUBLIC_KEY": KEY},
             "CORVANE_UPDATE_URL and CORVANE_UPDATE_PUBLIC_KEY are given together, or neither"),
            ("plain HTTP to another computer", {"CORVANE_UPDATE_URL": "http://updates.example.com/f",
                                                "CORVANE_UPDATE_PUBLIC_KEY": KEY},
             "CORVANE_UPDATE_URL must be an https:// address"),
            ("a blank in the address", {"CORVANE_UPDATE_URL": "https://updates.example.com/a b",
                                        "CORVANE_UPDATE_PUBLIC_KEY": KEY},
             "CORVANE_UPDATE_URL must be an https:// address"),
            ("a key that is not Ed25519's", {"CORVANE_UPDATE_URL": "https://updates.example.com/f",
                                             "CORVANE_UPDATE_PUBLIC_KEY": "MIIBIjANBgkqhkiG9w0BAQEFAAOC"},
             "CORVANE_UPDATE_PUBLIC_KEY must be an Ed25519 public key"),
            ("a key cut short", {"CORVANE_UPDATE_URL": "https://updates.example.com/f",
                                 "CORVANE_UPDATE_PUBLIC_KEY": KEY[:40]},
             "CORVANE_UPDATE_PUBLIC_KEY is 60 characters of base64 for an Ed25519 key, not 40"),
            ("a machine setting that is neither", {"CORVANE_UPDATE_MACHINE": "sometimes"},
             "CORVANE_UPDATE_MACHINE is ON or OFF: sometimes"),
        ]
        for name, values, message in cases:
            with self.subTest(name):
                result = configure(self.cmake, values)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, " ".join(result.stderr.split()))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        UpdateValues.cmake = sys.argv.pop(1)
    unittest.main()
