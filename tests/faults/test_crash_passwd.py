"""Crash safety of a change of the master password: a change killed (SIGKILL)
at any moment leaves a user who logs in with the old password or the new one
and sees every entry, in the vault and in its backup copy.

The kills go to a small driver that changes the password exactly as
`pivra-cli passwd` does (tests/faults/crash_passwd_driver.cpp); it says when
its key derivations, which write nothing, are done, and the kills are spread
over what follows. After each kill the independent readers in tools/ tell
which password data.ini takes and read the files with it, and the user logs
in through `pivra-cli export` (the login check and vault store the windows
use). No window is involved: no display is needed.

    test_crash_passwd.py <pivra_crash_passwd_driver> <pivra-cli>
"""

import json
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pivra_modern as pm  # noqa: E402

DRIVER = None
CLI = None
USER = "ana"
OLD = "clave vieja ñ"
NEW = "clave nueva €"
VAULT_ROWS = 8000
BACKUP_ROWS = 2000
KILLS = int(os.environ.get("PIVRA_PASSWD_KILLS") or "30")
SEED = int(os.environ.get("PIVRA_CRASH_SEED") or time.time())
DRIVER_SECONDS = 30.0
CALIBRATION_RUNS = 3
VAULT = "vst.datx"
BACKUP = os.path.join("bak", "vst.datx")


