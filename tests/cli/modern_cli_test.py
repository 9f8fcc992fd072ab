"""pivra-cli on users in the modern form, `upgrade` and `passwd`. The modern files are
made and read with tools/pivra_modern.py (python3-nacl and hashlib), the
classic ones with tools/pivra_vault.py: nothing is shared with the program."""

import base64
import datetime
import fcntl
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import pivra_modern as pm  # noqa: E402
import pivra_review_marks as marks  # noqa: E402
import pivra_vault as pv  # noqa: E402

CLI = None
PASSWORD = "clave-maestra ñ"
NEW_PASSWORD = "otra clave €"
# What passwd reads from a pipe: the current password, then the new one twice.
PASSWD_INPUT = "%s\n%s\n%s\n" % (PASSWORD, NEW_PASSWORD, NEW_PASSWORD)
TAMPERED = "La base de datos fue modificada o está dañada; no se abrió."


def rows_json(rows):
    """What `export` prints for rows, as the independent model says."""
    out = []
    for row in rows:
        item = {name: row.fields[name].decode() for name in ("columna0",) + pv.FIELDS[1:]}
        item["imagen"] = row.imagen
        out.append(item)
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ModernCliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pivra-cli-modern-")
        self.config = os.path.join(self.dir, "Pivra_config")
        os.makedirs(os.path.join(self.config, "users"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def folder(self, name):
        return os.path.join(self.config, "users", name)

    def add_classic(self, name, rows=None, backup_rows=None):
        folder = self.folder(name)
        os.makedirs(os.path.join(folder, "bak"))
        with open(os.path.join(folder, "data.ini"), "wb") as f:
            f.write(pv.data_ini(PASSWORD.encode()))
        for rel, content in (("vst.datc", rows), (os.path.join("bak", "vst.datc"), backup_rows)):
            if content is not None:
                with open(os.path.join(folder, rel), "wb") as f:
                    f.write(pv.encrypt_vault(content, PASSWORD.encode()))
        return folder

    def add_modern(self, name, rows, backup_rows=None):
        folder = self.folder(name)
        pm.write_user(folder, rows, PASSWORD.encode(), *pm.SMALLEST, backup_rows=backup_rows)
        return folder

    def run_cli(self, *args, stdin=PASSWORD + "\n"):
        return subprocess.run([CLI, "--config", self.config, *args], input=stdin.encode(),
                              capture_output=True, timeout=120)

    def export(self, user, *options):
        result = self.run_cli("export", user, *options)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return [json.loads(line) for line in result.stdout.decode().splitlines()]

    def snapshot(self):
        """Every file's bytes, but the empty lock file a writer leaves behind."""
        out = {}
        for root, _, files in os.walk(self.dir):
            for name in files:
                if name != "pivra.lock":
                    out[os.path.join(root, name)] = read(os.path.join(root, name))
        return out

    def test_a_user_written_by_the_independent_writer_is_checked_and_exported(self):
        rows, backup = pm.sample_rows(5), pm.sample_rows(2)
        folder = self.add_modern("ana", rows, backup)
        before = self.snapshot()
        self.assertEqual(self.run_cli("check", "ana").returncode, 0)
        for wrong in ("otra\n", "\n", PASSWORD.upper() + "\n"):
            self.assertEqual(self.run_cli("check", "ana", stdin=wrong).returncode, 1)
        self.assertEqual(self.export("ana"), rows_json(rows))
        self.assertEqual(self.export("ana", "--backup"), rows_json(backup))
        for options in ((), ("--backup",)):
            audit = self.run_cli("audit", "ana", "--format", "jsonl", *options)
            self.assertEqual(audit.returncode, 0, audit.stderr.decode())
            for line in audit.stdout.decode().splitlines():
                self.assertIn("problems", json.loads(line))
        self.assertEqual(self.run_cli("audit", "ana", stdin="otra\n").returncode, 1)
        self.assertEqual(self.snapshot(), before)

        # A conflict copy, sealed like the vault under the user's salt.
        salt = base64.b64decode(pm.read_data_ini(read(os.path.join(folder, "data.ini")))["salt"])
        copy = pm.write_vault(rows[:1], PASSWORD.encode(), salt, *pm.SMALLEST)
        name = "vst.datx.conflicto-20261214-101500"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(copy)
        self.assertEqual(self.export("ana", "--file", name), rows_json(rows[:1]))
        tampered = bytearray(copy)
        tampered[-1] ^= 1
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes(tampered))
        result = self.run_cli("export", "ana", "--file", name)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertIn(TAMPERED, result.stderr.decode())

    # Refused before any derivation: what was asked (32 passes over 4 GiB)
    # would take minutes and more memory than many computers have.
    def test_audit_reads_marks_keyed_from_the_vault_key(self):
        today = datetime.date.today().strftime("%d/%m/%Y").encode()
        rows = [pv.Row({"servicio": b"Gmail", "password": b"123456", "creado": today}, imagen=2),
                pv.Row({"servicio": b"Yahoo", "password": b"123456", "creado": today}, imagen=4)]
        folder = self.add_modern("ana", rows)
        salt = base64.b64decode(pm.read_data_ini(read(os.path.join(folder, "data.ini")))["salt"])
        vault_key, _ = pm.derive(PASSWORD.encode(), salt, *pm.SMALLEST)
        entries = [(rows[0].fields, rows[0].imagen)]
        for file, listed in ((marks.marks_file(entries, vault_key=vault_key), [1]),
                             # The classic derivation of the same password is not this user's.
                             (marks.marks_file(entries, password=PASSWORD.encode()), [0, 1])):
            with open(os.path.join(folder, "norevisar.dat"), "wb") as f:
                f.write(file)
            audit = self.run_cli("audit", "ana", "--format", "jsonl")
            self.assertEqual(audit.returncode, 0, audit.stderr.decode())
            lines = [json.loads(line) for line in audit.stdout.decode().splitlines()]
            self.assertEqual([x["index"] for x in lines], listed)
            self.assertEqual(lines[-1]["problems"], ["weak", "reused"])
            self.assertEqual(lines[-1]["reused_group"], 1)

    def test_settings_beyond_the_ceiling_are_refused_at_once_as_damaged(self):
        folder = self.add_modern("ana", pm.sample_rows(1))
        path = os.path.join(folder, "data.ini")
        text = read(path).decode("latin-1")
        text = re.sub(r"opslimit=\d+", "opslimit=32", text)
        text = re.sub(r"memlimit=\d+", "memlimit=4294967296", text)
        with open(path, "wb") as f:
            f.write(text.encode("latin-1"))
        for command in ("check", "export"):
            result = self.run_cli(command, "ana")
            self.assertEqual(result.returncode, 2, result.stderr.decode())
            self.assertIn("parecen dañados", result.stderr.decode())
            self.assertEqual(result.stdout, b"")

    def test_a_classic_data_ini_beside_a_modern_vault_is_refused_not_an_empty_list(self):
        folder = self.add_modern("ana", pm.sample_rows(2))
        # An old data.ini came back (a sync tool, a copy restored by hand).
        with open(os.path.join(folder, "data.ini"), "wb") as f:
            f.write(pv.data_ini(PASSWORD.encode()))
        source = os.path.join(self.dir, "in.jsonl")
        with open(source, "w") as f:
            f.write('{"servicio": "Paypal", "password": "a"}\n')
        before = self.snapshot()
        for args in (("export", "ana"), ("import", "ana", source)):
            result = self.run_cli(*args)
            self.assertEqual(result.returncode, 2, result.stderr.decode())
            self.assertEqual(result.stdout, b"")
            self.assertIn("cifrado moderno (vst.datx), pero su data.ini es del cifrado clásico",
                          result.stderr.decode())
        self.assertEqual(self.snapshot(), before)
        self.assertFalse(os.path.exists(os.path.join(folder, "vst.datc")))

    def test_upgrade_converts_both_files_and_export_gives_the_same_entries(self):
        rows, backup = pm.sample_rows(300), pm.sample_rows(7)
        folder = self.add_classic("ana", rows, backup)
        with open(os.path.join(folder, "vst.dat"), "wb") as f:
            f.write(pv.write_stream([]))
        exported = self.export("ana")
        before = self.snapshot()

        wrong = self.run_cli("upgrade", "ana", stdin="otra\n")
        self.assertEqual(wrong.returncode, 1)
        self.assertEqual(self.snapshot(), before)

        result = self.run_cli("upgrade", "ana")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        # pivra.lock: the user's lock, held while the command worked.
        self.assertEqual(sorted(os.listdir(folder)), ["bak", "data.ini", "pivra.lock", "vst.datx"])
        # Beside the backup, the records a later merge compares with: one per
        # file written and one per classic file it came from, named after the
        # bytes' digest and a tag of the keys.
        bak = os.listdir(os.path.join(folder, "bak"))
        self.assertEqual([n for n in bak if not n.endswith(".rec")], ["vst.datx"])
        records = [n for n in bak if re.fullmatch(r"vst-[0-9a-f]{32}-[0-9a-f]{8}\.rec", n)]
        self.assertEqual(len(records), 4)
        for rel in ("vst.datx", os.path.join("bak", "vst.datx")):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, rel)).st_mode), 0o600)

        ini = read(os.path.join(folder, "data.ini"))
        values = pm.read_data_ini(ini)
        self.assertNotIn("tux", values)
        self.assertEqual(sorted(values), ["check", "kdf", "memlimit", "opslimit", "salt"])
        self.assertTrue(pm.check_data_ini(ini, PASSWORD.encode()))
        self.assertFalse(pm.check_data_ini(ini, b"otra"))
        # An earlier installation finds no tux: the password is wrong for it.
        self.assertFalse(pv.verify_data_ini(ini, PASSWORD.encode()))

        # Read by the independent reader from the file and the password alone.
        vault = pm.read_vault(read(os.path.join(folder, "vst.datx")), PASSWORD.encode())
        self.assertEqual([r.as_tuple() for r in vault], [r.as_tuple() for r in rows])
        bak = pm.read_vault(read(os.path.join(folder, "bak", "vst.datx")), PASSWORD.encode())
        self.assertEqual([r.as_tuple() for r in bak], [r.as_tuple() for r in backup])
        header = pm.read_header(read(os.path.join(folder, "vst.datx")))
        self.assertEqual(header[:3], (int(values["opslimit"]), int(values["memlimit"]),
                                      base64.b64decode(values["salt"])))

        self.assertEqual(self.export("ana"), exported)
        again = self.run_cli("upgrade", "ana")
        self.assertEqual(again.returncode, 0)
        self.assertIn("ya usa el cifrado moderno", again.stderr.decode())

    def test_import_stores_a_modern_vault_and_keeps_old_files_it_cannot_account_for(self):
        rows = pm.sample_rows(3)
        folder = self.add_modern("ana", rows)
        # Classic-looking files that no record shows were merged into the
        # modern vault: the key cannot read them, so they stay. An old plain
        # file goes, as every store removes it.
        for rel in ("vst.datc", os.path.join("bak", "vst.datc"), "vst.dat"):
            with open(os.path.join(folder, rel), "wb") as f:
                f.write(b"old")
        new = os.path.join(self.dir, "new.jsonl")
        with open(new, "w") as f:
            f.write(json.dumps({"servicio": "Steam", "password": "s3"}) + "\n")
        old_header = read(os.path.join(folder, "vst.datx"))[:64]
        result = self.run_cli("import", "ana", new)
        self.assertEqual(result.returncode, 0, result.stderr.decode())

        # pivra.lock: the user's lock, held while the command worked.
        self.assertEqual(sorted(os.listdir(folder)),
                         ["bak", "data.ini", "pivra.lock", "vst.datc", "vst.datx"])
        self.assertEqual(read(os.path.join(folder, "vst.datc")), b"old")
        self.assertEqual(read(os.path.join(folder, "bak", "vst.datc")), b"old")
        stored = read(os.path.join(folder, "vst.datx"))
        self.assertEqual(read(os.path.join(folder, "bak", "vst.datx")), stored)
        self.assertEqual(stored[:40], old_header[:40])
        self.assertNotEqual(stored[40:64], old_header[40:64])
        services = [r.fields["servicio"] for r in pm.read_vault(stored, PASSWORD.encode())]
        self.assertEqual(services, [r.fields["servicio"] for r in rows] + [b"Steam"])

    def test_a_changed_byte_stops_export_and_import_and_changes_nothing(self):
        folder = self.add_modern("ana", pm.sample_rows(3))
        path = os.path.join(folder, "vst.datx")
        data = bytearray(read(path))
        data[70] ^= 1
        with open(path, "wb") as f:
            f.write(data)
        new = os.path.join(self.dir, "new.jsonl")
        with open(new, "w") as f:
            f.write(json.dumps({"servicio": "Steam"}) + "\n")
        before = self.snapshot()
        for args in (("export", "ana"), ("import", "ana", new)):
            result = self.run_cli(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(TAMPERED, result.stderr.decode())
            self.assertEqual(result.stdout, b"")
        self.assertEqual(self.snapshot(), before)

    def test_a_classic_user_is_left_byte_for_byte_untouched(self):
        rows = pm.sample_rows(4)
        self.add_classic("ana", rows, rows[:2])
        self.add_classic("bea", rows)
        before = self.snapshot()
        self.assertEqual(self.run_cli("check", "ana").returncode, 0)
        self.export("ana")
        self.export("ana", "--backup")
        self.assertEqual(self.run_cli("upgrade", "bea").returncode, 0)
        after = self.snapshot()
        self.assertEqual({p: b for p, b in after.items() if "/users/ana/" in p},
                         {p: b for p, b in before.items() if "/users/ana/" in p})

        # A store of a classic user stays classic: RC4 in vst.datc, no vst.datx.
        new = os.path.join(self.dir, "new.jsonl")
        with open(new, "w") as f:
            f.write(json.dumps({"servicio": "Steam"}) + "\n")
        self.assertEqual(self.run_cli("import", "ana", new).returncode, 0)
        folder = self.folder("ana")
        self.assertFalse(os.path.exists(os.path.join(folder, "vst.datx")))
        stored = pv.decrypt_vault(read(os.path.join(folder, "vst.datc")), PASSWORD.encode())
        self.assertEqual(len(stored), 5)
        self.assertTrue(pv.verify_data_ini(read(os.path.join(folder, "data.ini")),
                                           PASSWORD.encode()))

    def test_upgrade_is_refused_while_the_program_holds_the_user(self):
        rows = pm.sample_rows(3)
        folder = self.add_classic("ana", rows)
        # What the program holds from its login until it ends: an exclusive
        # flock on the user's lock file.
        holder = os.open(os.path.join(folder, "pivra.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        before = self.snapshot()
        result = self.run_cli("upgrade", "ana")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("está abierto en Pivra", result.stderr.decode())
        self.assertIn("No se cambió nada", result.stderr.decode())
        self.assertEqual(self.snapshot(), before)

        fcntl.flock(holder, fcntl.LOCK_UN)
        result = self.run_cli("upgrade", "ana")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.export("ana"), rows_json(rows))
        # The upgrade held the user only while it worked.
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_an_unreadable_backup_stops_the_upgrade(self):
        folder = self.add_classic("ana", pm.sample_rows(2))
        with open(os.path.join(folder, "bak", "vst.datc"), "wb") as f:
            f.write(b"not a vault")
        before = self.snapshot()
        result = self.run_cli("upgrade", "ana")
        self.assertEqual(result.returncode, 2)
        self.assertIn("No se cambió nada", result.stderr.decode())
        self.assertEqual(self.snapshot(), before)

    def assert_only_new_password_opens(self, folder, rows, backup):
        """data.ini and both vault files, read with the independent reader."""
        ini = read(os.path.join(folder, "data.ini"))
        self.assertTrue(pm.check_data_ini(ini, NEW_PASSWORD.encode()))
        self.assertFalse(pm.check_data_ini(ini, PASSWORD.encode()))
        self.assertFalse(pv.verify_data_ini(ini, PASSWORD.encode()))
        for rel, expected in (("vst.datx", rows), (os.path.join("bak", "vst.datx"), backup)):
            data = read(os.path.join(folder, rel))
            got = pm.read_vault(data, NEW_PASSWORD.encode())
            self.assertEqual([r.as_tuple() for r in got], [r.as_tuple() for r in expected], rel)
            with self.assertRaises(pm.Tampered):
                pm.read_vault(data, PASSWORD.encode())
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, rel)).st_mode), 0o600)
        self.assertEqual(self.run_cli("check", "ana").returncode, 1)
        self.assertEqual(self.run_cli("check", "ana", stdin=NEW_PASSWORD + "\n").returncode, 0)

    def test_passwd_seals_both_files_under_the_new_password_alone(self):
        rows, backup = pm.sample_rows(40), pm.sample_rows(3)
        folder = self.add_modern("ana", rows, backup)
        old = pm.read_data_ini(read(os.path.join(folder, "data.ini")))

        result = self.run_cli("passwd", "ana", stdin=PASSWD_INPUT)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertNotIn(PASSWORD, result.stderr.decode())
        self.assertNotIn(NEW_PASSWORD, result.stderr.decode())
        self.assert_only_new_password_opens(folder, rows, backup)
        # The same limits, a fresh salt; no file of the change left behind.
        new = pm.read_data_ini(read(os.path.join(folder, "data.ini")))
        self.assertEqual((new["opslimit"], new["memlimit"]), (old["opslimit"], old["memlimit"]))
        self.assertNotEqual(new["salt"], old["salt"])
        self.assertEqual(sorted(os.listdir(folder)), ["bak", "data.ini", "pivra.lock", "vst.datx"])
        self.assertEqual([n for n in os.listdir(os.path.join(folder, "bak"))
                          if not n.endswith(".rec")], ["vst.datx"])
        self.assertEqual([json.loads(line) for line in self.run_cli(
            "export", "ana", stdin=NEW_PASSWORD + "\n").stdout.decode().splitlines()],
            rows_json(rows))

    def test_passwd_moves_a_classic_user_to_the_modern_form_under_the_new_password(self):
        rows, backup = pm.sample_rows(5), pm.sample_rows(2)
        folder = self.add_classic("ana", rows, backup)
        result = self.run_cli("passwd", "ana", stdin=PASSWD_INPUT)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn("cifrado clásico", result.stderr.decode())
        self.assert_only_new_password_opens(folder, rows, backup)
        self.assertEqual(sorted(os.listdir(folder)), ["bak", "data.ini", "pivra.lock", "vst.datx"])

    def test_passwd_changes_nothing_unless_both_new_passwords_match_and_the_old_is_right(self):
        folder = self.add_modern("ana", pm.sample_rows(3))
        self.add_classic("bea", pm.sample_rows(2))
        before = self.snapshot()
        cases = (
            ("%s\nuna\notra\n" % PASSWORD, 2, "no coinciden"),
            ("%s\n\n\n" % PASSWORD, 2, "vacía"),
            ("%s\n%s\n" % (PASSWORD, NEW_PASSWORD), 2, "ninguna contraseña"),
            ("otra\n%s\n%s\n" % (NEW_PASSWORD, NEW_PASSWORD), 1, "NO es correcta"),
        )
        for user in ("ana", "bea"):
            for stdin, code, said in cases:
                with self.subTest(user=user, said=said):
                    result = self.run_cli("passwd", user, stdin=stdin)
                    self.assertEqual(result.returncode, code, result.stderr.decode())
                    self.assertIn(said, result.stderr.decode())
                    self.assertEqual(self.snapshot(), before)

        # While the program holds the user, the password is not even read.
        holder = os.open(os.path.join(folder, "pivra.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        result = self.run_cli("passwd", "ana", stdin=PASSWD_INPUT)
        self.assertEqual(result.returncode, 2)
        self.assertIn("está abierto en Pivra", result.stderr.decode())
        self.assertEqual(self.snapshot(), before)


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main(verbosity=2)
