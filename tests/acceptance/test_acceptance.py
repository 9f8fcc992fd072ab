"""Acceptance runs of the real pivra binary, driven as a person would.

The files the program leaves are checked with tools/pivra_vault.py, a reader
and writer of Pivra's files that shares no code with the program.

Run through run_acceptance.sh (private D-Bus session, time limit), or directly
with PIVRA_BIN_DIR set to the folder holding the built pivra, inside
dbus-run-session.
"""

import datetime
import functools
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import pv  # noqa: E402

BIN_DIR = os.environ.get("PIVRA_BIN_DIR", "")
TEST_SECONDS = 150
SCREENS = os.environ.get("PIVRA_SCREENS_DIR") or os.path.join(tempfile.gettempdir(),
                                                              "pivra-acceptance-screens")

USER = "ana"
PASSWORD = "Clave maestra ñ 1"
NEW_USER_TITLE = "CREAR NUEVO USUARIO..."
MAIN_TITLE = "Pivra 1.3"
ADD_TITLE = "AGREGAR NUEVO ITEM..."
EMPTY_STREAM = b"EVT\x02 F\x00\x00\x00\x00"

xvfb = None


def setUpModule():
    global xvfb
    if not os.path.isfile(os.path.join(BIN_DIR, "pivra")):
        raise unittest.SkipTest("PIVRA_BIN_DIR does not hold a built pivra")
    xvfb = harness.Xvfb()


def tearDownModule():
    if xvfb is not None:
        xvfb.stop()
    harness.kill_all_children()


def entry(servicio, imagen, **fields):
    fields["servicio"] = servicio
    return pv.Row({k: v.encode() if isinstance(v, str) else v for k, v in fields.items()},
                  imagen=imagen)


class PivraCase(unittest.TestCase):
    """Each test gets its own sandbox and a time limit; a failing test leaves a
    screenshot in SCREENS and prints the program's output."""

    def __init__(self, method_name="runTest"):
        super().__init__(method_name)
        test = getattr(type(self), method_name, None)
        if test is None:
            return

        @functools.wraps(test)
        def test_with_evidence(case):
            try:
                test(case)
            except unittest.SkipTest:
                raise
            except BaseException:
                case._save_evidence()  # while the program is still on the screen
                raise
        # A bound method, as unittest expects when it loads one test by name.
        setattr(self, method_name, types.MethodType(test_with_evidence, self))

    def setUp(self):
        self.sandbox = harness.Sandbox(BIN_DIR)
        self.addCleanup(self.sandbox.cleanup)
        self.apps = []
        self.watchdog = harness.Watchdog(self.id(), TEST_SECONDS)
        self.addCleanup(self.watchdog.stop)

    def tearDown(self):
        for app in self.apps:
            app.close()
        if self.watchdog.fired:
            self.fail("the test ran over its time and its program was killed")

    def _save_evidence(self):
        try:
            os.makedirs(SCREENS, exist_ok=True)
            shot = xvfb.screenshot(os.path.join(SCREENS, self.id().rsplit(".", 1)[-1]))
            sys.stderr.write("\n  screenshot: %s\n" % shot)
        except Exception as error:  # evidence is a help, never a second failure
            sys.stderr.write("\n  no screenshot: %s\n" % error)
        for i, app in enumerate(self.apps):
            log = app.log()
            if log:
                sys.stderr.write("  program output (run %d):\n%s\n" % (i + 1, log))

    # Files, read with the independent reader.

    def vault_bytes(self, *where):
        return self.sandbox.read(USER, *(where or ("vst.datc",)))

    def vault_rows(self, *where):
        return [row.as_tuple() for row in
                pv.decrypt_vault(self.vault_bytes(*where), PASSWORD.encode())]

    # The login window.

    def launch(self):
        app = harness.App(self.sandbox, xvfb)
        self.apps.append(app)
        app.find("push button", "INGRESAR")
        return app

    def create_user(self, app, name=USER, password=PASSWORD):
        app.press("push button", "Nuevo usuario")
        window = app.window(NEW_USER_TITLE)
        app.set_text("text", "Nombre de Usuario", name, within=window)
        app.set_text("password text", "Crear Passwords", password, within=window)
        app.set_text("password text", "Confirmar Passwords", password, within=window)
        app.press("push button", "CREAR USUARIO", within=window)
        app.wait_window_gone(NEW_USER_TITLE)
        app.find("push button", "INGRESAR")

    def select_user(self, app, name=USER):
        users = app.table("Usuarios")
        names = [row[0] for row in users.rows()]
        self.assertIn(name, names)
        users.select_row(names.index(name))

    def type_password_and_enter(self, app, password):
        field = app.set_text("password text", "Contraseña", password)
        app.type_keys(field, "Return")

    def log_in(self, app, name=USER, password=PASSWORD):
        self.select_user(app, name)
        self.type_password_and_enter(app, password)
        app.wait_gone("push button", "INGRESAR")
        return app.window(MAIN_TITLE)

    # The main window.

    def count(self, app):
        return app.text("label", "Cantidad de entradas")

    def wait_count(self, app, expected):
        harness.poll_until("the count to read %r" % expected,
                           lambda: self.count(app) == expected)

    def shown_services(self, app):
        """The SERVICIO WEB column of the rows the list shows, in order."""
        table = app.table("Entradas")
        column = table.headers().index("SERVICIO WEB")
        return [row[column] for row in table.rows()]

    def wait_services(self, app, expected):
        harness.poll_until("the list to show %r" % (expected,),
                           lambda: self.shown_services(app) == expected)

    def add_entry(self, app, service=None, site=None, usuario="", email="", password="",
                  pregunta="", respuesta="", comentarios=""):
        app.press("push button", "Nuevo")
        dialog = app.window(ADD_TITLE)
        if site is None:
            services = app.table("Servicios Web", within=dialog)
            names = [row[0] for row in services.rows()]
            services.select_row(names.index(service))
        else:
            app.press("check box", "Otra Web...", within=dialog)
            app.set_text("text", "Sitio Web", site, within=dialog)
        for role, name, text in (("text", "Usuario", usuario), ("text", "Email", email),
                                 ("password text", "Contraseña", password),
                                 ("text", "Pregunta Secreta", pregunta),
                                 ("text", "Respuesta Secreta", respuesta),
                                 ("text", "Comentarios", comentarios)):
            if text:
                app.set_text(role, name, text, within=dialog)
        app.press("push button", "Agregar", within=dialog)
        app.wait_window_gone(ADD_TITLE)

    def answer(self, app, text, button):
        box = app.box()
        self.assertEqual(box.text, text)
        box.press(button)
        harness.poll_until("the box to close", lambda: not app.boxes())

    def close_main_window(self, app):
        app.close_window(MAIN_TITLE)

    def today_or_yesterday(self):
        today = datetime.date.today()
        return {d.strftime("%d/%m/%Y").encode()
                for d in (today, today - datetime.timedelta(days=1))}


