"""A user's folder that cannot be written: the real program opens the vault
read-only, and pivra-cli reads it as usual.

The folder is made read-only as a removable medium or a read-only share
would be: a read-only bind mount of the folder over itself (the tests run as
root, for whom permissions refuse nothing; where mounting is not permitted
the tests are skipped). The login opens the vault with "(solo lectura)" in
the window's title and every command that would change the list off; closing
the window asks nothing and writes nothing, and no lock file is needed. The
files are compared afterwards, byte for byte and inode for inode, with the
mount gone.
"""

import errno
import json
import os
import stat
import subprocess
import sys
import unittest

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_support as fs  # noqa: E402
from fault_support import acc, harness, pv  # noqa: E402

READ_ONLY_TITLE = fs.MAIN_TITLE + " (solo lectura)"
LOCK_FILE = "pivra.lock"
CLI = os.path.join(fs.BIN_DIR, "pivra-cli")
ROWS = 4


def setUpModule():
    fs.start_xvfb()


def tearDownModule():
    fs.stop_xvfb()


def tree_state(top):
    """Every file and folder under `top` (itself included) by relative path:
    its kind, inode, mode and modification time, and a file's bytes. A store
    replaces a file with a new one (a new inode); a file made and removed
    again still changes its folder's modification time."""
    found = {}
    for folder, dirs, names in os.walk(top):
        for name in [None] + dirs + names:
            path = folder if name is None else os.path.join(folder, name)
            st = os.lstat(path)
            content = fs.read_bytes(path) if stat.S_ISREG(st.st_mode) else None
            found[os.path.relpath(path, top)] = (stat.S_IFMT(st.st_mode), st.st_ino,
                                                 stat.S_IMODE(st.st_mode), st.st_mtime_ns, content)
    return found


def is_sensitive(control):
    states = control.getState()
    return (states.contains(pyatspi.STATE_SENSITIVE), states.contains(pyatspi.STATE_ENABLED))


