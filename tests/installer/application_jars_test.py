#!/usr/bin/env python3
"""installer/application_jars.py as the build runs it: which jars of an application's
folder the setup installs, in which class path order, and which folders it refuses,
with what message."""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "installer",
                      "application_jars.py")
MAIN = "com/qel/corvane/Corvane.class"
LIBRARY = "com/qel/corvane/incoming/IncomingDocuments.class"
OTHER = "com/example/Other.class"
TINY_NOTES_MAIN = "org/tiny/notes/TinyNotes.class"


class ApplicationJars(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "app")
        os.mkdir(self.folder)
        self.library = os.path.join(self.work.name, "corvane-incoming.jar")
        self.jar(self.library, [LIBRARY])

    def tearDown(self):
        self.work.cleanup()

    def jar(self, path, entries):
        with zipfile.ZipFile(path, "w") as archive:
            archive.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
            for entry in entries:
                archive.writestr(entry, b"\xca\xfe\xba\xbe")

    def lay_out(self, jars, classpath=None):
        """jars: name -> entries; classpath: the lines of classpath.txt, or None."""
        for name, entries in jars.items():
            self.jar(os.path.join(self.folder, name), entries)
        if classpath is not None:
            with open(os.path.join(self.folder, "classpath.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(classpath) + "\n")

    def run_script(self, *source, main_class="com.qel.corvane.Corvane"):
        output = os.path.join(self.work.name, "application.nsh")
        result = subprocess.run(
            [sys.executable, SCRIPT, "--output", output, "--library", self.library,
             "--main-class", main_class, *source],
            capture_output=True, text=True)
        text = None
        if os.path.exists(output):
            with open(output, encoding="utf-8") as f:
                text = f.read()
        return result, text

    def test_packs_the_jars_in_class_path_order(self):
        cases = [
            ("classpath.txt gives the order, comments and blank lines skipped",
             {"b-main.jar": [MAIN], "a-util.jar": [OTHER]},
             ["# the application first", "b-main.jar", "", "  a-util.jar  "],
             "b-main.jar;a-util.jar;corvane-incoming.jar",
             ["b-main.jar", "a-util.jar", "corvane-incoming.jar"]),
            ("without classpath.txt the names' order",
             {"b-main.jar": [MAIN], "a-util.jar": [OTHER]}, None,
             "a-util.jar;b-main.jar;corvane-incoming.jar",
             ["a-util.jar", "b-main.jar", "corvane-incoming.jar"]),
            ("the folder brings the library under another name",
             {"app.jar": [MAIN], "corvane-incoming-2.0.0.0.jar": [LIBRARY]}, None,
             "app.jar;corvane-incoming-2.0.0.0.jar",
             ["app.jar", "corvane-incoming-2.0.0.0.jar"]),
            ("one jar holds the application and the library",
             {"All In One.jar": [MAIN, LIBRARY]}, None,
             "All In One.jar", ["All In One.jar"]),
        ]
        for name, jars, classpath, expected_classpath, expected_files in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.lay_out(jars, classpath)
                result, text = self.run_script("--folder", self.folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f'!define APPLICATION_CLASSPATH "{expected_classpath}"', text)
                installed = [line.split('"')[1][len("/oname="):] for line in text.splitlines()
                             if line.strip().startswith("File ")]
                self.assertEqual(installed, expected_files)
                # Each recorded in the list of the installed files as it is written.
                recorded = [line.strip() for line in text.splitlines()
                            if line.strip().startswith("!insertmacro INSTALLED_FILE ")]
                self.assertEqual(recorded, [f'!insertmacro INSTALLED_FILE "${{VERSION_FOLDER}}\\lib\\{f}"'
                                            for f in expected_files])

    def test_a_jar_given_alone_gets_the_library(self):
        jar = os.path.join(self.work.name, "corvane-app.jar")
        self.jar(jar, [MAIN])
        result, text = self.run_script("--jar", jar)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('!define APPLICATION_CLASSPATH "corvane-app.jar;corvane-incoming.jar"',
                      text)

    def test_refuses_a_folder_the_launcher_could_not_start(self):
        cases = [
            ("no jar holds the main class", {"app.jar": [OTHER]}, None,
             "no jar holds the main class com.qel.corvane.Corvane "
             "(com/qel/corvane/Corvane.class), which the launcher starts"),
            ("no jar at all", {}, None, "the folder holds no jar"),
            ("classpath.txt names a missing jar", {"app.jar": [MAIN]}, ["app.jar", "gone.jar"],
             "classpath.txt, line 2: there is no gone.jar in the folder"),
            ("a jar is not in classpath.txt", {"app.jar": [MAIN], "extra.jar": [OTHER]},
             ["app.jar"], "extra.jar in the folder but not in classpath.txt"),
            ("a jar is listed twice", {"app.jar": [MAIN]}, ["app.jar", "app.jar"],
             "classpath.txt, line 2: app.jar is listed twice"),
            ("a semicolon in a name", {"app;1.jar": [MAIN]}, None,
             "app;1.jar: a jar's name may hold only ASCII letters, digits, blanks and . _ + -"),
            ("a letter outside ASCII in a name", {"b\u00fccher.jar": [MAIN]}, None,
             "b\u00fccher.jar: a jar's name may hold only ASCII letters"),
            ("names that are one file on Windows", {"App.jar": [MAIN], "app.jar": [OTHER]}, None,
             "App.jar and app.jar would be the same file on Windows"),
            ("its corvane-incoming.jar is not the library",
             {"app.jar": [MAIN], "corvane-incoming.jar": [OTHER]}, None,
             "its corvane-incoming.jar does not hold the library"),
            # The installed library would overwrite it: Windows's names ignore case.
            ("its Corvane-Incoming.jar is not the library",
             {"app.jar": [MAIN], "Corvane-Incoming.jar": [OTHER]}, None,
             "its Corvane-Incoming.jar does not hold the library"),
        ]
        for name, jars, classpath, message in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.lay_out(jars, classpath)
                result, text = self.run_script("--folder", self.folder)
                self.assertEqual(result.returncode, 1)
                self.assertIsNone(text)
                self.assertIn(f"The application in {self.folder} cannot be packed: ",
                              result.stderr)
                self.assertIn(message, result.stderr)

    def test_looks_for_the_products_own_main_class(self):
        self.lay_out({"notes.jar": [TINY_NOTES_MAIN], "corvane.jar": [MAIN]})
        result, text = self.run_script("--folder", self.folder,
                                       main_class="org.tiny.notes.TinyNotes")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('"corvane.jar;notes.jar;corvane-incoming.jar"', text)

        result, text = self.run_script("--folder", self.folder,
                                       main_class="org.tiny.notes.Missing")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no jar holds the main class org.tiny.notes.Missing "
                      "(org/tiny/notes/Missing.class), which the launcher starts", result.stderr)

    def test_refuses_what_is_not_a_jar_or_not_there(self):
        with open(os.path.join(self.folder, "broken.jar"), "wb") as f:
            f.write(b"not a zip archive")
        result, _ = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("broken.jar cannot be read as a jar", result.stderr)

        missing = os.path.join(self.work.name, "no such folder")
        result, _ = self.run_script("--folder", missing)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"The application in {missing} cannot be packed: no such folder",
                      result.stderr)


if __name__ == "__main__":
    unittest.main()
