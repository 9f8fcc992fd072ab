"""One user on two computers whose user folders Syncthing keeps in step.

Each computer is a sandbox of its own (a copy of the program and its own
Pivra_config) holding the same user; the user's folder is the folder the two
Syncthing instances share. The real program is driven over AT-SPI as in the
acceptance suite, pivra-cli stores from the command line, and the files are
read back with the independent readers in tools/.

Run through run_sync.sh (private D-Bus session, time limit).
"""

import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "acceptance"))
import harness  # noqa: E402
import test_acceptance as acc  # noqa: E402
from harness import pv  # noqa: E402
import pivra_modern as pm  # noqa: E402  (tools/, on the path through harness)
import syncthing  # noqa: E402

BIN_DIR = acc.BIN_DIR
USER = acc.USER
PASSWORD = acc.PASSWORD
TEST_SECONDS = 300
CONFLICT = re.compile(r"sync-conflict|\.conflicto-")
CLASSIC_FILES = ("vst.datc", "vst.dat", os.path.join("bak", "vst.datc"))


def setUpModule():
    acc.setUpModule()


def tearDownModule():
    acc.tearDownModule()


def entry(service, usuario, password):
    return acc.entry(service, 0, usuario=usuario, password=password)


def seen(*rows):
    """What the tests compare: service, user name and password of each entry."""
    return sorted((r.fields["servicio"].decode(), r.fields["usuario"].decode(),
                   r.fields["password"].decode()) for r in rows)


GMAIL = entry("Gmail", "ana", "uno")
YAHOO = entry("Yahoo", "ana2", "dos")
STEAM = entry("Steam", "jugador", "tres")
PAYPAL = entry("Paypal", "ana.p", "cuatro")
FACEBOOK = entry("Facebook", "ana.f", "cinco")
TWITTER = entry("Twitter", "ana_t", "seis")


class TwoComputersCase(acc.PivraCase):
    """self.sandbox is computer A, self.other computer B."""

    def setUp(self):
        super().setUp()
        # Two programs, two Syncthings and Argon2id runs take longer than one
        # acceptance test.
        self.watchdog.stop()
        self.watchdog = harness.Watchdog(self.id(), TEST_SECONDS)
        self.addCleanup(self.watchdog.stop)
        self.other = harness.Sandbox(BIN_DIR)
        self.addCleanup(self.other.cleanup)

    def start_sync(self, rows):
        """Lays out the user on A, starts Syncthing on both and waits until B
        holds A's files."""
        self.sandbox.add_user(USER, PASSWORD, rows)
        self.sandbox.write(USER, os.path.join("bak", "vst.datc"),
                           pv.encrypt_vault(rows, PASSWORD.encode()))
        os.makedirs(self.other.user_folder(USER))
        self.pair = syncthing.Pair(self.sandbox.root, self.sandbox.user_folder(USER),
                                   self.other.user_folder(USER))
        self.addCleanup(self.pair.stop)
        self.pair.start()
        self.pair.scan_and_wait_in_sync()
        self.assertEqual(seen(*self.entries(self.other)), seen(*rows))

    # The command line.

    def cli(self, computer, *args):
        done = subprocess.run([os.path.join(BIN_DIR, "pivra-cli"), "--config",
                               os.path.join(computer.app_dir, "Pivra_config"), *args],
                              input=PASSWORD.encode() + b"\n", capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode())

    def import_rows(self, computer, *rows):
        source = os.path.join(computer.root, "nuevas.jsonl")
        with open(source, "w") as f:
            for row in rows:
                f.write(json.dumps({name: row.fields[name].decode()
                                    for name in ("servicio", "usuario", "password")}) + "\n")
        self.cli(computer, "import", USER, source)

    # The files, read with the independent readers.

    def entries(self, computer, name=None):
        """The rows of the user's vault (or of the file `name` in the folder),
        modern or classic by the form the folder is in."""
        modern = computer.exists(USER, "vst.datx")
        name = name or ("vst.datx" if modern else "vst.datc")
        data = computer.read(USER, name)
        if modern:
            return pm.read_vault(data, PASSWORD.encode())
        return pv.decrypt_vault(data, PASSWORD.encode())

    def conflict_files(self, computer):
        found = []
        for root, _, names in os.walk(computer.user_folder(USER)):
            found += [os.path.relpath(os.path.join(root, n), computer.user_folder(USER))
                      for n in names if CONFLICT.search(n)]
        return sorted(found)

    def assert_both_hold(self, rows, modern=False):
        """After a sync: both computers hold exactly these entries (the
        folders are equal, file for file), no copy of a clash is left, and a
        modern user has no classic file."""
        for computer in (self.sandbox, self.other):
            with self.subTest(computer=computer.root):
                self.assertEqual(seen(*self.entries(computer)), seen(*rows))
                self.assertEqual(self.conflict_files(computer), [])
                ini = computer.read(USER, "data.ini")
                if modern:
                    self.assertEqual([n for n in CLASSIC_FILES if computer.exists(USER, n)], [])
                    self.assertTrue(pm.check_data_ini(ini, PASSWORD.encode()))
                else:
                    self.assertTrue(pv.verify_data_ini(ini, PASSWORD.encode()))

    # The program.

    def launch_on(self, computer):
        app = harness.App(computer, acc.xvfb)
        self.apps.append(app)
        app.find("push button", "INGRESAR")
        return app

    def delete_entry(self, app, service):
        app.table("Entradas").select_row(self.shown_services(app).index(service))
        app.press("push button", "Eliminar")
        self.answer(app, "Are you sure you want to delete this items ?", "Sí")

    def close_and_end(self, app, merged=False):
        """Closes the main window. With `merged`, the program first tells
        that it merged a vault changed on disk; any other box fails."""
        self.close_main_window(app)
        if merged:
            box = app.box()
            self.assertTrue(box.text.startswith("Se combinó"), box.text)
            box.press("Aceptar")

        def ended_or_box():
            if app.proc.poll() is not None:
                return True
            try:
                return app.boxes()
            except harness.HarnessError:
                return app.proc.poll() is not None
        harness.poll_until("the program to end", ended_or_box, harness.EXIT_SECONDS)
        if app.proc.poll() is None:
            self.fail("closing showed a box: %r" % harness.Box(app.boxes()[-1]).text)
        self.assertEqual(app.wait_exit(), 0)