class LoginTest(PivraCase):
    def test_create_user_writes_a_verifier(self):
        app = self.launch()
        self.create_user(app)
        users = app.table("Usuarios")
        self.assertEqual([row[0] for row in users.rows()], [USER])
        self.assertEqual(users.selected_rows(), [])

        ini = self.sandbox.read(USER, "data.ini")
        self.assertEqual(ini, pv.data_ini(PASSWORD.encode()))
        self.assertTrue(pv.verify_data_ini(ini, PASSWORD.encode()))
        self.assertFalse(pv.verify_data_ini(ini, PASSWORD.upper().encode()))
        self.assertTrue(os.path.isdir(self.sandbox.path(USER, "bak")))
        self.assertFalse(self.sandbox.exists(USER, "vst.datc"))

    def test_wrong_password_is_refused(self):
        self.sandbox.add_user(USER, PASSWORD)
        app = self.launch()
        self.select_user(app)
        self.type_password_and_enter(app, PASSWORD + "x")
        self.answer(app, "la clave NO es correcta", "Aceptar")
        # Still at the login window with the user chosen; nothing written but
        # the user's lock file, taken before the password is checked.
        app.find("push button", "INGRESAR")
        self.assertEqual(app.table("Usuarios").selected_rows(), [0])
        self.assertEqual(self.sandbox.read(USER, "data.ini"), pv.data_ini(PASSWORD.encode()))
        self.assertEqual(sorted(os.listdir(self.sandbox.user_folder(USER))),
                         ["bak", "data.ini", "pivra.lock"])
        self.assertEqual(self.sandbox.read(USER, "pivra.lock"), b"")
        app.type_keys(app.find("password text", "Contraseña"), "Escape")
        self.assertEqual(app.wait_exit(), 0)


