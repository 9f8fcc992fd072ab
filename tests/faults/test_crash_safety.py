"""Crash safety of the vault store: a store killed (SIGKILL) at any moment
leaves vst.datc, and its backup copy, holding either the old list or the new
one, never anything else, and no temporary file that outlives the next store.

Hundreds of kills go to a small driver that stores a vault exactly as the
program does (VaultStore::OpenVault, then SaveVault); a few go to the real
program while it stores at the close of its main window. What the files hold
is checked against the independent writer (tools/pivra_vault.py): the program
writes a list byte for byte as that writer does, so equal bytes mean equal
lists; anything else is decrypted and read to say what it holds.
"""

import os
import random
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_support as fs  # noqa: E402
from fault_support import acc, harness, pv  # noqa: E402

DRIVER = os.environ.get("PIVRA_CRASH_DRIVER") or os.path.join(fs.BIN_DIR,
                                                              "pivra_crash_store_driver")
# About 3.4 MB: a store (vault and backup copy) takes about a tenth of a
# second, long enough for kills to land all over it.
DRIVER_ROWS = 20000
DRIVER_KILLS = int(os.environ.get("PIVRA_CRASH_KILLS") or "300")
# Kills of a store that goes to a conflict copy, and of one that merges.
CONFLICT_KILLS = max(10, DRIVER_KILLS // 15)
MERGE_KILLS = max(10, DRIVER_KILLS // 15)
PROGRAM_ROWS = 20000
PROGRAM_KILLS = 5
SEED = int(os.environ.get("PIVRA_CRASH_SEED") or time.time())
DRIVER_SECONDS = 10.0  # one driver run, whatever happens
CALIBRATION_RUNS = 4


def setUpModule():
    fs.start_xvfb()


def tearDownModule():
    fs.stop_xvfb()


class Vaults:
    """The two lists a store goes between, as the independent writer
    encrypts them, and what a pair of files on disk holds."""

    def __init__(self, old_rows, new_rows):
        self.old = pv.encrypt_vault(old_rows, fs.PASSWORD.encode())
        self.new = pv.encrypt_vault(new_rows, fs.PASSWORD.encode())
        self.old_rows = [r.as_tuple() for r in old_rows]
        self.new_rows = [r.as_tuple() for r in new_rows]

    def which(self, data):
        """"old", "new", or a description of what else the bytes are."""
        if data == self.old:
            return "old"
        if data == self.new:
            return "new"
        try:
            rows = [r.as_tuple() for r in pv.decrypt_vault(data, fs.PASSWORD.encode())]
        except Exception as error:  # whatever the damage, say what it is
            return "unreadable (%d bytes: %s)" % (len(data), error)
        if rows == self.old_rows:
            return "old"
        if rows == self.new_rows:
            return "new"
        return "another list of %d rows (%d bytes)" % (len(rows), len(data))

    def swapped(self):
        swapped = Vaults.__new__(Vaults)
        swapped.old, swapped.new = self.new, self.old
        swapped.old_rows, swapped.new_rows = self.new_rows, self.old_rows
        return swapped


class UserFiles:
    """One user's vault files under a program folder."""

    def __init__(self, app_dir, user=fs.USER):
        self.folder = os.path.join(app_dir, "Pivra_config", "users", user)
        self.vault = os.path.join(self.folder, "vst.datc")
        self.backup = os.path.join(self.folder, "bak", "vst.datc")

    def lay_out(self, vault, backup):
        os.makedirs(os.path.dirname(self.backup), exist_ok=True)
        fs.write_bytes(os.path.join(self.folder, "data.ini"), pv.data_ini(fs.PASSWORD.encode()))
        fs.write_bytes(self.vault, vault)
        fs.write_bytes(self.backup, backup)

    def contents(self):
        return fs.read_bytes(self.vault), fs.read_bytes(self.backup)

    def state(self, vaults):
        return vaults.which(fs.read_bytes(self.vault)), vaults.which(fs.read_bytes(self.backup))

    def temporaries(self):
        return fs.temporaries(self.folder, os.path.dirname(self.backup))


# The pairs (vault, backup) a store may leave when both held the old list:
# the vault is written before the backup copy is refreshed from it.
ALLOWED_STATES = {("old", "old"), ("new", "old"), ("new", "new")}


def check_store_outcome(before, after, old, new):
    """What a store from `old` to `new`, killed or not, left: "kept" (nothing
    replaced yet), "vault" (the vault replaced, the backup not yet) or "both".
    `before` and `after` are the (vault, backup) bytes; None when the files
    are not what such a store may leave."""
    vault, backup = after
    if vault not in (old, new) or backup not in (before[1], new):
        return None
    if vault == old:
        return "kept" if backup == before[1] else None
    return "both" if backup == new else "vault"


def read_line(proc, deadline):
    """One line of the driver's output, or "" at its end; bounded in time."""
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            raise harness.HarnessError("the driver said nothing within its time")
        if not select.select([proc.stdout], [], [], left)[0]:
            continue
        chunk = os.read(proc.stdout.fileno(), 1)
        if not chunk:
            break
        line += chunk
    return line.decode().strip()


class DriverRun:
    """The driver started on a folder, waiting until it is about to store.
    With `meanwhile`, the driver runs in its conflict mode: `meanwhile` is
    called between its load and its store (to change the vault on disk)."""

    def __init__(self, app_dir, meanwhile=None):
        self.deadline = time.monotonic() + DRIVER_SECONDS
        args = [DRIVER, app_dir + "/", fs.USER] + (["--conflict"] if meanwhile else [])
        self.proc = harness._spawn(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.proc.stdin.write(fs.PASSWORD.encode() + b"\n")
        self.proc.stdin.flush()
        if meanwhile is None:
            self.proc.stdin.close()
        opened = read_line(self.proc, self.deadline)
        if meanwhile is not None:
            meanwhile()
            self.proc.stdin.write(b"go\n")
            self.proc.stdin.close()
        storing = read_line(self.proc, self.deadline)
        if not opened.startswith("opened ") or storing != "storing":
            self.finish()
            raise harness.HarnessError("the driver did not get to its store: %r %r (%s)"
                                       % (opened, storing, self.stderr))

    def finish(self):
        """Lets it end (killed at its deadline); returns its exit status
        (negative: the signal that ended it)."""
        try:
            self.proc.wait(timeout=max(0.1, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
        harness._kill_group(self.proc)
        self.said = self.proc.stdout.read().decode(errors="replace")
        self.stderr = self.proc.stderr.read().decode(errors="replace")
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode

    def store_seconds(self):
        """How long the store took, when the driver got to say it."""
        for line in self.said.splitlines():
            if line.startswith("stored "):
                return int(line.split()[1]) / 1e6
        return None

    def let_finish(self):
        code = self.finish()
        if code != 0 or self.store_seconds() is None:
            raise harness.HarnessError("the store failed (%s): %s" % (code, self.stderr))
        return self.store_seconds()

    def kill_after(self, seconds):
        time.sleep(seconds)
        try:
            os.kill(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return self.finish()


class DriverKillTest(unittest.TestCase):
    """Many kills of a store made exactly as the program makes it."""

    def setUp(self):
        if not os.access(DRIVER, os.X_OK):
            self.skipTest("no crash driver at %s" % DRIVER)
        self.root = tempfile.mkdtemp(prefix="pivra-crash-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.app_dir = os.path.join(self.root, "app")
        self.files = UserFiles(self.app_dir)

    def test_a_killed_store_leaves_the_old_or_the_new_vault(self):
        rows = fs.large_vault(DRIVER_ROWS)
        vaults = Vaults(rows, fs.with_comment_marks(rows))
        self.files.lay_out(vaults.old, vaults.old)

        # Uninterrupted stores, back and forth: how long one takes, and that
        # the driver stores what the independent writer writes.
        took = []
        for _ in range(CALIBRATION_RUNS):
            took.append(DriverRun(self.app_dir).let_finish())
            self.assertEqual(self.files.state(vaults), ("new", "new"))
            self.assertEqual(self.files.contents(), (vaults.new, vaults.new))
            self.assertEqual(self.files.temporaries(), [])
            vaults = vaults.swapped()
        calibration_ms = statistics.median(took) * 1000

        rng = random.Random(SEED)
        outcomes = {"kept": 0, "vault": 0, "both": 0}
        kills = finished = 0
        left_behind = set()
        started = time.monotonic()
        runs = 0
        while kills < DRIVER_KILLS:
            runs += 1
            self.assertLessEqual(runs, 3 * DRIVER_KILLS, "the stores keep ending before the kill")
            # Stores that ran to their end keep the measure up to date.
            store_seconds = statistics.median(took[-CALIBRATION_RUNS:])
            before = self.files.contents()
            old = before[0]
            new = vaults.new if old == vaults.old else vaults.old
            # Spread over the whole store, a little past its usual end.
            delay = rng.uniform(0.0, store_seconds * 1.1)
            run = DriverRun(self.app_dir)
            code = run.kill_after(delay)
            outcome = check_store_outcome(before, self.files.contents(), old, new)
            if outcome is None:
                self.fail("kill %d after %.1f ms (seed %d) left vault, backup = %s"
                          % (kills + 1, delay * 1000, SEED, self.files.state(vaults)))
            if code == -signal.SIGKILL:
                kills += 1
                outcomes[outcome] += 1
            else:
                self.assertEqual((code, outcome), (0, "both"))
                finished += 1
                took.append(run.store_seconds())
            left_behind.update(self.files.temporaries())

        sys.stderr.write(
            "\n  %d kills (seed %d) over a store of %.0f ms (%d rows, %d bytes) in %.0f s, "
            "%d runs finished first; after a kill: nothing replaced %d, vault only %d, "
            "vault and backup %d; temporary files left: %d\n"
            % (kills, SEED, calibration_ms, DRIVER_ROWS, len(vaults.old),
               time.monotonic() - started, finished, outcomes["kept"], outcomes["vault"],
               outcomes["both"], len(left_behind)))
        # Kills landed before the vault was replaced and after the backup was.
        self.assertGreater(outcomes["kept"], 0)
        self.assertGreater(outcomes["both"], 0)

        # The next store clears what the killed ones left behind.
        DriverRun(self.app_dir).let_finish()
        self.assertEqual(self.files.contents()[0], self.files.contents()[1])
        self.assertEqual(self.files.temporaries(), [],
                         "%d temporary files of killed stores outlive the next store"
                         % len(self.files.temporaries()))


    def test_a_killed_store_that_merges_leaves_either_vault_whole(self):
        """Another computer stored the vault while it was open (one row gone,
        one added): the store merges. A kill at any moment leaves the vault as
        the other computer stored it or the whole merge, the backup old or
        merged, and the dated copy of the vault before the merge whole or
        absent."""
        rows = fs.large_vault(DRIVER_ROWS)
        new_rows = fs.with_comment_marks(rows)
        old = pv.encrypt_vault(rows, fs.PASSWORD.encode())
        extra = pv.Row({"servicio": b"Otra computadora", "usuario": b"ana", "password": b"x"},
                       imagen=3)
        elsewhere = pv.encrypt_vault(rows[1:] + [extra], fs.PASSWORD.encode())
        # By hand, from the merge rule: every row this session edited stays
        # (an edit outweighs the other side's deletion of the old value), and
        # the other side's new row follows them.
        merged = pv.encrypt_vault(new_rows + [extra], fs.PASSWORD.encode())
        bak = os.path.dirname(self.files.backup)

        def stored_elsewhere():
            fs.write_bytes(self.files.vault + ".sync", elsewhere)
            os.rename(self.files.vault + ".sync", self.files.vault)

        def dated_copies():
            return [fs.read_bytes(os.path.join(bak, n)) for n in sorted(os.listdir(bak))
                    if n.startswith("vst.datc.antes-de-combinar-")]

        def start_over():
            shutil.rmtree(self.files.folder, ignore_errors=True)
            self.files.lay_out(old, old)

        start_over()
        took = DriverRun(self.app_dir, stored_elsewhere).let_finish()
        self.assertEqual(self.files.contents(), (merged, merged))
        self.assertEqual(dated_copies(), [elsewhere])

        rng = random.Random(SEED)
        kills = runs = 0
        outcomes = {"not merged": 0, "merged": 0}
        while kills < MERGE_KILLS:
            runs += 1
            self.assertLessEqual(runs, 3 * MERGE_KILLS, "the stores keep ending before the kill")
            start_over()
            delay = rng.uniform(0.0, took * 1.2)
            code = DriverRun(self.app_dir, stored_elsewhere).kill_after(delay)
            vault, backup = self.files.contents()
            where = "kill after %.1f ms (seed %d)" % (delay * 1000, SEED)
            self.assertIn(vault, (elsewhere, merged), where)
            self.assertIn(backup, (old, merged) if vault == merged else (old,), where)
            self.assertIn(dated_copies(), ([], [elsewhere]), where)
            if code == -signal.SIGKILL:
                kills += 1
                outcomes["merged" if vault == merged else "not merged"] += 1
        sys.stderr.write("\n  %d kills of a store that merges (seed %d, store %.0f ms): "
                         "vault as stored elsewhere %d, merged %d\n"
                         % (kills, SEED, took * 1000, outcomes["not merged"],
                            outcomes["merged"]))
        self.assertGreater(outcomes["not merged"], 0)

    def test_a_killed_store_to_a_conflict_copy_leaves_both_files_and_a_whole_copy_or_none(self):
        """Another program replaced the vault, under a password this session
        does not have, while it was open: the store goes to a conflict copy,
        and a kill at any moment leaves the vault and the backup as they were
        and the copy whole or absent."""
        rows = fs.large_vault(DRIVER_ROWS)
        vaults = Vaults(rows, fs.with_comment_marks(rows))
        # What the other computer stored: a list of its own, under another password.
        elsewhere = pv.encrypt_vault(rows[1:], b"otra clave")
        folder = self.files.folder

        def replaced_by_a_sync_tool():
            fs.write_bytes(self.files.vault + ".sync", elsewhere)
            os.rename(self.files.vault + ".sync", self.files.vault)

        def conflict_copies():
            return sorted(n for n in os.listdir(folder) if n.startswith("vst.datc.conflicto-"))

        def start_over():
            self.files.lay_out(vaults.old, vaults.old)
            for name in conflict_copies():
                os.remove(os.path.join(folder, name))

        start_over()
        took = DriverRun(self.app_dir, replaced_by_a_sync_tool).let_finish()
        self.assertEqual(self.files.contents(), (elsewhere, vaults.old))
        copies = conflict_copies()
        self.assertEqual(len(copies), 1)
        self.assertRegex(copies[0], r"^vst\.datc\.conflicto-\d{8}-\d{6}$")
        self.assertEqual(fs.read_bytes(os.path.join(folder, copies[0])), vaults.new)
        self.assertEqual(self.files.temporaries(), [])

        rng = random.Random(SEED)
        kills = 0
        outcomes = {"no copy": 0, "whole copy": 0}
        runs = 0
        while kills < CONFLICT_KILLS:
            runs += 1
            self.assertLessEqual(runs, 3 * CONFLICT_KILLS, "the stores keep ending before the kill")
            start_over()
            # The copy appears at the very end of the store: reach a little past it.
            delay = rng.uniform(0.0, took * 1.3)
            code = DriverRun(self.app_dir, replaced_by_a_sync_tool).kill_after(delay)
            self.assertEqual(self.files.contents(), (elsewhere, vaults.old),
                             "kill after %.1f ms (seed %d)" % (delay * 1000, SEED))
            copies = [fs.read_bytes(os.path.join(folder, n)) for n in conflict_copies()]
            self.assertIn(copies, ([], [vaults.new]),
                          "kill after %.1f ms (seed %d) left %s" % (
                              delay * 1000, SEED, [vaults.which(c) for c in copies]))
            if code == -signal.SIGKILL:
                kills += 1
                outcomes["whole copy" if copies else "no copy"] += 1
        sys.stderr.write("\n  %d kills of a store to a conflict copy (seed %d, store %.0f ms): "
                         "no copy %d, whole copy %d\n"
                         % (kills, SEED, took * 1000, outcomes["no copy"], outcomes["whole copy"]))
        self.assertGreater(outcomes["no copy"], 0)

        # The next store of the vault (readable again) clears what the killed
        # ones left behind.
        fs.write_bytes(self.files.vault, vaults.old)
        DriverRun(self.app_dir).let_finish()
        self.assertEqual(self.files.temporaries(), [])


class ProgramKillTest(acc.PivraCase):
    """A few kills of the real program while it stores at closing."""

    def test_the_program_killed_while_closing_leaves_the_old_or_the_new_vault(self):
        rows = fs.large_vault(PROGRAM_ROWS)
        # The user deletes the first entry and closes.
        vaults = Vaults(rows, rows[1:])
        files = UserFiles(self.sandbox.app_dir)
        rng = random.Random(SEED)
        close_seconds = None
        states = []
        for run in range(PROGRAM_KILLS + 1):
            files.lay_out(vaults.old, vaults.old)
            app = self.delete_first_entry(len(rows))
            asked = time.monotonic()
            self.close_main_window(app)
            if close_seconds is None:  # the first run measures a whole close
                self.assertEqual(app.wait_exit(), 0)
                close_seconds = time.monotonic() - asked
                self.assertEqual(files.state(vaults), ("new", "new"))
                self.assertEqual(files.contents(), (vaults.new, vaults.new))
                self.assertEqual(files.temporaries(), [])
                continue
            # Kills spread over the close (its last tenth is the program's
            # exit): one in each part of it.
            share = close_seconds * 0.9 / PROGRAM_KILLS
            delay = rng.uniform((run - 1) * share, run * share)
            time.sleep(max(0.0, delay - (time.monotonic() - asked)))
            os.kill(app.proc.pid, signal.SIGKILL)
            code = app.exit_code(seconds=10)
            state = files.state(vaults)
            states.append((round(delay * 1000), code, state))
            self.assertIn(state, ALLOWED_STATES, "kill after %.0f ms (seed %d)"
                          % (delay * 1000, SEED))
        sys.stderr.write("\n  program: close takes %.0f ms; kills (ms, exit, vault/backup): %s\n"
                         % (close_seconds * 1000, states))
        left = files.temporaries()
        # What a store killed while writing leaves, whether or not these
        # kills happened to: a part-written temporary file beside each file.
        for target in (files.vault, files.backup):
            fs.write_bytes(os.path.join(os.path.dirname(target), ".vst.datc.tmp-k1LLed"),
                           vaults.new[:len(vaults.new) // 2])

        # Whatever the kills left, the next run opens the vault and its close
        # stores it and leaves no temporary file.
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(len(rows) - 1) if states[-1][2][0] == "new" else str(len(rows)))
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(files.temporaries(), [],
                         "still there after the next store (the kills left %s)" % left)

    def delete_first_entry(self, count):
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(count))
        app.table("Entradas").select_row(0, only=False)
        app.press("push button", "Eliminar")
        self.answer(app, "Are you sure you want to delete this items ?", "Sí")
        self.wait_count(app, str(count - 1))
        return app


if __name__ == "__main__":
    unittest.main(verbosity=2)