class ReadOnlyFolderTest(acc.PivraCase):

    def setUp(self):
        super().setUp()
        self.rows = fs.large_vault(ROWS)
        self.sandbox.add_user(fs.USER, fs.PASSWORD, self.rows)
        self.sandbox.write(fs.USER, os.path.join("bak", "vst.datc"),
                           pv.encrypt_vault(self.rows, fs.PASSWORD.encode()))
        self.folder = self.sandbox.user_folder(fs.USER)
        self.config = os.path.join(self.sandbox.app_dir, "Pivra_config")
        self.lock = os.path.join(self.folder, LOCK_FILE)
        # A read-only medium cannot hold a lock: there is none to begin with.
        if os.path.lexists(self.lock):
            os.remove(self.lock)
        self.mounted = None

    # The read-only folder.

    def mount_read_only(self, folder):
        if os.geteuid() != 0:
            raise unittest.SkipTest("a read-only bind mount needs root")
        try:
            bind = subprocess.run(["mount", "--bind", folder, folder], capture_output=True,
                                  text=True, timeout=30)
        except FileNotFoundError:
            raise unittest.SkipTest("no mount command here")
        self.refused_mount_skips(bind)
        self.mounted = folder
        self.addCleanup(self.unmount)
        self.refused_mount_skips(subprocess.run(["mount", "-o", "remount,bind,ro", folder],
                                                capture_output=True, text=True, timeout=30))
        # The fault is in place: nothing can be made in the folder.
        probe = os.path.join(folder, ".prueba-de-escritura")
        try:
            os.close(os.open(probe, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        except OSError as error:
            self.assertEqual(error.errno, errno.EROFS, error)
        else:
            os.remove(probe)
            self.fail("the bind mount of %s is not read-only" % folder)

    def refused_mount_skips(self, done):
        if done.returncode == 0:
            return
        message = done.stderr.strip()
        if "permission denied" in message.lower() or "superuser" in message.lower():
            raise unittest.SkipTest("mounting is not permitted here: %s" % message)
        self.fail("mount failed: %s" % message)

    def unmount(self):
        """Takes the mount away (the test does it before comparing files; the
        cleanup does it whatever happened)."""
        if self.mounted is None:
            return
        folder, self.mounted = self.mounted, None
        done = subprocess.run(["umount", folder], capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            # Never leave a mount behind: detach it, and still report the failure.
            subprocess.run(["umount", "-l", folder], capture_output=True, timeout=30)
            self.fail("umount %s failed: %s" % (folder, done.stderr.strip()))

    # The program.

    def log_in_read_only(self, app):
        """Logs in and returns the main window; fails with the box's text when
        the program answers with a box instead."""
        self.select_user(app)
        self.type_password_and_enter(app, fs.PASSWORD)
        found = harness.poll_until("the main window or a box", lambda: app.boxes() or [
            w for w in app.windows() if w.name.startswith(fs.MAIN_TITLE)])
        if app.boxes():
            self.fail("the login answered with a box: %r" % harness.Box(app.boxes()[-1]).text)
        app.wait_gone("push button", "INGRESAR")
        return found[0]

    def assert_off(self, control):
        self.assertEqual(is_sensitive(control), (False, False), "%r is not off" % control.name)

    def assert_on(self, control):
        self.assertEqual(is_sensitive(control), (True, True), "%r is not on" % control.name)

    def dismiss_menu(self, app, item):
        app._xdotool("key", "Escape")
        app.wait_gone("menu item", item)

    def right_click_below_the_rows(self, app, table):
        """A right click in the list where there is no row."""
        x, y, w, h = table.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        last = table.table.getAccessibleAt(table.table.nRows - 1, 0)
        _, row_y, _, row_h = last.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        below = row_y + row_h
        self.assertGreater(y + h - below, 10, "the list has no room below its rows")
        app._xdotool("mousemove", str(x + w // 2), str((below + y + h) // 2), "click", "3")

    def close_and_wait_for_the_end(self, app):
        """Closes the main window; fails if the program shows a box."""
        app.close_window(READ_ONLY_TITLE)

        def ended_or_asked():
            if app.proc.poll() is not None:
                return "ended"
            try:
                boxes = app.boxes()
            except harness.HarnessError:
                return "ended" if app.proc.poll() is not None else None
            return harness.Box(boxes[-1]).text if boxes else None
        outcome = harness.poll_until("the program to end or ask", ended_or_asked,
                                     harness.EXIT_SECONDS)
        self.assertEqual(outcome, "ended", "closing the read-only window showed a box")
        self.assertEqual(app.wait_exit(), 0)

    # The tests.

    def test_the_login_opens_the_vault_read_only_and_closing_writes_nothing(self):
        before = tree_state(self.config)
        self.mount_read_only(self.folder)

        app = self.launch()
        main = self.log_in_read_only(app)
        self.assertEqual(main.name, READ_ONLY_TITLE)
        self.wait_count(app, str(ROWS))
        self.assertEqual(self.shown_services(app),
                         [r.fields["servicio"].decode() for r in self.rows])

        # The commands that would change the list are off; the others are on.
        for name in ("Nuevo", "Editar", "Eliminar"):
            self.assert_off(app.find("push button", name, within=main))
        for name in ("Menú", "Limpiar filtro"):
            self.assert_on(app.find("push button", name, within=main))

        app.click(app.find("push button", "Menú", within=main))
        self.assert_off(app.find("menu item", "Abrir desde Respaldo"))
        self.assert_on(app.find("menu item", "Opciones"))
        self.dismiss_menu(app, "Abrir desde Respaldo")

        # The list's menu: on a row it offers "Editar...", on no row "Nuevo Item...".
        table = app.table("Entradas", within=main)
        app.click(table.table.getAccessibleAt(0, 0), button=3)
        self.assert_off(app.find("menu item", "Editar..."))
        self.assert_on(app.find("menu item", "Abrir WEB"))
        self.dismiss_menu(app, "Editar...")
        self.right_click_below_the_rows(app, table)
        self.assert_off(app.find("menu item", "Nuevo Item..."))
        self.assert_on(app.find("check menu item", "Ver Comentarios"))
        self.dismiss_menu(app, "Nuevo Item...")

        self.close_and_wait_for_the_end(app)
        self.unmount()
        self.assertFalse(os.path.lexists(self.lock))
        self.assertEqual(tree_state(self.config), before)
        self.assertEqual(self.vault_rows(), [r.as_tuple() for r in self.rows])

    def test_pivra_cli_exports_the_read_only_folder(self):
        expected = [dict({name: row.fields[name].decode() for name in pv.FIELDS},
                         imagen=row.imagen) for row in self.rows]
        before = tree_state(self.config)
        self.mount_read_only(self.folder)
        for extra in ([], ["--backup"]):
            with self.subTest(extra=extra):
                done = subprocess.run([CLI, "--config", self.config, "export", fs.USER, *extra],
                                      input=(fs.PASSWORD + "\n").encode(), capture_output=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                self.assertEqual([json.loads(line) for line in done.stdout.decode().splitlines()],
                                 expected)
        self.unmount()
        self.assertFalse(os.path.lexists(self.lock))
        self.assertEqual(tree_state(self.config), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