class OneWriterTest(PivraCase):
    """One writer per user: a second window of the same user, or an import
    while the program has the user, would store its list over the other's."""

    def run_cli(self, *args):
        return subprocess.run([os.path.join(BIN_DIR, "pivra-cli"), "--config",
                               os.path.join(self.sandbox.app_dir, "Pivra_config"), *args],
                              input=PASSWORD.encode() + b"\n", capture_output=True, timeout=60)

    def test_a_user_open_in_one_window_is_refused_to_a_second_one_and_to_import(self):
        rows = [entry("Gmail", 2, usuario="ana", password="uno"),
                entry("Yahoo", 5, usuario="ana2", password="dos"),
                entry("Steam", 10, usuario="jugador", password="tres")]
        self.sandbox.add_user(USER, PASSWORD, rows)
        stored = self.vault_bytes()
        source = os.path.join(self.sandbox.root, "nueva.jsonl")
        with open(source, "w") as f:
            f.write('{"servicio": "Paypal", "usuario": "ana", "password": "cuatro"}\n')

        first = self.launch()
        self.log_in(first)
        self.wait_count(first, "3")

        second = self.launch()
        self.select_user(second)
        self.type_password_and_enter(second, PASSWORD)
        self.answer(second, 'El usuario "ana" ya está abierto en otra ventana de Pivra.\n'
                    "Ciérrela antes de volver a ingresar con este usuario.", "Aceptar")
        second.find("push button", "INGRESAR")  # the login window stays
        self.assertEqual([w.name for w in second.windows()], ["3"])

        imported = self.run_cli("import", USER, source)
        self.assertEqual(imported.returncode, 2, imported.stderr)
        self.assertIn("está abierto en Pivra", imported.stderr.decode())
        self.assertEqual(self.vault_bytes(), stored)

        self.close_main_window(first)
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(self.vault_bytes(), stored)
        # The first window has ended: the import goes through, and the second
        # window then logs in and shows what it stored.
        imported = self.run_cli("import", USER, source)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.log_in(second)
        self.wait_count(second, "4")
        self.close_main_window(second)
        self.assertEqual(second.wait_exit(), 0)
        self.assertEqual([row[1] for row in self.vault_rows()],
                         [b"Gmail", b"Yahoo", b"Steam", b"Paypal"])

    def test_a_killed_window_leaves_nobody_locked_out(self):
        self.sandbox.add_user(USER, PASSWORD, [entry("Gmail", 2, usuario="ana")])
        first = self.launch()
        self.log_in(first)
        self.wait_count(first, "1")
        first.kill()
        second = self.launch()
        self.log_in(second)
        self.wait_count(second, "1")
        self.close_main_window(second)
        self.assertEqual(second.wait_exit(), 0)


class FileModesTest(PivraCase):
    """The files a store writes, as their owner expects them."""

    def mode(self, path):
        return stat.S_IMODE(os.stat(path).st_mode)

    def test_the_vault_and_its_backup_end_private_and_a_vault_link_is_kept(self):
        rows = [entry("Gmail", 2, usuario="ana", password="uno")]
        self.sandbox.add_user(USER, PASSWORD)
        # The vault lives in a synchronised folder, linked from the user's folder.
        synced = os.path.join(self.sandbox.root, "sincronizada")
        os.makedirs(synced)
        real = os.path.join(synced, "boveda.datc")
        with open(real, "wb") as f:
            f.write(pv.encrypt_vault(rows, PASSWORD.encode()))
        os.symlink(real, self.sandbox.path(USER, "vst.datc"))
        self.sandbox.write(USER, os.path.join("bak", "vst.datc"),
                           pv.encrypt_vault(rows, PASSWORD.encode()))
        # As an earlier installation left them: readable by everyone.
        for path in (real, self.sandbox.path(USER, "bak", "vst.datc")):
            os.chmod(path, 0o644)

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "1")
        self.add_entry(app, service="Facebook", usuario="ana2", password="dos")
        self.wait_count(app, "2")
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)

        self.assertEqual(os.readlink(self.sandbox.path(USER, "vst.datc")), real)
        self.assertEqual(os.listdir(synced), ["boveda.datc"])
        with open(real, "rb") as f:
            stored = f.read()
        self.assertEqual([r.fields["servicio"] for r in pv.decrypt_vault(stored, PASSWORD.encode())],
                         [b"Gmail", b"Facebook"])
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), stored)
        self.assertEqual(self.mode(real), 0o600)
        self.assertEqual(self.mode(self.sandbox.path(USER, "bak", "vst.datc")), 0o600)

    def test_a_new_email_list_is_readable_by_all_and_an_old_one_keeps_its_mode(self):
        self.sandbox.add_user(USER, PASSWORD)
        emails_file = os.path.join(self.sandbox.app_dir, "Pivra_config", "emails.txt")
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "0")
        for expected in (0o644, 0o640):
            app.menu("Menú", "Opciones")
            options = app.window("Opciones de Pivra")
            app.press("push button", "PREDETERMINADO", within=options)
            app.press("push button", "GUARDAR", within=options)
            harness.poll_until("the list to be saved", lambda: os.path.exists(emails_file))
            app.press("push button", "CERRAR", within=options)
            app.wait_window_gone("Opciones de Pivra")
            self.assertEqual(self.mode(emails_file), expected)
            os.chmod(emails_file, 0o640)
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)


