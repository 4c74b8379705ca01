#!/usr/bin/env python3
"""installer/application_files.py as the build runs it: what of an application's folder
the setup installs, the class path and its order, which folders it refuses, with what
message, and that makensis takes the include it writes."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "installer",
                      "application_files.py")
MAIN = "com/qel/corvane/Corvane.class"
LIBRARY = "com/qel/corvane/incoming/IncomingDocuments.class"
OTHER = "com/example/Other.class"
TINY_NOTES_MAIN = "org/tiny/notes/TinyNotes.class"


class ApplicationFiles(unittest.TestCase):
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

    def file(self, relative, content="x"):
        path = os.path.join(self.folder, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)

    def run_script(self, *source, main_class="com.qel.corvane.Corvane"):
        output = os.path.join(self.work.name, "application.nsh")
        self.files_list = os.path.join(self.work.name, "application.files")
        result = subprocess.run(
            [sys.executable, SCRIPT, "--output", output, "--library", self.library,
             "--files", self.files_list, "--main-class", main_class, *source],
            capture_output=True, text=True)
        text = None
        if os.path.exists(output):
            with open(output, encoding="utf-8") as f:
                text = f.read()
        return result, text

    def packed(self):
        """The files packed, relative to the application's folder, as the bill gets them."""
        with open(self.files_list, encoding="utf-8") as f:
            return [line.split("\t")[0] for line in f.read().splitlines()]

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
                # Installed folder by folder, in the names' order.
                self.assertEqual(installed, sorted(expected_files, key=str.lower))
                removed = [line.strip() for line in text.splitlines()
                           if line.strip().startswith("Delete ")]
                self.assertEqual(removed, [f'Delete "${{target}}\\{f}"'
                                           for f in sorted(expected_files, key=str.lower)])

    def test_installs_the_whole_folder_but_what_its_ignore_list_leaves_out(self):
        self.lay_out({"app.jar": [MAIN]})
        for relative in ["keymaps/default.xml", "modes/java.xml", "modes/deep/a.txt",
                         "jedit.sh", "doc/x.html", "build.log", "logs/old/run.log",
                         "notes.bak", "modes/notes.bak", "startup/jedit.sh"]:
            self.file(relative)
        os.mkdir(os.path.join(self.folder, "empty"))
        self.file(".corvaneignore", "# what stays out\n*.bak\n/jedit.sh\ndoc/\n**/*.log\n")
        result, text = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Only the top's jedit.sh is anchored; logs/old stays as an empty folder.
        self.assertEqual(self.packed(), [
            "app.jar", "keymaps/default.xml", "modes/deep/a.txt", "modes/java.xml",
            "startup/jedit.sh", "corvane-incoming.jar"])
        lines = [line.strip() for line in text.splitlines()]
        self.assertEqual([line for line in lines if line.startswith("SetOutPath")], [
            'SetOutPath "${target}"', 'SetOutPath "${target}\\empty"',
            'SetOutPath "${target}\\keymaps"', 'SetOutPath "${target}\\logs"',
            'SetOutPath "${target}\\logs\\old"', 'SetOutPath "${target}\\modes"',
            'SetOutPath "${target}\\modes\\deep"', 'SetOutPath "${target}\\startup"'])
        self.assertIn('!insertmacro INSTALLED_FILE "${APPLICATION_UNDER_INSTDIR}\\modes\\deep\\a.txt"',
                      lines)
        # The folders go deepest first, and only when nothing else is left in them.
        self.assertEqual([line for line in lines if line.startswith("RMDir")], [
            'RMDir "${target}\\logs\\old"', 'RMDir "${target}\\modes\\deep"',
            'RMDir "${target}\\empty"', 'RMDir "${target}\\keymaps"', 'RMDir "${target}\\logs"',
            'RMDir "${target}\\modes"', 'RMDir "${target}\\startup"', 'RMDir "${target}"'])
        self.assertIn('!define APPLICATION_CLASSPATH "app.jar;corvane-incoming.jar"', text)

    def test_a_class_path_entry_may_lie_in_a_folder(self):
        self.lay_out({"app.jar": [MAIN]}, ["app.jar", "lib/util.jar"])
        self.jar(os.path.join(self.folder, "lib-util.zip"), [OTHER])
        os.mkdir(os.path.join(self.folder, "lib"))
        self.jar(os.path.join(self.folder, "lib", "util.jar"), [OTHER])
        result, text = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('!define APPLICATION_CLASSPATH "app.jar;lib\\util.jar;corvane-incoming.jar"',
                      text)

        self.file(".corvaneignore", "lib/\n")
        result, _ = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("classpath.txt, line 2: there is no lib/util.jar in the folder (or it is "
                      "left out)", result.stderr)

    def test_other_files_may_have_any_name_windows_allows(self):
        names = ["$HOME notes.txt", "B\u00fccher/\u00fcbersicht.txt", "it's `quoted`.txt",
                 "\u65e5\u672c\u8a9e.txt"]
        self.lay_out({"app.jar": [MAIN]})
        for name in names:
            self.file(name)
        result, text = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('File "/oname=$$HOME notes.txt" "', text)
        self.assertIn('!insertmacro INSTALLED_FILE "${APPLICATION_UNDER_INSTDIR}\\$$HOME notes.txt"',
                      text)
        self.assertIn('Delete "${target}\\$$HOME notes.txt"', text)

    def test_refuses_names_that_windows_does_not_take(self):
        cases = [
            ("a colon", "a:b.txt", "a:b.txt: Windows allows no ':' in a file's name"),
            ("a quote in a folder", 'say "hi"/x.txt',
             'say "hi": Windows allows no \'"\' in a file\'s name'),
            ("a device's name", "docs/CON.txt", "docs/CON.txt: CON is a device's name on Windows"),
            ("a trailing dot", "notes.", "notes.: Windows drops a name's trailing dot or blank"),
            ("names that differ only in case", "README", "README and readme would be the same "
             "file on Windows"),
        ]
        for name, relative, message in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.lay_out({"app.jar": [MAIN]})
                self.file("readme")
                self.file(relative)
                result, text = self.run_script("--folder", self.folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIsNone(text)
                self.assertIn(message, result.stderr)

    @unittest.skipUnless(shutil.which("makensis"), "makensis is not installed")
    def test_makensis_packs_every_file_under_its_name(self):
        self.lay_out({"app.jar": [MAIN]})
        for name in ["$HOME notes.txt", "B\u00fccher/\u00fcbersicht.txt", "it's `quoted`.txt"]:
            self.file(name)
        result, _ = self.run_script("--folder", self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        script = os.path.join(self.work.name, "packs.nsi")
        with open(script, "w", encoding="utf-8") as f:
            f.write("Unicode true\nOutFile packs.exe\n"
                    "!macro INSTALLED_FILE path\n!echo \"installed: ${path}\"\n!macroend\n"
                    '!include /CHARSET=UTF8 "application.nsh"\n'
                    "Section\nWriteUninstaller u.exe\n"
                    '!insertmacro INSTALL_APPLICATION_FILES "$INSTDIR\\app\\1.0\\lib"\n'
                    'SectionEnd\nSection "un.x"\n'
                    '!insertmacro REMOVE_APPLICATION_FILES "$INSTDIR\\lib"\n'
                    "SectionEnd\n")
        run = subprocess.run(["makensis", "-V4", "-INPUTCHARSET", "UTF8", "-WX", script],
                             cwd=self.work.name, capture_output=True, text=True, encoding="utf-8")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        packed = re.findall(r'^File: ".*"->"(.*)" \[', run.stdout, re.M)
        self.assertEqual(packed, ["$$HOME notes.txt", "app.jar", "it's `quoted`.txt",
                                  "corvane-incoming.jar", "\u00fcbersicht.txt"])
        announced = re.findall(r"^installed: (.*) \(macro", run.stdout, re.M)
        self.assertEqual(announced, [
            "app\\1.0\\lib\\$$HOME notes.txt", "app\\1.0\\lib\\app.jar",
            "app\\1.0\\lib\\it's `quoted`.txt", "app\\1.0\\lib\\corvane-incoming.jar",
            "app\\1.0\\lib\\B\u00fccher\\\u00fcbersicht.txt"])

    def test_a_jar_given_alone_gets_the_library(self):
        jar = os.path.join(self.work.name, "corvane-app.jar")
        self.jar(jar, [MAIN])
        result, text = self.run_script("--jar", jar)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('!define APPLICATION_CLASSPATH "corvane-app.jar;corvane-incoming.jar"', text)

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
             "app;1.jar: a class path entry's name may hold only ASCII letters, digits, blanks "
             "and . _ + -"),
            ("a letter outside ASCII in a name", {"b\u00fccher.jar": [MAIN]}, None,
             "b\u00fccher.jar: a class path entry's name may hold only ASCII letters"),
            ("a dollar in a class path entry", {"app$1.jar": [MAIN]}, None,
             "app$1.jar: a class path entry's name may hold only ASCII letters"),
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
