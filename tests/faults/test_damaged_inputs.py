"""Damaged inputs at every reader of the real program: the vault, its backup
copy, a plain vst.dat, data.ini, emails.txt and the users folder with odd
entries. Each gets a clear message or the behaviour the program promises, and
none crashes the program, hangs it or costs a byte of what is on disk.

The reader's messages for each kind of damage are checked in process
(tests/unit); here the real program shows them, keeps running, and leaves
every file as it found it.
"""

import errno
import hashlib
import json
import os
import random
import re
import resource
import socket
import stat
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_support as fs  # noqa: E402
from fault_support import acc, harness, pv  # noqa: E402

NOT_ENOUGH_DATA = "Unable to load tree structure, not enough data available."
WRONG_FORMAT = "Unable to load tree structure, the format is wrong."
UNKNOWN_VERSION = "Unable to load tree structure, the version is unknown."
READ_ERROR = "Stream read error"
ANCHOR_MISSING = "Stream data corrupt. A node's anchor chunk is missing."
UNEXPECTED_END = "Stream data corrupt. Unexpected data after node's end position."
WRONG_PASSWORD = "la clave NO es correcta"
OPTIONS_TITLE = "Opciones de Pivra"
LEFT_AS_IS = ("No se pudo leer la base de datos al abrirla. Los archivos se dejaron en el "
              "disco tal como estaban; no se guardó nada.")
CLI = os.path.join(fs.BIN_DIR, "pivra-cli")
# How long a program given a FIFO is watched for opening it.
FIFO_WATCH_SECONDS = 2.0


def setUpModule():
    fs.start_xvfb()


def tearDownModule():
    fs.stop_xvfb()


def five_rows():
    return fs.large_vault(5)


def row_offsets(stream):
    """Where each row chunk of a well-formed stream starts, and the end."""
    offsets, pos = [], 10
    while pos < len(stream):
        offsets.append(pos)
        (size,) = struct.unpack_from("<i", stream, pos + 4)
        pos += 8 + size
    return offsets + [pos]


def damaged_streams():
    """(name, plain stream bytes, the reader's message, rows it leaves)."""
    stream = pv.write_stream(five_rows())
    rows_at = row_offsets(stream)
    # Row 2 loses its end: the file stops inside its record.
    cut = stream[:rows_at[2] + (rows_at[3] - rows_at[2]) // 2]
    # Row 0 says it has 2^31-1 child rows: the reader looks for the first one
    # where the row's record is, without allocating anything for the count.
    children = bytearray(stream)
    struct.pack_into("<I", children, rows_at[0] + 16, 0x7FFFFFFF)
    # Row 1's chunk ends a byte before its last inner chunk does.
    short = bytearray(stream)
    (size,) = struct.unpack_from("<i", short, rows_at[1] + 4)
    struct.pack_into("<i", short, rows_at[1] + 4, size - 1)
    newer = bytearray(stream)
    newer[3] = 3
    return [
        ("empty file", b"", NOT_ENOUGH_DATA, 0),
        ("cut inside a row", cut, READ_ERROR, 3),
        ("a huge child count", bytes(children), ANCHOR_MISSING, 1),
        ("a row chunk too short", bytes(short), UNEXPECTED_END, 2),
        ("a newer version", bytes(newer), UNKNOWN_VERSION, 0),
    ]


def garbage(size, seed):
    return bytes(random.Random(seed).getrandbits(8) for _ in range(size))


class DamagedInputCase(acc.PivraCase):

    def shown_rows(self, app):
        return app.table("Entradas").table.nRows

    def close_answering(self, app, limit=3):
        """Closes the main window and answers what the program says until it
        ends; returns the texts of its boxes."""
        self.close_main_window(app)
        texts = []
        for _ in range(limit + 1):
            ended = harness.poll_until("the program to end or ask", lambda: (
                app.proc.poll() is not None or app.boxes()), harness.EXIT_SECONDS)
            if app.proc.poll() is not None:
                break
            box = harness.Box(ended[-1])
            texts.append(box.text)
            box.press("OK" if "OK" in box.buttons else "Aceptar")
            harness.poll_until("the box to close", lambda: app.proc.poll() is not None or all(
                harness.Box(b).text != box.text for b in app.boxes()))
        self.assertEqual(app.wait_exit(), 0, texts)
        return texts

    def user_files(self, user=fs.USER):
        """Every file under the user's folder with its bytes, but for the
        lock file that the login takes (empty, and made once)."""
        found = {}
        top = self.sandbox.user_folder(user)
        for folder, _, names in os.walk(top):
            for name in names:
                if folder == top and name == "pivra.lock":
                    continue
                path = os.path.join(folder, name)
                found[os.path.relpath(path, top)] = fs.read_bytes(path)
        return found

    def assert_nothing_stored(self, texts, before):
        for text in texts:
            self.assertFalse(text.startswith("Unable to create file"), texts)
        self.assertEqual(self.user_files(), before)


class DamagedVaultTest(DamagedInputCase):

    def test_a_damaged_vault_is_reported_its_rows_shown_and_the_file_kept(self):
        backup = pv.encrypt_vault(five_rows(), fs.PASSWORD.encode())
        cases = damaged_streams() + [
            ("random bytes", garbage(50000, 1), WRONG_FORMAT, 0)]
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        self.sandbox.write(fs.USER, os.path.join("bak", "vst.datc"), backup)
        for name, stream, message, rows in cases:
            with self.subTest(name):
                data = stream if name == "random bytes" else pv.rc4_chunked(
                    stream, fs.PASSWORD.encode())
                self.sandbox.write(fs.USER, "vst.datc", data)
                before = self.user_files()
                app = self.launch()
                self.log_in(app)
                self.answer(app, fs.error_report(message), "OK")
                self.assertEqual(self.shown_rows(app), rows)
                self.assert_nothing_stored(self.close_answering(app), before)

    def test_a_damaged_backup_is_reported_and_neither_file_is_replaced(self):
        rows = five_rows()
        stream = pv.write_stream(rows)
        self.sandbox.add_user(fs.USER, fs.PASSWORD, rows)
        self.sandbox.write(fs.USER, os.path.join("bak", "vst.datc"),
                           pv.rc4_chunked(stream[:len(stream) - 30], fs.PASSWORD.encode()))
        before = self.user_files()
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "5")
        app.menu("Menú", "Abrir desde Respaldo")
        question = "Deseas Abrir y cargar la base de datos BACKUP ?"
        box = app.box()
        self.assertEqual(box.text, question)
        box.press("Sí")
        # The report follows the question at once.
        report = harness.poll_until("the report", lambda: next(
            (b for b in map(harness.Box, app.boxes()) if b.text != question), None))
        self.assertEqual(report.text, fs.error_report(READ_ERROR))
        report.press("OK")
        harness.poll_until("the boxes to close", lambda: not app.boxes())
        self.assertEqual(self.shown_rows(app), 5)  # the last one as far as it was read
        self.assert_nothing_stored(self.close_answering(app), before)

    def test_a_damaged_plain_vault_is_reported_and_kept(self):
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        name, cut, message, rows = damaged_streams()[1]
        self.sandbox.write(fs.USER, "vst.dat", cut)
        before = self.user_files()
        app = self.launch()
        self.log_in(app)
        self.answer(app, fs.error_report(message), "OK")
        self.assertEqual(self.shown_rows(app), rows)
        self.assert_nothing_stored(self.close_answering(app), before)


