"""Full disk and refused writes at every write of the real program: the vault,
its backup copy, data.ini at user creation and emails.txt at GUARDAR.

A full disk is a file-size limit put on the running program (RLIMIT_FSIZE:
a write past it fails, as on a full disk, once SIGXFSZ is not allowed to end
the program); a refused write is a plain file put where a folder of the path
should be (the tests run as root, for whom permissions refuse nothing). Each
test checks the message the user gets, the old file intact, no temporary file
left, the program still running, and that the user can carry on afterwards.
"""

import errno
import os
import resource
import shutil
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_support as fs  # noqa: E402
from fault_support import acc, harness, pv  # noqa: E402

OPTIONS_TITLE = "Opciones de Pivra"


def setUpModule():
    fs.start_xvfb()


def tearDownModule():
    fs.stop_xvfb()


def limit_file_size(app, size):
    """From now on the program cannot write a file past `size` bytes (the
    soft limit only: lifting it again needs no privilege)."""
    resource.prlimit(app.proc.pid, resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))


def lift_file_size_limit(app):
    limit_file_size(app, resource.RLIM_INFINITY)


class RefusedWriteCase(acc.PivraCase):

    def box_or_death(self, app, what):
        """The box the program shows next; a clear failure if it ends instead."""
        def probe():
            code = app.proc.poll()
            if code is not None:
                return ("ended", code)
            boxes = app.boxes()
            return ("box", harness.Box(boxes[-1])) if boxes else None
        kind, found = harness.poll_until("a box after %s" % what, probe)
        if kind == "ended":
            if found == -signal.SIGXFSZ:
                self.fail("the program was killed by SIGXFSZ at %s instead of reporting "
                          "the write that failed" % what)
            self.fail("the program ended (status %s) at %s" % (found, what))
        return found

    def answer_box(self, app, box, button):
        box.press(button)
        harness.poll_until("the box to close", lambda: not app.boxes())

    def assert_running(self, app):
        self.assertIsNone(app.proc.poll(), "the program ended")


class VaultWriteTest(RefusedWriteCase):

    def setUp(self):
        super().setUp()
        self.rows = fs.large_vault(300)
        self.stored = pv.encrypt_vault(self.rows, fs.PASSWORD.encode())
        self.sandbox.add_user(fs.USER, fs.PASSWORD, self.rows)
        self.sandbox.write(fs.USER, os.path.join("bak", "vst.datc"), self.stored)
        self.user_folder = self.sandbox.user_folder(fs.USER)
        self.moved_folder = self.user_folder + ".apartada"

    def test_a_full_disk_at_closing_is_reported_and_the_window_stays(self):
        self.check_refused_then_retried(
            fault=lambda app: limit_file_size(app, len(self.stored) // 3),
            repair=lift_file_size_limit)

    def test_a_refused_vault_write_is_reported_and_the_window_stays(self):
        def refuse_the_folder(app):
            os.rename(self.user_folder, self.moved_folder)
            fs.write_bytes(self.user_folder, b"a file where the user's folder was")

        def give_the_folder_back(app):
            os.remove(self.user_folder)
            os.rename(self.moved_folder, self.user_folder)

        self.check_refused_then_retried(refuse_the_folder, give_the_folder_back)

    def check_refused_then_retried(self, fault, repair):
        rows, stored = self.rows, self.stored
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(len(rows)))
        app.table("Entradas").select_row(0, only=False)
        app.press("push button", "Eliminar")
        self.answer(app, "Are you sure you want to delete this items ?", "Sí")
        self.wait_count(app, str(len(rows) - 1))

        fault(app)
        self.close_main_window(app)
        box = self.box_or_death(app, "closing")
        vault = self.sandbox.path(fs.USER, "vst.datc")
        self.assertEqual(box.text, fs.error_report('Unable to create file "%s"' % vault))
        self.answer_box(app, box, "OK")
        app.window(fs.MAIN_TITLE)  # still open: the user may close again
        self.wait_count(app, str(len(rows) - 1))
        self.assert_running(app)

        repair(app)
        self.assertEqual(self.vault_bytes(), stored)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), stored)
        self.assertEqual(fs.temporaries(self.sandbox.user_folder(fs.USER),
                                        self.sandbox.path(fs.USER, "bak")), [])

        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)
        expected = pv.encrypt_vault(rows[1:], fs.PASSWORD.encode())
        self.assertEqual(self.vault_bytes(), expected)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), expected)


