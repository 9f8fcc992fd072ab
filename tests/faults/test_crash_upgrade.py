"""Crash safety of the upgrade to the modern form: an upgrade killed (SIGKILL)
at any moment leaves a user who logs in with the same password and sees every
entry, in the vault and in its backup copy: still classic with the old files
untouched, or modern with both new files complete.

The kills go to a small driver that upgrades exactly as `pivra-cli upgrade`
does (tests/faults/crash_upgrade_driver.cpp); it says when the key derivation,
which writes nothing, is done, and the kills are spread over what follows.
After each kill the user logs in through `pivra-cli export` (the login check
and vault store the windows use) and the files are read with the independent
readers in tools/. At the end the next store clears what the kills left, and
the real program logs in.
"""

import json
import os
import random
import signal
import statistics
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_support as fs  # noqa: E402
from fault_support import acc, harness, pv  # noqa: E402
from test_crash_safety import DriverRun, read_line  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pivra_modern as pm  # noqa: E402

DRIVER = os.environ.get("PIVRA_UPGRADE_DRIVER") or os.path.join(fs.BIN_DIR,
                                                                "pivra_crash_upgrade_driver")
CLI = os.path.join(fs.BIN_DIR, "pivra-cli")
VAULT_ROWS = 8000
BACKUP_ROWS = 2000
KILLS = int(os.environ.get("PIVRA_UPGRADE_KILLS") or "24")
SEED = int(os.environ.get("PIVRA_CRASH_SEED") or time.time())
DRIVER_SECONDS = 30.0
CALIBRATION_RUNS = 3
# The independent modern reader costs an Argon2id run: every few kills.
MODERN_READ_EVERY = 4


def setUpModule():
    fs.start_xvfb()


def tearDownModule():
    fs.stop_xvfb()