def file_state(path):
    """What a later store would change: the bytes (as a digest) and the file
    itself (a store replaces it with a new one)."""
    st = os.stat(path)
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest(), st.st_ino, st.st_mtime_ns


def address_space(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmSize for %d" % pid)


class FailedLoadTest(DamagedInputCase):
    """Every way a load can end other than success guards both files."""

    def import_entries(self, count):
        """A vault of `count` entries, stored by pivra-cli import (writing
        that many rows with the independent writer's RC4 would take minutes);
        returns its size in bytes."""
        source = os.path.join(self.sandbox.root, "entradas.jsonl")
        with open(source, "w") as f:
            for i in range(count):
                f.write(json.dumps({
                    "servicio": "Servicio %d ñ" % i, "usuario": "usuario%d" % i,
                    "email": "u%d@ejemplo.es" % i, "password": "clave %d ✓" % i,
                    "creado": "01/01/2021", "comentarios": "línea 1\nlínea %d" % i,
                    "imagen": i % 33}) + "\n")
        done = subprocess.run(
            [CLI, "--config", os.path.join(self.sandbox.app_dir, "Pivra_config"), "import",
             fs.USER, source], input=fs.PASSWORD.encode() + b"\n", capture_output=True,
            timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        os.remove(source)
        return os.path.getsize(self.sandbox.path(fs.USER, "vst.datc"))

    def test_a_load_that_runs_out_of_memory_leaves_both_files_as_they_were(self):
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        size = self.import_entries(400000)
        vault = self.sandbox.path(fs.USER, "vst.datc")
        backup = self.sandbox.path(fs.USER, "bak", "vst.datc")
        before = [file_state(vault), file_state(backup)]

        app = self.launch()
        # Room for the file and part of its rows: the load runs out of memory
        # part-way (a whole load needs about five times the file's size).
        pid = app.proc.pid
        resource.prlimit(pid, resource.RLIMIT_AS,
                         (address_space(pid) + 3 * size, resource.RLIM_INFINITY))
        self.select_user(app)
        self.type_password_and_enter(app, fs.PASSWORD)
        report = app.box(seconds=60)
        resource.prlimit(pid, resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        self.assertEqual(report.text, fs.error_report("std::bad_alloc"))
        report.press("OK")
        harness.poll_until("the report to close", lambda: not app.boxes())
        self.assertEqual(self.count(app), "")  # as after any failed load

        self.assertEqual(self.close_answering(app), [LEFT_AS_IS])
        self.assertEqual([file_state(vault), file_state(backup)], before)

    def test_a_vault_link_that_leads_nowhere_is_never_replaced(self):
        backup_rows = five_rows()
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        backup = pv.encrypt_vault(backup_rows, fs.PASSWORD.encode())
        self.sandbox.write(fs.USER, os.path.join("bak", "vst.datc"), backup)
        vault = self.sandbox.path(fs.USER, "vst.datc")
        for name, target in (("dangling link", "movida/vst.datc"), ("link loop", "vst.datc")):
            with self.subTest(name):
                if os.path.lexists(vault):
                    os.remove(vault)
                os.symlink(target, vault)
                app = self.launch()
                self.log_in(app)
                self.wait_count(app, "0")
                app.no_box()
                self.add_entry(app, service="Gmail", usuario="nueva",
                                        password="x")
                self.wait_count(app, "1")
                self.close_main_window(app)
                question = app.box()
                self.assertTrue(question.text.startswith(
                    "No se pudo leer la base de datos al abrirla"), question.text)
                question.press("No")
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(os.readlink(vault), target)
                self.assertEqual(self.sandbox.read(fs.USER, "bak", "vst.datc"), backup)
                folder = self.sandbox.user_folder(fs.USER)
                self.assertFalse(os.path.exists(os.path.join(folder, "movida")))
                self.assertEqual(fs.temporaries(folder, os.path.join(folder, "bak")), [])


class DamagedSettingsTest(DamagedInputCase):

    def test_a_damaged_data_ini_refuses_the_login_and_stays_as_it_was(self):
        verifier = pv.make_verifier(fs.PASSWORD.encode()).encode()
        damaged = {
            "binario": garbage(4096, 2) + b"\x00[settings]\x00tux=" + verifier,
            "enorme": b"[settings]\n" + b"tux=" + b"QUJD" * (1 << 20) + b"\n",
            "cortado": b"[settings]\ntux=" + verifier[:30] + b"\n",
            "sin_clave": b"[settings]\ntux\n\xff\xfe=\n",
        }
        for user, content in damaged.items():
            self.sandbox.add_user(user, fs.PASSWORD)
            self.sandbox.write(user, "data.ini", content)
        self.sandbox.add_user(fs.USER, fs.PASSWORD)

        app = self.launch()
        for user in damaged:
            self.select_user(app, user)
            self.type_password_and_enter(app, fs.PASSWORD)
            self.answer(app, WRONG_PASSWORD, "Aceptar")
            app.find("push button", "INGRESAR")
        for user, content in damaged.items():
            self.assertEqual(self.sandbox.read(user, "data.ini"), content, user)
        # The program goes on working: the intact user logs in.
        self.log_in(app)
        self.wait_count(app, "0")
        self.close_answering(app)


class DamagedEmailsTest(DamagedInputCase):

    def test_a_damaged_email_list_is_shown_and_saved_back_without_losing_a_byte(self):
        content = (b"\xef\xbb\xbfbom@ejemplo.es\r\n" b"latin1-\xf1and\xfa@ejemplo.es\r"
                   b"nul\x00byte@ejemplo.es\n\n" b"\xff\xfe\xfd\n"
                   b"largo" + b"a" * 100000 + b"@ejemplo.es")
        lines = re.split(rb"\r\n|\r|\n", content)
        emails_file = os.path.join(self.sandbox.app_dir, "Pivra_config", "emails.txt")
        fs.write_bytes(emails_file, content)
        self.sandbox.add_user(fs.USER, fs.PASSWORD, five_rows())

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "5")
        app.menu("Menú", "Opciones")
        options = app.window(OPTIONS_TITLE)
        self.assertEqual(app.table("Emails", within=options).table.nRows, len(lines))
        app.press("push button", "GUARDAR", within=options)
        # Only the line ends change: one line feed after every line.
        saved = b"".join(line + b"\n" for line in lines)
        harness.poll_until("the list to be saved", lambda: fs.read_bytes(emails_file) == saved)
        app.press("push button", "CERRAR", within=options)
        app.wait_window_gone(OPTIONS_TITLE)

        # The add-entry dialog offers every line.
        app.press("push button", "Nuevo")
        dialog = app.window(acc.ADD_TITLE)
        combo = app.find("combo box", "Email", within=dialog)
        items = harness.descendants(combo, "menu item", showing=False)
        self.assertEqual(len(items), len(lines))
        app.press("push button", "Cancelar", within=dialog)
        app.wait_window_gone(acc.ADD_TITLE)
        self.close_answering(app)
        self.assertEqual(self.vault_rows(), [r.as_tuple() for r in five_rows()])


class OddUsersFolderTest(DamagedInputCase):

    ODD_NAME = b"\xff\xfe raro".decode("utf-8", "surrogateescape")

    def lay_out_odd_entries(self):
        users = self.sandbox.users
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        self.sandbox.add_user("José María de la Peña", fs.PASSWORD)
        self.sandbox.add_user(self.ODD_NAME, fs.PASSWORD, five_rows())
        self.sandbox.add_user(".oculta", fs.PASSWORD)
        fs.write_bytes(os.path.join(users, "notas.txt"), b"no es un usuario\n")
        os.symlink(fs.USER, os.path.join(users, "enlace"))
        os.symlink("a ninguna parte", os.path.join(users, "roto"))
        os.mkfifo(os.path.join(users, "tubo"))
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            sock.bind(os.path.join(users, "enchufe"))
        return sorted(os.listdir(users))

    def test_odd_entries_are_passed_over_and_odd_names_log_in(self):
        entries = self.lay_out_odd_entries()
        # ".", "..", the three folders, the link to a folder and the plain file.
        expected_caption = "7"
        listed = {fs.USER, "José María de la Peña", "enlace"}

        app = self.launch()
        app.window(expected_caption)
        names = [row[0] for row in app.table("Usuarios").rows()]
        self.assertEqual(len(names), 4, names)
        odd_shown = [n for n in names if n not in listed]
        self.assertEqual(set(names) - set(odd_shown), listed)
        self.assertEqual(len(odd_shown), 1, names)

        # A name with blanks and accents logs in; its vault lands in its folder.
        self.log_in(app, "José María de la Peña")
        self.wait_count(app, "0")
        self.close_answering(app)
        self.assertEqual(
            pv.decrypt_vault(self.sandbox.read("José María de la Peña", "vst.datc"),
                             fs.PASSWORD.encode()), [])

        # A name that is not UTF-8 logs in under its own bytes, and its vault
        # is read and stored back unchanged.
        stored = self.sandbox.read(self.ODD_NAME, "vst.datc")
        app = self.launch()
        self.log_in(app, odd_shown[0])
        self.wait_count(app, "5")
        self.close_answering(app)
        self.assertEqual(self.sandbox.read(self.ODD_NAME, "vst.datc"), stored)
        self.assertEqual(self.sandbox.read(self.ODD_NAME, "bak", "vst.datc"), stored)

        # Nothing in the users folder was touched or added.
        self.assertEqual(sorted(os.listdir(self.sandbox.users)), entries)
        self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(self.sandbox.users, "tubo")).st_mode))
        self.assertTrue(stat.S_ISSOCK(os.lstat(os.path.join(self.sandbox.users,
                                                            "enchufe")).st_mode))