class ChangedOnDiskTest(PivraCase):
    """The vault changed on disk while the program had it open (a sync tool
    brought the other computer's version) into one this password cannot read:
    closing never overwrites it unasked."""

    def test_a_vault_replaced_while_open_is_kept_or_replaced_as_the_user_answers(self):
        here = [entry("Gmail", 2, usuario="ana", password="uno"),
                entry("Facebook", 0, usuario="ana.f", password="dos")]
        there = [entry("Twitter", 4, usuario="ana_t", password="del otro equipo")]
        # Under a password this session does not have: it cannot be merged
        # (a vault it can read is merged; see tests/sync).
        elsewhere = pv.encrypt_vault(there, b"otra clave")
        folder = self.sandbox.user_folder(USER)
        for answer in ("Sí", "No"):
            with self.subTest(answer):
                if os.path.isdir(folder):
                    shutil.rmtree(folder)
                self.sandbox.add_user(USER, PASSWORD, here)
                self.sandbox.write(USER, os.path.join("bak", "vst.datc"),
                                   pv.encrypt_vault(here, PASSWORD.encode()))
                app = self.launch()
                self.log_in(app)
                self.wait_count(app, "2")
                self.add_entry(app, service="Paypal", usuario="ana.p", password="tres")
                self.wait_count(app, "3")
                # The sync tool stores the other computer's vault and backup.
                for name in ("vst.datc", os.path.join("bak", "vst.datc")):
                    path = self.sandbox.path(USER, name)
                    with open(path + ".sync", "wb") as f:
                        f.write(elsewhere)
                    os.rename(path + ".sync", path)

                self.close_main_window(app)
                box = app.box()
                self.assertTrue(box.text.startswith("La base de datos cambió en el disco"),
                                box.text)
                self.assertEqual(sorted(box.buttons), ["No", "Sí"])
                box.press(answer)
                self.assertEqual(app.wait_exit(), 0)
                copies = sorted(n for n in os.listdir(folder) if n.startswith("vst.datc."))
                session = [r.as_tuple()[:5] for r in here] + [
                    (b"", b"Paypal", b"ana.p", b"", b"tres")]
                if answer == "Sí":
                    self.assertEqual(self.vault_bytes(), elsewhere)
                    self.assertEqual(self.vault_bytes("bak", "vst.datc"), elsewhere)
                    self.assertEqual(len(copies), 1, copies)
                    self.assertRegex(copies[0], r"^vst\.datc\.conflicto-\d{8}-\d{6}$")
                    copy = os.path.join(folder, copies[0])
                    self.assertIn('"%s"' % copy, box.text)
                    self.assertEqual(stat.S_IMODE(os.stat(copy).st_mode), 0o600)
                    with open(copy, "rb") as f:
                        rows = pv.decrypt_vault(f.read(), PASSWORD.encode())
                    self.assertEqual([r.as_tuple()[:5] for r in rows], session)
                    # pivra-cli reads the copy under the same password.
                    exported = subprocess.run(
                        [os.path.join(BIN_DIR, "pivra-cli"), "--config",
                         os.path.join(self.sandbox.app_dir, "Pivra_config"), "export", USER,
                         "--file", copies[0]],
                        input=PASSWORD.encode() + b"\n", capture_output=True, timeout=60)
                    self.assertEqual(exported.returncode, 0, exported.stderr)
                    self.assertEqual(len(exported.stdout.splitlines()), 3)
                else:
                    self.assertEqual(copies, [])
                    self.assertEqual([r[:5] for r in self.vault_rows()], session)
                    self.assertEqual(self.vault_bytes("bak", "vst.datc"), self.vault_bytes())