class DriverRun:
    """The driver started on a config folder, waiting until its keys are
    derived."""

    def __init__(self, config):
        self.deadline = time.monotonic() + DRIVER_SECONDS
        exe_folder = os.path.dirname(config) + "/"
        self.proc = subprocess.Popen([DRIVER, exe_folder, USER], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.proc.stdin.write(("%s\n%s\n" % (OLD, NEW)).encode())
        self.proc.stdin.close()
        self.said = self.stderr = ""
        line = self.read_line()
        if line != "changing":
            self.finish()
            raise AssertionError("the driver did not get to its change: %r (%s)"
                                 % (line, self.stderr))

    def read_line(self):
        line = b""
        while not line.endswith(b"\n"):
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("the driver said nothing within its time")
            if not select.select([self.proc.stdout], [], [], left)[0]:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 1)
            if not chunk:
                break
            line += chunk
        return line.decode().strip()

    def finish(self):
        """Lets it end (killed at its deadline); its exit status."""
        try:
            self.proc.wait(timeout=max(0.1, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.said = self.proc.stdout.read().decode(errors="replace")
        self.stderr = self.proc.stderr.read().decode(errors="replace")
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode

    def kill_after(self, seconds):
        time.sleep(seconds)
        try:
            os.kill(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return self.finish()

    def wait_until(self, condition):
        """Returns once `condition()` holds or the driver has ended."""
        while not condition() and self.proc.poll() is None:
            if time.monotonic() > self.deadline:
                raise AssertionError("the driver never got there")
            time.sleep(0.0005)

    def change_seconds(self):
        for line in self.said.splitlines():
            if line.startswith("changed "):
                return int(line.split()[1]) / 1e6
        return None

    def let_finish(self):
        code = self.finish()
        if code != 0 or self.change_seconds() is None:
            raise AssertionError("the change failed (%s): %s" % (code, self.stderr))
        return self.change_seconds()


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ModernUser:
    """A modern user's folder under OLD, written once by the independent
    writer and laid out again before every change."""

    def __init__(self, root):
        self.config = os.path.join(root, "Pivra_config")
        self.folder = os.path.join(self.config, "users", USER)
        vault, backup = pm.sample_rows(VAULT_ROWS), pm.sample_rows(BACKUP_ROWS)
        self.rows = {VAULT: [r.as_tuple() for r in vault],
                     BACKUP: [r.as_tuple() for r in backup]}
        pm.write_user(self.folder, vault, OLD.encode(), *pm.SMALLEST, backup_rows=backup)
        self.files = {rel: read(self.path(rel)) for rel in ("data.ini", VAULT, BACKUP)}

    def path(self, *rel):
        return os.path.join(self.folder, *rel)

    def lay_out(self):
        shutil.rmtree(self.folder)
        os.makedirs(self.path("bak"))
        for rel, data in self.files.items():
            with open(self.path(rel), "wb") as f:
                f.write(data)
            os.chmod(self.path(rel), 0o600)

    def names(self):
        """The user's files, but the lock file and the version records."""
        return sorted(os.path.relpath(os.path.join(root, n), self.folder)
                      for root, _, files in os.walk(self.folder) for n in files
                      if n != "pivra.lock" and not n.endswith(".rec"))

    def password(self):
        """The password data.ini takes now, as the independent reader says."""
        ini = read(self.path("data.ini"))
        takes = [p for p in (OLD, NEW) if pm.check_data_ini(ini, p.encode())]
        return takes[0] if len(takes) == 1 else "data.ini takes %d of the two" % len(takes)

    def check_files(self, password):
        """Each vault file, or (between data.ini's switch and its replacement)
        its re-sealed copy, holds its rows under `password`."""
        for rel, expected in self.rows.items():
            try:
                rows = pm.read_vault(read(self.path(rel)), password.encode())
            except pm.Tampered:
                rows = pm.read_vault(read(self.path(rel) + ".nueva"), password.encode())
            if [r.as_tuple() for r in rows] != expected:
                return "%s holds %d rows, not its %d" % (rel, len(rows), len(expected))
        return None

    def unchanged(self):
        """The files as laid out, byte for byte."""
        for rel, data in self.files.items():
            if read(self.path(rel)) != data:
                return "%s changed while data.ini still takes the old password" % rel
        return None

    def cli(self, password, *args):
        return subprocess.run([CLI, "--config", self.config, *args],
                              input=(password + "\n").encode(), capture_output=True, timeout=120)

    def export(self, password, *options):
        """Logs in through pivra-cli and exports: the JSON lines."""
        result = self.cli(password, "export", USER, *options)
        if result.returncode != 0:
            return "export failed (%d): %s" % (result.returncode, result.stderr.decode())
        return result.stdout.decode().splitlines()


class PasswordChangeKillTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="pivra-passwd-kills-")
        self.addCleanup(shutil.rmtree, self.root)

    def test_a_killed_change_leaves_a_user_who_logs_in_and_sees_every_entry(self):
        user = ModernUser(self.root)
        exported = {options: user.export(OLD, *options) for options in ((), ("--backup",))}
        self.assertEqual(len(exported[()]), VAULT_ROWS, exported[()])

        # Uninterrupted changes: how long one takes, and how long it runs on
        # once the new backup copy is there (data.ini is replaced in that time).
        took, tails = [], []
        for _ in range(CALIBRATION_RUNS):
            user.lay_out()
            run = DriverRun(user.config)
            run.wait_until(lambda: os.path.exists(user.path(BACKUP) + ".nueva"))
            seen = time.monotonic()
            took.append(run.let_finish())
            tails.append(time.monotonic() - seen)
            self.assertEqual(user.names(), [BACKUP, "data.ini", VAULT])
            self.assertEqual(user.password(), NEW)
            self.assertIsNone(user.check_files(NEW))
        change_seconds = statistics.median(took)
        late_seconds = max(tails) * 1.2

        rng = random.Random(SEED)
        outcomes = {}
        kills = runs = finished = 0
        started = time.monotonic()
        while kills < KILLS:
            runs += 1
            self.assertLessEqual(runs, 3 * KILLS, "the changes keep ending before the kill")
            user.lay_out()
            run = DriverRun(user.config)
            mode = ("anywhere", "late", "anywhere", "at the switch")[runs % 4]
            if mode == "anywhere":
                delay = rng.uniform(0.0, change_seconds * 1.1)
            elif mode == "late":
                run.wait_until(lambda: os.path.exists(user.path(BACKUP) + ".nueva"))
                delay = rng.uniform(0.0, late_seconds)
            else:
                # As soon as data.ini is the new one: the old files are still
                # in place.
                run.wait_until(lambda: read(user.path("data.ini")) != user.files["data.ini"])
                delay = 0.0
            code = run.kill_after(delay)
            where = "kill %d (%s, %.1f ms; seed %d)" % (kills + 1, mode, delay * 1000, SEED)
            password = user.password()
            self.assertIn(password, (OLD, NEW), where)
            problem = user.check_files(password)
            if problem is None and password == OLD:
                problem = user.unchanged()
            self.assertIsNone(problem, where)
            # The login the user makes next: that password, every entry.
            for options, lines in exported.items():
                self.assertEqual(user.export(password, *options), lines, where)
            left = [n for n in user.names() if n.endswith(".nueva")]
            outcome = ("old" if password == OLD else "new") + (", copies left" if left else "")
            if code == -signal.SIGKILL:
                kills += 1
                outcomes[outcome] = outcomes.get(outcome, 0) + 1
            else:
                self.assertEqual((code, outcome), (0, "new"), where + ": " + run.stderr)
                finished += 1

        sys.stderr.write(
            "\n  %d kills (seed %d) over a change of %.0f ms (%d + %d rows; the last %.0f ms"
            " after the new backup copy) in %.0f s, %d runs finished first; after a kill: %s\n"
            % (kills, SEED, change_seconds * 1000, VAULT_ROWS, BACKUP_ROWS,
               late_seconds / 1.2 * 1000, time.monotonic() - started, finished, outcomes))
        # Kills landed before the switch and after it.
        self.assertGreater(sum(n for o, n in outcomes.items() if o.startswith("old")), 0)
        self.assertGreater(sum(n for o, n in outcomes.items() if o.startswith("new")), 0)

        # Whatever the last kill left: a change run to its end, then a store
        # (which refreshes the backup copy from the vault), leave the vault
        # and its copy alone, under the new password.
        if user.password() == OLD:
            DriverRun(user.config).let_finish()
        # An import that adds nothing stores nothing: the store comes from one new entry.
        one = os.path.join(self.root, "una.jsonl")
        with open(one, "w") as f:
            f.write('{"servicio": "Tras el cambio", "usuario": "ana", "password": "x"}\n')
        stored = user.cli(NEW, "import", USER, one)
        self.assertEqual(stored.returncode, 0, stored.stderr.decode())
        self.assertEqual(user.names(), [BACKUP, "data.ini", VAULT])
        for options in ((), ("--backup",)):
            after = user.export(NEW, *options)
            self.assertEqual(after[:-1], exported[()], options)
            self.assertIn("Tras el cambio", after[-1])


if __name__ == "__main__":
    DRIVER, CLI = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
