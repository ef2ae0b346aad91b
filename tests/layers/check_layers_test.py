#!/usr/bin/env python3
"""The layer check passes on this checkout and fails on each planted violation."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layers.py")


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    """Works on one copy of the checkout; each test takes back what it planted."""

    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="layers-")
        for folder in ("src", "tools", "tests", "cmake", "app"):
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(cls.tree, folder),
                            ignore=shutil.ignore_patterns("*.png", "*.json", "corpus"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree)

    def setUp(self):
        self.saved = {}

    def tearDown(self):
        for path, text in self.saved.items():
            if text is None:
                os.remove(path)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
        self.saved = {}

    def write(self, rel, text):
        """Writes a file of the copy, remembering how it was."""
        path = os.path.join(self.tree, rel)
        if path not in self.saved:
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    self.saved[path] = f.read()
            else:
                self.saved[path] = None
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, rel):
        with open(os.path.join(self.tree, rel), encoding="utf-8") as f:
            return f.read()

    def test_this_checkout_passes(self):
        code, out = run(ROOT)
        self.assertEqual(code, 0, out)

    def test_the_copy_passes_before_anything_is_planted(self):
        code, out = run(self.tree)
        self.assertEqual(code, 0, out)

    def test_planted_violations_fail_with_the_file_and_line(self):
        cases = [
            # An include upwards: base builds on nothing.
            ("src/base/Planted.cpp", '#include "base/Bytes.h"\n#include "cloud/KeyMask.h"\n',
             'src/base/Planted.cpp:2: base includes "cloud/KeyMask.h" of cloud'),
            # Sideways: the wire codecs do not build on the device layer.
            ("src/ble/profile/Planted.h", '#include "ble/core/BLETask.h"\n',
             'src/ble/profile/Planted.h:1: bleprofile includes "ble/core/BLETask.h" of ble'),
            # Pure computation: the analysis builds on base alone.
            ("src/analysis/Planted.cpp", '#include "platform/Clock.h"\n',
             'src/analysis/Planted.cpp:1: analysis includes "platform/Clock.h" of platform'),
            # A screen area reads only what its own line names, not what the shell it builds on opens.
            ("src/screens/energy/Planted.cpp", '#include "band/sync/BandLogic.h"\n',
             'src/screens/energy/Planted.cpp:1: screens_energy includes "band/sync/BandLogic.h" of band, '
             'which its line does not name'),
            ("src/screens/devices/Planted.cpp", '#include "push/DLSmartHost.h"\n',
             'src/screens/devices/Planted.cpp:1: screens_devices includes "push/DLSmartHost.h" of push, '
             'which its line does not name'),
            # Into another library's detail/ folder (band data may include cloud).
            ("src/banddata/Planted.cpp", '#include "cloud/account/detail/CredentialMask.h"\n',
             'src/banddata/Planted.cpp:1: includes "cloud/account/detail/CredentialMask.h", private to cloud/account/'),
            # Into a sibling folder's detail/ within one library.
            ("src/cloud/email/Planted.cpp", '#include "cloud/account/detail/CredentialMask.h"\n',
             'src/cloud/email/Planted.cpp:1: includes "cloud/account/detail/CredentialMask.h", private to cloud/account/'),
            # A screen area's detail/ folder is private to the area.
            ("src/app/Planted.cpp", '#include "screens/dayweek/detail/Card.h"\n',
             'src/app/Planted.cpp:1: includes "screens/dayweek/detail/Card.h", private to screens/dayweek/'),
            # A test reaching into another library's detail/.
            ("tests/banddata/PlantedTest.cpp", '#include "cloud/network/detail/FormEncoding.h"\n',
             'tests/banddata/PlantedTest.cpp:1: includes "cloud/network/detail/FormEncoding.h", private to cloud/network/'),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel):
                try:
                    self.write(rel, text)
                    code, out = run(self.tree)
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                finally:
                    self.tearDown()

    def test_detail_headers_stay_open_to_their_folder_and_its_tests(self):
        self.write("src/cloud/account/Planted.cpp", '#include "cloud/account/detail/CredentialMask.h"\n')
        self.write("src/cloud/account/sub/Planted.cpp", '#include "cloud/account/detail/CredentialMask.h"\n')
        self.write("tests/cloud/PlantedTest.cpp", '#include "cloud/account/detail/CredentialMask.h"\n')
        code, out = run(self.tree)
        self.assertEqual(code, 0, out)

    def test_a_link_the_layers_do_not_allow_fails(self):
        text = self.read("src/analysis/CMakeLists.txt")
        self.assertIn("PUBLIC_DEPS base", text)
        self.write("src/analysis/CMakeLists.txt", text.replace("PUBLIC_DEPS base", "PUBLIC_DEPS base cloud"))
        code, out = run(self.tree)
        self.assertEqual(code, 1, out)
        self.assertIn("src/analysis/CMakeLists.txt: analysis links cloud, which it does not build on", out)

    def test_a_screen_area_links_only_what_its_line_names(self):
        text = self.read("src/screens/energy/CMakeLists.txt")
        self.assertIn("PUBLIC_DEPS ", text)
        self.write("src/screens/energy/CMakeLists.txt", text.replace("PUBLIC_DEPS ", "PUBLIC_DEPS band "))
        layers = self.read("cmake/layers.txt")
        self.write("cmake/layers.txt", layers.replace(
            "screens_energy src/screens/energy screens/energy : ", "screens_energy src/screens/energy screens/energy : shell "))
        code, out = run(self.tree)
        self.assertEqual(code, 1, out)
        self.assertIn("src/screens/energy/CMakeLists.txt: screens_energy links band, which its line does not name", out)

    def test_a_library_in_a_folder_named_detail_is_refused(self):
        text = self.read("cmake/layers.txt")
        self.write("cmake/layers.txt", text.replace(
            "screens_dayweek src/screens/dayweek screens/dayweek :", "screens_dayweek src/screens/detail screens/detail :"))
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.tree], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2, done.stdout)
        self.assertIn("screens_dayweek: a folder named detail is private, not a library", done.stderr)

    def test_a_cycle_in_the_layers_file_is_refused(self):
        text = self.read("cmake/layers.txt")
        self.write("cmake/layers.txt", text.replace("base        src/base         base         :",
                                                    "base        src/base         base         : analysis"))
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.tree], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2, done.stdout)
        self.assertIn("cycle", done.stderr)


if __name__ == "__main__":
    unittest.main()