class VaultTest(PivraCase):
    def test_typical_road(self):
        app = self.launch()
        self.create_user(app)
        self.log_in(app)
        self.wait_count(app, "0")
        self.add_entry(app, service="Gmail", usuario="ana.perez", email="ana@example.org",
                       password="sécreto 1", pregunta="¿Mascota?", respuesta="Fido",
                       comentarios="línea 1\nlínea 2")
        self.wait_count(app, "1")
        self.add_entry(app, site="www.ñandú.es",
                       usuario="ana", password="x")
        self.wait_count(app, "2")
        self.wait_services(app, ["Gmail", "www.ñandú.es"])
        # Nothing is stored while the user works.
        self.assertFalse(self.sandbox.exists(USER, "vst.datc"))
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "2")
        self.wait_services(app, ["Gmail", "www.ñandú.es"])
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)

        rows = self.vault_rows()
        self.assertEqual(len(rows), 2)
        self.assertIn(rows[0][5], self.today_or_yesterday())
        self.assertEqual(rows[1][5], rows[0][5])
        self.assertEqual(rows[0][:5] + rows[0][6:], (
            b"", b"Gmail", b"ana.perez", b"ana@example.org", "sécreto 1".encode(),
            "línea 1\nlínea 2".encode(), "¿Mascota?".encode(), b"Fido", 2))
        self.assertEqual(rows[1][:5] + rows[1][6:], (
            b"", "www.ñandú.es".encode(), b"ana", b"", b"x", b"", b"", b"", 30))
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), self.vault_bytes())
        self.assertFalse(self.sandbox.exists(USER, "vst.dat"))

    def test_filter_and_delete(self):
        rows = [entry("Gmail", 2, usuario="ana", email="ana@gmail.com", password="uno"),
                entry("Facebook", 0, usuario="beto", email="beto@example.org", password="dos"),
                entry("Twitter", 4, usuario="carla", comentarios="cuenta de GMAIL vieja"),
                entry("Banco Ñandú", 30, usuario="dani", password="gmail-no"),
                entry("Outlook", 3, usuario="eva", email="eva@outlook.com")]
        self.sandbox.add_user(USER, PASSWORD, rows)
        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "5")
        everything = ["Gmail", "Facebook", "Twitter", "Banco Ñandú", "Outlook"]
        self.wait_services(app, everything)

        # "Todo" searches servicio to comentarios, ASCII letters in any case;
        # typed key by key, the list follows each keystroke.
        app.type_text(app.find("text", "Buscar"), "GMail")
        self.wait_services(app, ["Gmail", "Twitter", "Banco Ñandú"])
        self.assertEqual(self.count(app), "5")
        # A new choice empties the filter text; the next text searches only it.
        app.choose("Filtrar por", "Servicio")
        self.wait_services(app, everything)
        self.assertEqual(app.text("text", "Buscar"), "")
        app.set_text("text", "Buscar", "gmail")
        self.wait_services(app, ["Gmail"])

        # "Seleccionar Todo" takes the rows shown; a row that a later filter
        # hides stays selected and is deleted with the others.
        app.set_text("text", "Buscar", "o")
        self.wait_services(app, ["Facebook", "Banco Ñandú", "Outlook"])
        app.menu("Menú", "Seleccionar Todo")
        app.set_text("text", "Buscar", "ok")
        self.wait_services(app, ["Facebook", "Outlook"])
        app.press("push button", "Eliminar")
        self.answer(app, "Are you sure you want to delete this items ?", "Sí")
        self.wait_count(app, "2")
        self.wait_services(app, [])
        # Rows hidden by the filter at closing are stored like the others.
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)

        expected = [rows[0].as_tuple(), rows[2].as_tuple()]
        self.assertEqual(self.vault_rows(), expected)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), self.vault_bytes())

    def test_backup_reopened_after_emptying_the_list(self):
        rows = [entry("Gmail", 2, usuario="ana", password="uno"),
                entry("Yahoo", 5, usuario="ana2", password="dos")]
        self.sandbox.add_user(USER, PASSWORD, rows)
        stored = pv.encrypt_vault(rows, PASSWORD.encode())
        self.sandbox.write(USER, os.path.join("bak", "vst.datc"), stored)

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "2")
        app.menu("Menú", "Seleccionar Todo")
        app.press("push button", "Eliminar")
        self.answer(app, "Are you sure you want to delete this items ?", "Sí")
        self.wait_count(app, "0")
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)
        # An empty list is stored without touching the backup.
        self.assertEqual(pv.rc4_chunked(self.vault_bytes(), PASSWORD.encode()), EMPTY_STREAM)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), stored)

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "0")
        app.menu("Menú", "Abrir desde Respaldo")
        self.answer(app, "Deseas Abrir y cargar la base de datos BACKUP ?", "Sí")
        self.wait_count(app, "2")
        self.wait_services(app, ["Gmail", "Yahoo"])
        self.close_main_window(app)
        self.answer(app, "Usar el archivo BACKUP de ahora en adelante?", "Sí")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(self.vault_bytes(), stored)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), stored)

    def test_foreign_vault_stored_back_unchanged(self):
        rows = []
        for i in range(400):
            rows.append(entry(
                "Servicio %d ñ€𝄞" % i, i % 31, usuario="usuário%d" % i,
                email="correo%d@ejemplo.es" % i, password="clave\t%d ✓" % i,
                creado="%02d/%02d/20%02d" % (i % 28 + 1, i % 12 + 1, i % 30),
                comentarios="línea 1\nlínea 2 de %d" % i, pregunta="¿Color?" if i % 2 else "",
                respuesta="Azul" if i % 2 else ""))
        rows[7].fields["columna0"] = b"antiguo"
        rows[8].imagen = 77
        rows[9].imagen = -1
        rows[10].fields["comentarios"] = b"bytes \xff\xfe no UTF-8"
        rows[11].height, rows[11].alignment, rows[11].check_state = 18, 0, 1
        rows[12] = entry("", 0)
        stored = pv.encrypt_vault(rows, PASSWORD.encode())
        self.assertGreater(len(stored), 3 * 8192)  # several RC4 chunks
        self.sandbox.add_user(USER, PASSWORD, rows)
        before = os.stat(self.sandbox.path(USER, "vst.datc"))

        app = self.launch()
        self.log_in(app)
        self.wait_count(app, "400")
        self.assertEqual(self.shown_services(app)[:3],
                         ["Servicio 0 ñ€𝄞", "Servicio 1 ñ€𝄞", "Servicio 2 ñ€𝄞"])
        self.close_main_window(app)
        self.assertEqual(app.wait_exit(), 0)
        # Stored anew (a new file), with the same bytes.
        after = os.stat(self.sandbox.path(USER, "vst.datc"))
        self.assertNotEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
        self.assertEqual(self.vault_bytes(), stored)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), stored)

    def test_damaged_vault_is_reported_and_kept(self):
        rows = [entry("Gmail", 2, usuario="ana", password="uno")]
        # The right rows under another password: the stream's signature is wrong.
        damaged = pv.encrypt_vault(rows, b"otra clave")
        self.sandbox.add_user(USER, PASSWORD)
        self.sandbox.write(USER, "vst.datc", damaged)
        backup = pv.encrypt_vault(rows, PASSWORD.encode())
        self.sandbox.write(USER, os.path.join("bak", "vst.datc"), backup)

        app = self.launch()
        self.log_in(app)
        report = ("Unable to load tree structure, the format is wrong.\n\n"
                  "Press OK to ignore and risk data corruption.\n"
                  "Press Cancel to kill the program.")
        self.answer(app, report, "OK")
        self.assertEqual(self.shown_services(app), [])
        self.close_main_window(app)
        # Closing may report again, or say that nothing was stored.
        code, texts = self.exit_answering(app)
        self.assertEqual(code, 0, texts)
        self.assertEqual(self.vault_bytes(), damaged)
        self.assertEqual(self.vault_bytes("bak", "vst.datc"), backup)

    def exit_answering(self, app, limit=3):
        """Waits for the program to end, answering with OK up to `limit`
        boxes on the way; returns the exit status and the boxes' texts."""
        texts = []
        for _ in range(limit):
            code = app.exit_code(seconds=2)
            if code is not None:
                return code, texts
            for acc in app.boxes():
                box = harness.Box(acc)
                texts.append(box.text)
                box.press("OK" if "OK" in box.buttons else "Aceptar")
        return app.wait_exit(), texts

if __name__ == "__main__":
    unittest.main(verbosity=2)
