"""The release folder as a user gets it: packed by CPack from the built tree,
unpacked into a folder whose name holds spaces and shell characters, started
from there, added to a scratch user's menu and removed again.

    test_package.py <build folder> <cpack> <cmake> <version> [unittest args]

Runs under an X server (xvfb-run) for the start-up check.
"""

import configparser
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUILD, CPACK, CMAKE, VERSION = sys.argv[1:5]
del sys.argv[1:5]

PACKAGE_NAME = "pivra-%s-linux-x86_64" % VERSION
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
# The whole top level of the folder: a test program or anything else that
# slips into the install rules shows up here.
TOP_LEVEL = {"pivra", "pivra-cli", "Pivra_config", "pivra.desktop", "instalar-en-menu.sh",
             "icons", "man", "README.md", "licencias", "COPYING", "LEEME.md"}
# A folder name a careless script would break on: blanks, quotes, $, `, \.
ODD_FOLDER = "Mis programas/Pivra \"nueva\" $HOME `x` a\\b"


def run(args, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 120)
    return subprocess.run(args, check=False, **kwargs)


def tree(root):
    """Relative path -> permission bits of everything under root."""
    out = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            out[os.path.relpath(path, root)] = os.lstat(path).st_mode & 0o7777
    return out


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="pivra-package-")
        out = os.path.join(cls.scratch, "cpack")
        made = run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out])
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        cls.archives = sorted(f for f in os.listdir(out) if f.endswith(".tar.gz"))
        cls.archive = os.path.join(out, PACKAGE_NAME + ".tar.gz")
        with tarfile.open(cls.archive) as tar:
            cls.members = tar.getnames()
        # Unpacked as a user would, with the system's tar, from inside the
        # folder (tar's -C would read the backslash as an escape).
        cls.parent = os.path.join(cls.scratch, ODD_FOLDER)
        os.makedirs(cls.parent)
        unpacked = run(["tar", "-xzf", cls.archive], cwd=cls.parent)
        if unpacked.returncode != 0:
            raise AssertionError("tar failed: " + unpacked.stderr)
        cls.folder = os.path.join(cls.parent, PACKAGE_NAME)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    # The archive and its folder.

    def test_archive_holds_one_self_contained_folder(self):
        self.assertEqual(self.archives, [PACKAGE_NAME + ".tar.gz"])
        self.assertTrue(all(m == PACKAGE_NAME or m.startswith(PACKAGE_NAME + "/")
                            for m in self.members), self.members)
        self.assertEqual(set(os.listdir(self.folder)), TOP_LEVEL)
        for program in ("pivra", "pivra-cli", "instalar-en-menu.sh"):
            self.assertTrue(os.access(self.path(program), os.X_OK), program)
        users = self.path("Pivra_config", "users")
        self.assertEqual(os.listdir(users), [])
        self.assertEqual(os.stat(users).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(self.path("Pivra_config")).st_mode & 0o777, 0o700)

    def test_cmake_install_lays_out_the_same_folder(self):
        prefix = os.path.join(self.scratch, "instalado con --prefix")
        done = run([CMAKE, "--install", BUILD, "--prefix", prefix])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(tree(prefix), tree(self.folder))

    def test_icon_in_every_size_and_as_svg(self):
        for size in ICON_SIZES:
            png = self.path("icons", "hicolor", "%dx%d" % (size, size), "apps", "pivra.png")
            self.assertEqual(png_size(png), (size, size))
        svg = self.path("icons", "hicolor", "scalable", "apps", "pivra.svg")
        with open(svg, encoding="utf-8") as f:
            self.assertRegex(f.read(), r"<svg[^>]*viewBox=\"0 0 64 64\"")

    # Running from the unpacked folder.

    def test_cli_runs_from_the_folder_on_its_own_data(self):
        version = run([self.path("pivra-cli"), "--version"], cwd=self.scratch)
        self.assertEqual((version.returncode, version.stdout), (0, "pivra-cli %s\n" % VERSION))
        empty = run([self.path("pivra-cli"), "users"], cwd=self.scratch, stdin=subprocess.DEVNULL)
        self.assertEqual((empty.returncode, empty.stdout, empty.stderr), (0, "", ""))
        user = self.path("Pivra_config", "users", "ana")
        os.mkdir(user, 0o700)
        try:
            listed = run([self.path("pivra-cli"), "users"], cwd=self.scratch,
                         stdin=subprocess.DEVNULL)
            self.assertEqual((listed.returncode, listed.stdout), (0, "ana\n"))
        finally:
            os.rmdir(user)

    def test_program_starts_from_the_folder_with_its_name_and_icon(self):
        window, props = self.start_and_inspect()
        self.assertTrue(window, "no window of class Pivra appeared")
        self.assertIn('WM_CLASS(STRING) = "Pivra", "Pivra"', props)
        sizes = [tuple(map(int, m)) for m in re.findall(r"Icon \((\d+) x (\d+)\)", props)]
        self.assertEqual(sorted(sizes), [(s, s) for s in ICON_SIZES])

    def start_and_inspect(self):
        log = open(os.path.join(self.scratch, "pivra.log"), "wb")
        program = subprocess.Popen([self.path("pivra")], cwd=self.scratch,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
        try:
            deadline = time.monotonic() + 30
            window = ""
            while not window and time.monotonic() < deadline:
                if program.poll() is not None:
                    log.flush()
                    with open(log.name, "rb") as early:
                        output = early.read().decode(errors="replace")
                    self.fail("pivra ended early (%s):\n%s" % (program.returncode, output))
                found = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.pid),
                             "--class", "Pivra"])
                window = found.stdout.split()[0] if found.stdout.split() else ""
                time.sleep(0.2)
            if not window:
                return "", ""
            props = run(["xprop", "-len", "10000000", "-id", window, "WM_CLASS", "_NET_WM_ICON"])
            return window, props.stdout
        finally:
            # A program that already ended has no group left to signal.
            try:
                os.killpg(program.pid, signal.SIGTERM)
                program.wait(timeout=10)
            except ProcessLookupError:
                program.wait()
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
            log.close()

    # Desktop entry, manual pages, notices.

    def test_desktop_entry_is_valid_and_spanish(self):
        checked = run(["desktop-file-validate", self.path("pivra.desktop")])
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertNotRegex(checked.stdout, r"(error|warning):")
        entry = configparser.RawConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.path("pivra.desktop"), encoding="utf-8")
        keys = entry["Desktop Entry"]
        self.assertEqual(keys["Categories"], "Utility;Security;")
        self.assertEqual(keys["Icon"], "pivra")
        self.assertEqual(keys["StartupWMClass"], "Pivra")
        self.assertIn("contraseñas", keys["Comment"])

    def test_manual_pages_render_without_warnings(self):
        for page in ("pivra.1", "pivra-cli.1"):
            source = self.path("man", "man1", page)
            groff = run(["groff", "-ww", "-z", "-man", source])
            self.assertEqual((groff.returncode, groff.stdout + groff.stderr), (0, ""), page)
            man = run(["man", "--warnings", "-l", source],
                      env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat"))
            self.assertEqual((man.returncode, man.stderr), (0, ""), page)
            self.assertIn("Pivra %s" % VERSION, man.stdout)

    def test_licence_notices_and_readme_name_every_runtime_library(self):
        with open(self.path("licencias", "LEEME.txt"), encoding="utf-8") as f:
            index = f.read()
        runtime = re.search(r"al ejecutarse:\n((?:  \S+\n)+)", index)
        self.assertTrue(runtime, index)
        packages = runtime.group(1).split()
        # The toolkit, the cipher library and the C++ runtime at least.
        self.assertTrue({"libgtk2.0-0", "libnettle8", "libstdc++6"} <= set(packages), packages)
        for package in packages + ["nlohmann-json3-dev"]:
            self.assertGreater(os.path.getsize(self.path("licencias", package + ".txt")), 0)
        with open(self.path("README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme.split("## Instalación", 1)[1].split("\n## ", 1)[0]
        missing = [p for p in packages if "`%s`" % p not in section]
        self.assertEqual(missing, [], "README's Instalación section must list these")

    # The menu installer.

    def test_menu_entry_added_with_the_folders_program_and_removed(self):
        home = os.path.join(self.scratch, "home")
        outside = os.path.join(self.scratch, "fuera")
        os.makedirs(home)
        os.makedirs(outside)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=outside)  # outside home: ignored
        before = tree(self.folder)

        added = run([self.path("instalar-en-menu.sh")], cwd=self.scratch, env=env)
        self.assertEqual(added.returncode, 0, added.stderr)
        share = os.path.join(home, ".local", "share")
        entry = os.path.join(share, "applications", "pivra.desktop")
        checked = run(["desktop-file-validate", entry])
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertNotRegex(checked.stdout, r"(error|warning):")
        self.assertEqual(self.launch_argv(entry), [self.path("pivra")])
        for size in ICON_SIZES:
            rel = os.path.join("icons", "hicolor", "%dx%d" % (size, size), "apps", "pivra.png")
            with open(os.path.join(share, rel), "rb") as got, open(self.path(rel), "rb") as want:
                self.assertEqual(got.read(), want.read(), rel)
        self.assertTrue(os.path.isfile(
            os.path.join(share, "icons", "hicolor", "scalable", "apps", "pivra.svg")))
        self.assertEqual(os.listdir(outside), [])
        self.assertEqual(tree(self.folder), before)

        removed = run([self.path("instalar-en-menu.sh"), "--quitar"], cwd=self.scratch, env=env)
        self.assertEqual(removed.returncode, 0, removed.stderr)
        left = [p for p in tree(home) if not os.path.isdir(os.path.join(home, p))]
        self.assertEqual(left, [])

        wrong = run([self.path("instalar-en-menu.sh"), "--otra"], cwd=self.scratch, env=env)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("Uso:", wrong.stderr)

    def test_menu_installer_refuses_a_folder_menus_cannot_start(self):
        # GLib's menus look for a program named with the "%%" that a "%" in
        # Exec= must be written as, and hide the entry.
        home = os.path.join(self.scratch, "home-porcentaje")
        os.makedirs(home)
        copy = os.path.join(self.scratch, "al 100%", PACKAGE_NAME)
        shutil.copytree(self.folder, copy, symlinks=True)
        refused = run([os.path.join(copy, "instalar-en-menu.sh")], cwd=self.scratch,
                      env=dict(os.environ, HOME=home))
        self.assertEqual(refused.returncode, 1)
        self.assertIn("mueva la carpeta", refused.stderr)
        self.assertEqual(tree(home), {})

    @staticmethod
    def launch_argv(entry):
        """The argument vector GLib would start for this entry."""
        info = Gio.DesktopAppInfo.new_from_filename(entry)
        assert info is not None, "GLib cannot load " + entry
        command = info.get_commandline().replace("%%", "%")
        ok, argv = GLib.shell_parse_argv(command)
        assert ok
        return argv


if __name__ == "__main__":
    unittest.main()