class UpgradeRun:
    """The driver started on a folder, waiting until its keys are derived."""

    def __init__(self, app_dir):
        self.deadline = time.monotonic() + DRIVER_SECONDS
        self.proc = harness._spawn([DRIVER, app_dir + "/", fs.USER], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.proc.stdin.write(fs.PASSWORD.encode() + b"\n")
        self.proc.stdin.close()
        line = read_line(self.proc, self.deadline)
        if line != "upgrading":
            self.finish()
            raise harness.HarnessError("the driver did not get to its upgrade: %r (%s)"
                                       % (line, self.stderr))

    finish = DriverRun.finish
    kill_after = DriverRun.kill_after

    def wait_for(self, path):
        """Returns once `path` exists or the driver has ended."""
        while not os.path.exists(path) and self.proc.poll() is None:
            if time.monotonic() > self.deadline:
                raise harness.HarnessError("the driver never wrote %s" % path)
            time.sleep(0.001)

    def wait_for_modern(self, user):
        """Returns once data.ini is the modern one or the driver has ended."""
        while self.proc.poll() is None:
            try:
                if b"kdf=" in fs.read_bytes(user.path("data.ini")):
                    return
            except OSError:
                pass
            if time.monotonic() > self.deadline:
                raise harness.HarnessError("the driver never replaced data.ini")

    def seconds_after(self, path):
        """Waits for `path`, then for the driver's end: how long it ran on."""
        self.wait_for(path)
        seen = time.monotonic()
        self.proc.wait(timeout=max(0.1, self.deadline - seen))
        return time.monotonic() - seen

    def upgrade_seconds(self):
        for line in self.said.splitlines():
            if line.startswith("upgraded "):
                return int(line.split()[1]) / 1e6
        return None

    def let_finish(self):
        code = self.finish()
        if code != 0 or self.upgrade_seconds() is None:
            raise harness.HarnessError("the upgrade failed (%s): %s" % (code, self.stderr))
        return self.upgrade_seconds()


class ClassicUser:
    """A classic user's folder, laid out again before every upgrade."""

    def __init__(self, app_dir):
        self.app_dir = app_dir
        self.folder = os.path.join(app_dir, "Pivra_config", "users", fs.USER)
        rows = fs.large_vault(VAULT_ROWS)
        backup = fs.with_comment_marks(fs.large_vault(BACKUP_ROWS))
        self.rows = [r.as_tuple() for r in rows]
        self.backup_rows = [r.as_tuple() for r in backup]
        self.files = {
            "data.ini": pv.data_ini(fs.PASSWORD.encode()),
            "vst.datc": pv.encrypt_vault(rows, fs.PASSWORD.encode()),
            os.path.join("bak", "vst.datc"): pv.encrypt_vault(backup, fs.PASSWORD.encode()),
        }
        self.exported = [json.dumps(r) for r in self.export_rows(rows)]

    @staticmethod
    def export_rows(rows):
        out = []
        for row in rows:
            item = {name: row.fields[name].decode() for name in pv.FIELDS[1:]}
            item["imagen"] = row.imagen
            out.append(item)
        return out

    def lay_out(self):
        for root, dirs, files in os.walk(self.folder, topdown=False):
            for name in files:
                os.remove(os.path.join(root, name))
        os.makedirs(os.path.join(self.folder, "bak"), exist_ok=True)
        for rel, data in self.files.items():
            fs.write_bytes(os.path.join(self.folder, rel), data)

    def path(self, *rel):
        return os.path.join(self.folder, *rel)

    def names(self):
        """The user's files, but the lock file (see user_lock.h), which stays,
        and the records of versions beside the backup, which hold no entry."""
        return sorted(os.path.relpath(os.path.join(root, n), self.folder)
                      for root, _, files in os.walk(self.folder) for n in files
                      if n != "pivra.lock" and not n.endswith(".rec"))

    def form(self):
        """"classic", "modern" or a description of a data.ini that is neither."""
        ini = fs.read_bytes(self.path("data.ini"))
        values = pm.read_data_ini(ini)
        if "kdf" in values:
            return "modern"
        if pv.verify_data_ini(ini, fs.PASSWORD.encode()):
            return "classic"
        return "a data.ini that verifies nothing: %r" % ini[:200]

    def check_classic(self):
        """The old files, byte for byte as laid out."""
        for rel, data in self.files.items():
            if fs.read_bytes(self.path(rel)) != data:
                return "%s changed while the user is still classic" % rel
        return None

    def check_modern(self, read_vaults):
        """Both new files complete, read by the independent reader."""
        ini = fs.read_bytes(self.path("data.ini"))
        if not pm.check_data_ini(ini, fs.PASSWORD.encode()):
            return "the modern data.ini does not verify the password"
        if not read_vaults:
            return None
        for rel, expected in (("vst.datx", self.rows),
                              (os.path.join("bak", "vst.datx"), self.backup_rows)):
            rows = [r.as_tuple() for r in pm.read_vault(fs.read_bytes(self.path(rel)),
                                                        fs.PASSWORD.encode())]
            if rows != expected:
                return "%s holds %d rows, not its %d" % (rel, len(rows), len(expected))
        return None

    def export(self, *options):
        """Logs in through pivra-cli and exports: the JSON lines."""
        result = subprocess.run(
            [CLI, "--config", os.path.join(self.app_dir, "Pivra_config"), "export", fs.USER,
             *options], input=fs.PASSWORD.encode() + b"\n", capture_output=True, timeout=60)
        if result.returncode != 0:
            return "export failed (%d): %s" % (result.returncode, result.stderr.decode())
        return [json.dumps({k: v for k, v in json.loads(line).items() if k != "columna0"})
                for line in result.stdout.decode().splitlines()]


class UpgradeKillTest(acc.PivraCase):
    # Every upgrade and every login after a kill costs an Argon2id run: on a
    # busy machine the test outlasts the acceptance cases' limit. The suite's
    # own overall limit still bounds it.
    TEST_SECONDS = 420

    def setUp(self):
        super().setUp()
        self.watchdog.stop()
        self.watchdog = harness.Watchdog(self.id(), self.TEST_SECONDS)
        self.addCleanup(self.watchdog.stop)

    def test_a_killed_upgrade_leaves_a_user_who_logs_in_and_sees_every_entry(self):
        for program in (DRIVER, CLI):
            if not os.access(program, os.X_OK):
                self.skipTest("not built: %s" % program)
        user = ClassicUser(self.sandbox.app_dir)
        backup_exported = [json.dumps(r) for r in ClassicUser.export_rows(
            fs.with_comment_marks(fs.large_vault(BACKUP_ROWS)))]

        # Uninterrupted upgrades: how long one takes, and how long it runs on
        # once the new backup file is there (data.ini is replaced in that time).
        took, tails = [], []
        for _ in range(CALIBRATION_RUNS):
            user.lay_out()
            run = UpgradeRun(user.app_dir)
            tails.append(run.seconds_after(user.path("bak", "vst.datx")))
            took.append(run.let_finish())
            self.assertEqual(user.names(), ["bak/vst.datx", "data.ini", "vst.datx"])
            self.assertIsNone(user.check_modern(read_vaults=True))
        upgrade_seconds = statistics.median(took)
        late_seconds = max(tails) * 1.2

        rng = random.Random(SEED)
        outcomes = {"classic": 0, "modern, old files left": 0, "modern": 0}
        kills = runs = finished = 0
        started = time.monotonic()
        while kills < KILLS:
            runs += 1
            self.assertLessEqual(runs, 3 * KILLS, "the upgrades keep ending before the kill")
            user.lay_out()
            run = UpgradeRun(user.app_dir)
            mode = ("anywhere", "late", "anywhere", "at the switch")[runs % 4]
            if mode == "anywhere":
                delay = rng.uniform(0.0, upgrade_seconds * 1.1)
            elif mode == "late":
                # data.ini is replaced last, once both new files are written
                # and read back; its moment varies with the load.
                run.wait_for(user.path("bak", "vst.datx"))
                delay = rng.uniform(0.0, late_seconds)
            else:
                # As soon as data.ini is the new one: the old files may still
                # be there.
                run.wait_for_modern(user)
                delay = 0.0
            code = run.kill_after(delay)
            where = "kill %d (%s, %.1f ms; seed %d)" % (kills + 1, mode, delay * 1000, SEED)
            form = user.form()
            if form == "classic":
                problem = user.check_classic()
                outcome = "classic"
            elif form == "modern":
                problem = user.check_modern(read_vaults=kills % MODERN_READ_EVERY == 0)
                left = set(user.names()) - {"bak/vst.datx", "data.ini", "vst.datx"}
                outcome = "modern, old files left" if left else "modern"
            else:
                problem, outcome = form, None
            self.assertIsNone(problem, where)
            # The login the user makes next: the same password, every entry.
            self.assertEqual(user.export(), user.exported, where)
            if code == -signal.SIGKILL:
                kills += 1
                outcomes[outcome] += 1
            else:
                self.assertEqual((code, outcome), (0, "modern"), where)
                finished += 1
        self.assertEqual(user.export("--backup"), backup_exported)

        sys.stderr.write(
            "\n  %d upgrade kills (seed %d) over an upgrade of %.0f ms (%d + %d rows; the last"
            " %.0f ms after the new backup file) in %.0f s, %d runs finished first;"
            " after a kill: %s\n"
            % (kills, SEED, upgrade_seconds * 1000, VAULT_ROWS, BACKUP_ROWS,
               late_seconds / 1.2 * 1000, time.monotonic() - started, finished, outcomes))
        # Kills landed before the switch and after it.
        self.assertGreater(outcomes["classic"], 0)
        self.assertGreater(outcomes["modern"] + outcomes["modern, old files left"], 0)

        # Whatever the last kill left: after an upgrade killed just past its
        # switch, the next store removes the old files and any temporary one.
        if user.form() == "classic":
            UpgradeRun(user.app_dir).let_finish()
        for rel in ("vst.datc", os.path.join("bak", "vst.datc"), "vst.dat"):
            fs.write_bytes(user.path(rel), user.files.get(rel, b"old"))
        DriverRun(user.app_dir).let_finish()
        self.assertEqual(user.names(), ["bak/vst.datx", "data.ini", "vst.datx"])

        # And the real program logs in with the same password.
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(VAULT_ROWS))


if __name__ == "__main__":
    unittest.main(verbosity=2)