class BackupWriteTest(RefusedWriteCase):

    def test_a_backup_copy_that_cannot_be_written_is_told_and_the_store_stands(self):
        rows = fs.large_vault(50)
        self.sandbox.add_user(fs.USER, fs.PASSWORD, rows)
        shutil.rmtree(self.sandbox.path(fs.USER, "bak"))
        self.sandbox.write(fs.USER, "bak", b"a file where the backup folder was")

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(len(rows)))
        self.close_main_window(app)
        # The vault is stored; the failure that came after is told for what it is.
        box = self.box_or_death(app, "closing")
        self.assertEqual(box.text, "la lista se guardó, pero la copia de respaldo no se "
                                   "actualizó: " + os.strerror(errno.ENOTDIR))
        box.press("Aceptar")
        code = app.exit_code(seconds=harness.EXIT_SECONDS)
        if code is None:
            self.fail("the program did not end; on the screen: %r"
                      % [harness.Box(b).text for b in app.boxes()])
        self.assertEqual(code, 0)
        self.assertEqual(self.vault_bytes(), pv.encrypt_vault(rows, fs.PASSWORD.encode()))
        self.assertEqual(self.vault_bytes("bak"), b"a file where the backup folder was")
        self.assertEqual(fs.temporaries(self.sandbox.user_folder(fs.USER)), [])


class SettingsWriteTest(RefusedWriteCase):

    def test_a_full_disk_at_user_creation_is_reported_and_leaves_no_user_behind(self):
        app = self.launch()
        app.press("push button", "Nuevo usuario")
        window = app.window(acc.NEW_USER_TITLE)
        app.set_text("text", "Nombre de Usuario", fs.USER, within=window)
        app.set_text("password text", "Crear Passwords", fs.PASSWORD, within=window)
        app.set_text("password text", "Confirmar Passwords", fs.PASSWORD, within=window)
        limit_file_size(app, 16)  # data.ini is two lines of 10 and 61 bytes
        app.press("push button", "CREAR USUARIO", within=window)

        box = self.box_or_death(app, "writing data.ini")
        self.assertEqual(box.text, os.strerror(errno.EFBIG))
        self.answer_box(app, box, "Aceptar")
        lift_file_size_limit(app)
        # The window stays, its fields as typed.
        window = app.window(acc.NEW_USER_TITLE)
        self.assertEqual(app.text("text", "Nombre de Usuario", within=window), fs.USER)
        for name in ("Crear Passwords", "Confirmar Passwords"):
            typed = app.text("password text", name, within=window)
            self.assertEqual(len(typed), len(fs.PASSWORD), name)
        self.assert_running(app)
        # Nothing of the attempt is left: the name is free again.
        self.assertEqual(os.listdir(self.sandbox.users), [])

        # Once there is room, the same name is created and logs in.
        app.press("push button", "CREAR USUARIO", within=window)
        app.wait_window_gone(acc.NEW_USER_TITLE)
        self.assertEqual(self.sandbox.read(fs.USER, "data.ini"), pv.data_ini(fs.PASSWORD.encode()))
        self.log_in(app)
        self.wait_count(app, "0")
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)


class EmailsWriteTest(RefusedWriteCase):

    def test_a_full_disk_at_guardar_is_reported_and_the_old_list_kept(self):
        rows = fs.large_vault(20)
        self.sandbox.add_user(fs.USER, fs.PASSWORD, rows)
        emails_file = os.path.join(self.sandbox.app_dir, "Pivra_config", "emails.txt")
        old_list = "ana@ejemplo.es\r\nana.trabajo@ejemplo.es\n".encode()
        fs.write_bytes(emails_file, old_list)

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, str(len(rows)))
        app.menu("Menú", "Opciones")
        options = app.window(OPTIONS_TITLE)
        app.press("push button", "PREDETERMINADO", within=options)
        limit_file_size(app, 8)
        app.press("push button", "GUARDAR", within=options)

        box = self.box_or_death(app, "GUARDAR")
        self.assertEqual(box.text, "No se pudo guardar la lista de emails:\n%s\n\n%s"
                         % (emails_file, os.strerror(errno.EFBIG)))
        self.answer_box(app, box, "Aceptar")
        lift_file_size_limit(app)
        self.assertEqual(fs.read_bytes(emails_file), old_list)
        self.assertEqual(fs.temporaries(os.path.dirname(emails_file)), [])
        options = app.window(OPTIONS_TITLE)  # still open, with its rows
        self.assert_running(app)

        # Saved once the disk has room again; the entries were never at risk.
        app.press("push button", "GUARDAR", within=options)
        harness.poll_until("the list to be saved",
                           lambda: fs.read_bytes(emails_file) != old_list)
        saved = fs.read_bytes(emails_file).split(b"\n")
        self.assertEqual((len(saved), saved[-1]), (4, b""))
        self.assertTrue(all(line.startswith(b"ejemplo_") for line in saved[:3]), saved)
        app.press("push button", "CERRAR", within=options)
        app.wait_window_gone(OPTIONS_TITLE)
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(self.vault_bytes(), pv.encrypt_vault(rows, fs.PASSWORD.encode()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