class FifoInPlaceOfAFileTest(DamagedInputCase):
    """A FIFO where a data file should be: the program must not wait on it
    for a writer that never comes (a hang with every window dead)."""

    def watch_fifo(self, path, seconds=FIFO_WATCH_SECONDS):
        """True when the program opens the FIFO for reading within `seconds`.
        The watcher then plays the missing writer, with nothing to say, so
        that the program gets an empty read and goes on."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:  # ENXIO: no reader yet
                    raise
                time.sleep(harness.POLL_SECONDS)
                continue
            os.close(fd)
            return True
        return False

    def test_no_reader_waits_on_a_fifo(self):
        self.sandbox.add_user(fs.USER, fs.PASSWORD)
        emails_file = os.path.join(self.sandbox.app_dir, "Pivra_config", "emails.txt")
        hung = []
        for name, path in (("vst.datc", self.sandbox.path(fs.USER, "vst.datc")),
                           ("data.ini", self.sandbox.path(fs.USER, "data.ini")),
                           ("emails.txt", emails_file)):
            with self.subTest(name):
                if name == "data.ini":
                    os.rename(path, path + ".aparte")
                os.mkfifo(path)
                app = self.launch()
                self.select_user(app)
                field = app.set_text("password text", "Contraseña", fs.PASSWORD)
                app.type_keys(field, "Return")
                if name == "emails.txt":
                    app.window(fs.MAIN_TITLE)
                    app.click(app.find("push button", "Menú"))
                    app.click(app.find("menu item", "Opciones"))
                if self.watch_fifo(path):
                    hung.append(name)
                # Responsive: whatever it shows can be answered, and it ends.
                app.window_of("push button")
                app.kill()
                os.remove(path)
                if name == "data.ini":
                    os.rename(path + ".aparte", path)
        self.assertEqual(hung, [], "the program opened these FIFOs and waited for a writer")


if __name__ == "__main__":
    unittest.main(verbosity=2)