class SyncthingTest(TwoComputersCase):
    """The set-up itself: what Syncthing does to the user's files with no
    window open."""

    def test_changes_travel_both_ways_and_a_clash_leaves_both_versions(self):
        self.start_sync([GMAIL])
        self.import_rows(self.other, STEAM)
        self.pair.scan_and_wait_in_sync()
        self.assertEqual(seen(*self.entries(self.sandbox)), seen(GMAIL, STEAM))
        self.import_rows(self.sandbox, PAYPAL)
        self.pair.scan_and_wait_in_sync()
        self.assertEqual(seen(*self.entries(self.other)), seen(GMAIL, STEAM, PAYPAL))

        # Both change the vault while apart: one version wins, the other is
        # kept beside it as Syncthing's copy, on both computers alike.
        self.pair.pause()
        self.import_rows(self.sandbox, FACEBOOK)
        self.import_rows(self.other, TWITTER)
        self.pair.scan()
        self.pair.resume()
        self.pair.scan_and_wait_in_sync()
        for computer in (self.sandbox, self.other):
            copies = self.conflict_files(computer)
            self.assertEqual(len(copies), 2, copies)
            self.assertRegex(copies[0], r"^bak/vst\.sync-conflict-\d{8}-\d{6}-\w{7}\.datc$")
            self.assertRegex(copies[1], r"^vst\.sync-conflict-\d{8}-\d{6}-\w{7}\.datc$")
        versions = sorted([seen(*self.entries(self.sandbox)),
                           seen(*self.entries(self.sandbox, copies[1]))])
        self.assertEqual(versions, sorted([seen(GMAIL, STEAM, PAYPAL, FACEBOOK),
                                           seen(GMAIL, STEAM, PAYPAL, TWITTER)]))
        # The lock file each pivra-cli run left stays on its own computer.
        self.assertTrue(self.sandbox.exists(USER, "pivra.lock"))
        self.assertNotIn("pivra.lock", self.pair.a.global_names())


class MergeTest(TwoComputersCase):

    def test_a_window_closing_over_the_other_computers_change_merges_it(self):
        self.start_sync([GMAIL, YAHOO])
        a = self.launch_on(self.sandbox)
        self.log_in(a)
        self.wait_count(a, "2")

        self.import_rows(self.other, STEAM)
        self.pair.scan_and_wait_in_sync()

        self.add_entry(a, service="Facebook", usuario="ana.f", password="cinco")
        self.delete_entry(a, "Yahoo")
        self.wait_count(a, "2")
        self.close_and_end(a, merged=True)
        self.pair.scan_and_wait_in_sync()
        self.assert_both_hold([GMAIL, STEAM, FACEBOOK])

    def test_copies_syncthing_made_while_apart_are_merged_at_the_next_login(self):
        self.start_sync([GMAIL])
        self.pair.pause()
        self.import_rows(self.sandbox, STEAM)
        self.import_rows(self.other, PAYPAL)
        self.pair.scan()
        self.pair.resume()
        self.pair.scan_and_wait_in_sync()
        self.assertEqual(len(self.conflict_files(self.sandbox)), 2)

        a = self.launch_on(self.sandbox)
        self.select_user(a)
        self.type_password_and_enter(a, PASSWORD)
        box = a.box()
        self.assertTrue(box.text.startswith("Se encontr"), box.text)
        self.assertTrue(box.text.endswith("; ¿combinarla ahora?"), box.text)  # one copy
        box.press("Sí")
        told = a.box(after=box)
        self.assertTrue(told.text.startswith("Se combinó"), told.text)
        self.assertIn("1 entradas llegaron de la otra copia", told.text)
        told.press("Aceptar")
        a.window(acc.MAIN_TITLE)
        self.wait_count(a, "3")
        # The copies went once the merged list was stored.
        self.assertEqual(self.conflict_files(self.sandbox), [])
        self.close_and_end(a)
        self.pair.scan_and_wait_in_sync()
        self.assert_both_hold([GMAIL, STEAM, PAYPAL])

    def test_a_classic_window_closing_after_an_upgrade_elsewhere_stores_modern(self):
        self.start_sync([GMAIL])
        b = self.launch_on(self.other)
        self.log_in(b)
        self.wait_count(b, "1")
        self.add_entry(b, service="Facebook", usuario="ana.f", password="cinco")
        self.wait_count(b, "2")

        self.cli(self.sandbox, "upgrade", USER)
        self.import_rows(self.sandbox, STEAM)
        self.pair.scan_and_wait_in_sync()
        self.assertFalse(self.other.exists(USER, "vst.datc"))

        self.close_and_end(b, merged=True)
        self.pair.scan_and_wait_in_sync()
        self.assert_both_hold([GMAIL, STEAM, FACEBOOK], modern=True)


if __name__ == "__main__":
    unittest.main()
