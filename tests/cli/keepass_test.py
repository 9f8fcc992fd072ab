"""Black-box tests of pivra-cli's KeePass formats: export --format keepass-xml,
import --format keepass-xml and --format keepassxc-csv.

Vaults are written and read with tools/pivra_vault.py; exported documents are
read with Python's own XML parser; foreign documents are written out by hand
or made by the real keepassxc-cli. The round trips through keepassxc-cli run
only where it is installed (Debian's keepassxc package)."""

import datetime
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import pivra_vault as pv  # noqa: E402

CLI = None
PASSWORD = "clave-maestra ñ"
KEEPASSXC = shutil.which("keepassxc-cli")
KDBX_PASSWORD = "kdbx-clave"

# New Zealand's rule, written out so that no zone database is needed: local
# noon there is late evening of the day before in UTC, and the date must
# still come back unchanged.
os.environ["TZ"] = "NZST-12NZDT-13,M9.5.0,M4.1.0/3"
time.tzset()

# The service catalogue, in table order (positions 0 to 29).
CATALOGUE = ["Facebook", "Hotmail", "Gmail", "Google", "Twitter", "Instagram", "Youtube",
             "Apple", "Linkedin", "Pinterest", "Steam", "Disqus", "Mediafire", "Dropbox",
             "Google Drive", "Mega", "4shared", "Mercadolibre", "Linio", "Olx", "Aptitus",
             "Wordpress", "Blogger", "CodeAcademy", "Taringa", "Modem", "Wifi", "Weebly",
             "Paypal", "Softonic"]


def catalogue_icon(servicio: bytes) -> int:
    name = servicio.decode("utf-8", "replace")
    return CATALOGUE.index(name) if name in CATALOGUE else 30


def today_text():
    return datetime.date.today().strftime("%d/%m/%Y").encode()


def is_date(text: bytes) -> bool:
    if not re.fullmatch(rb"\d\d/\d\d/\d\d\d\d", text):
        return False
    try:
        datetime.datetime.strptime(text.decode(), "%d/%m/%Y")
        return True
    except ValueError:
        return False


def xml_safe(text: bytes) -> bool:
    """True when XML 1.0 carries the text byte for byte."""
    try:
        chars = text.decode("utf-8")
    except UnicodeDecodeError:
        return False
    # Control characters other than tab and line feed, surrogates and
    # noncharacters are dropped or changed by XML readers.
    return all(c in "\t\n" or (0x20 <= ord(c) < 0x7F or 0x9F < ord(c) <= 0xD7FF
                                or 0xE000 <= ord(c)) and not 0xFDD0 <= ord(c) <= 0xFDEF
               and ord(c) & 0xFFFE != 0xFFFE for c in chars)


def proof_rows(count, seed=17):
    """Entries of every kind a vault may hold, made independently of the program."""
    rnd = random.Random(seed)
    sites = [b"www.ejemplo.es", b"sitio-\xc3\xb1and\xc3\xba.es", b"paypal", b"Paypal ",
             b"", b"\xf0\x9f\x94\x91 llaves", b"a&b<c>.com", b"Mega"]
    texts = [b"", b"ana", b"Jos\xc3\xa9 \xc3\x91u\xc3\xb1ez", b"  espacios  ", b"   ",
             b"comas, \"comillas\" y 'ap\xc3\xb3strofos'", b"<xml> &amp; ]]>", b"\ttab\t",
             b"\xe2\x82\xac\xf0\x9f\x98\x80\xe4\xb8\xad", b"\xef\xbf\xbd", b"\xc2\xa0nbsp"]
    unsafe = [b"\xff\xfe crudo", b"ctrl\x01\x1f", b"cr\r\nlf", b"solo\r", b"\xef\xbf\xbe",
              b"\xc3", b"nul\x00byte", b"del\x7f", b"c1\xc2\x85\xc2\x9f", b"\xef\xb7\x90",
              b"\xf0\x9f\xbf\xbf"]
    comments = [b"", b"una l\xc3\xadnea", b"l\xc3\xadnea 1\nl\xc3\xadnea 2\n\nl\xc3\xadnea 4\n",
                b"\n", b"larga " * 400]
    bad_dates = [b"", b"hoy", b"2024-03-05", b"31/02/2024", b"5/3/2024", b"00/01/2000"]
    rows = []
    for k in range(count):
        if rnd.random() < 0.5:
            position = rnd.randrange(30)
            servicio, imagen = CATALOGUE[position].encode(), position
        else:
            servicio, imagen = rnd.choice(sites), 30
        if rnd.random() < 0.05:
            imagen = rnd.choice([-1, 31, 77, 2**31 - 1, -2**31])
        if rnd.random() < 0.9:
            day = datetime.date(1990, 1, 1) + datetime.timedelta(days=rnd.randrange(15000))
            creado = day.strftime("%d/%m/%Y").encode()
        else:
            creado = rnd.choice(bad_dates)
        fields = {
            "servicio": servicio, "creado": creado,
            "usuario": rnd.choice(texts), "email": rnd.choice(texts + [b"ana@example.org"]),
            "password": bytes(rnd.choice(b"abcXYZ019 ,;\"'<>&\\") for _ in range(rnd.randrange(
                0, 30))),
            "comentarios": rnd.choice(comments), "pregunta": rnd.choice(texts),
            "respuesta": rnd.choice(texts),
            "columna0": rnd.choice(texts) if rnd.random() < 0.2 else b"",
        }
        if rnd.random() < 0.1:
            fields[rnd.choice(list(fields))] = rnd.choice(unsafe)
        rows.append(pv.Row(fields, imagen=imagen))
    rows[0].fields["creado"] = b"29/02/2024"
    rows[1].fields["creado"] = b"02/01/0001"
    rows[2].fields["creado"] = b"31/12/9999"
    # Its noon in New Zealand falls in year 0 UTC, which KeePass cannot hold.
    rows[3].fields["creado"] = b"01/01/0001"
    return rows


class CliCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pivra-keepass-test-")
        self.config = os.path.join(self.dir, "Pivra_config")
        os.makedirs(os.path.join(self.config, "users"))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data: bytes):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def add_user(self, name, rows=None):
        folder = os.path.join(self.config, "users", name)
        os.makedirs(os.path.join(folder, "bak"))
        with open(os.path.join(folder, "data.ini"), "wb") as f:
            f.write(pv.data_ini(PASSWORD.encode()))
        if rows is not None:
            with open(os.path.join(folder, "vst.datc"), "wb") as f:
                f.write(pv.encrypt_vault(rows, PASSWORD.encode()))
        return folder

    def vault_rows(self, user, name="vst.datc"):
        with open(os.path.join(self.config, "users", user, name), "rb") as f:
            return pv.decrypt_vault(f.read(), PASSWORD.encode())

    def run_cli(self, *args, stdin=PASSWORD + "\n", check=True):
        result = subprocess.run([CLI, "--config", self.config, *args], input=stdin.encode(),
                                capture_output=True, timeout=300)
        if check:
            self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result

    def import_into_new_user(self, user, path, fmt):
        self.add_user(user)
        result = self.run_cli("import", user, path, "--format", fmt)
        self.assertNotIn(PASSWORD.encode(), result.stdout + result.stderr)
        return result.stderr.decode()

    def snapshot(self):
        # The user's lock file is left out: it is taken before the password is
        # checked, and made (empty) when missing.
        out = {}
        for root, _, files in os.walk(self.dir):
            for name in files:
                if name == "pivra.lock":
                    continue
                with open(os.path.join(root, name), "rb") as f:
                    out[os.path.join(root, name)] = f.read()
        return out


def entry_strings(entry):
    return {s.findtext("Key"): s.find("Value") for s in entry.findall("String")}


class ExportDocumentTest(CliCase):
    def test_document_holds_every_field_where_keepass_looks(self):
        rows = [
            pv.Row({"servicio": b"Gmail", "usuario": b"ana", "email": b"ana@example.org",
                    "password": b"p<a\"ss&", "creado": b"05/03/2024",
                    "comentarios": b"l\xc3\xadnea 1\nl\xc3\xadnea 2",
                    "pregunta": b"\xc2\xbfMascota?", "respuesta": b"Fido"}, imagen=2),
            pv.Row({"columna0": b"antiguo", "servicio": b"www.ejemplo.es", "usuario": b"u",
                    "password": b"\xff\xfe crudo", "creado": b"hoy"}, imagen=77),
            pv.Row({"servicio": b"Wifi", "password": b"   ", "creado": b"31/12/1999"},
                   imagen=26),
        ]
        self.add_user("ana", rows)
        before = int(time.time())
        result = self.run_cli("export", "ana", "--format", "keepass-xml")
        root = ET.fromstring(result.stdout)
        groups = root.findall("./Root/Group")
        self.assertEqual([g.findtext("Name") for g in groups], ["Pivra"])
        entries = groups[0].findall("Entry")
        self.assertEqual(len(entries), 3)
        self.assertEqual(len({e.findtext("UUID") for e in entries}), 3)

        first = entry_strings(entries[0])
        self.assertEqual({k: v.text or "" for k, v in first.items()}, {
            "Title": "Gmail", "UserName": "ana", "Password": "p<a\"ss&",
            "URL": "https://mail.google.com/", "Notes": "línea 1\nlínea 2",
            "Email": "ana@example.org", "Pregunta secreta": "¿Mascota?",
            "Respuesta secreta": "Fido", "Pivra imagen": "2", "Pivra creado": "05/03/2024"})
        self.assertEqual(first["Password"].get("ProtectInMemory"), "True")
        self.assertEqual(first["Respuesta secreta"].get("ProtectInMemory"), "True")
        self.assertIsNone(first["Password"].get("Protected"))
        self.assertIsNone(first["Title"].get("ProtectInMemory"))
        created = datetime.datetime.strptime(entries[0].findtext("Times/CreationTime"),
                                             "%Y-%m-%dT%H:%M:%SZ")
        local = created.replace(tzinfo=datetime.timezone.utc).astimezone()
        self.assertEqual((local.date(), local.hour), (datetime.date(2024, 3, 5), 12))

        second = entry_strings(entries[1])
        self.assertEqual(second["URL"].text, "www.ejemplo.es")
        self.assertEqual(second["Pivra columna0"].text, "antiguo")
        self.assertEqual(second["Pivra imagen"].text, "77")
        self.assertEqual(second["Pivra creado"].text, "hoy")
        self.assertEqual(second["Password"].text, "\ufffd\ufffd crudo")
        self.assertEqual(second["Pivra base64 password"].text, "//4gY3J1ZG8=")
        self.assertEqual(second["Pivra base64 password"].get("ProtectInMemory"), "True")
        created = datetime.datetime.strptime(entries[1].findtext("Times/CreationTime"),
                                             "%Y-%m-%dT%H:%M:%SZ")
        stamp = created.replace(tzinfo=datetime.timezone.utc).timestamp()
        self.assertTrue(before - 1 <= stamp <= time.time() + 1, stamp)

        third = entry_strings(entries[2])
        self.assertEqual(third["URL"].text or "", "")  # Wifi has no address
        self.assertEqual(third["Password"].text, "   ")
        self.assertNotIn("Email", third)


class TimeZoneTest(CliCase):
    def test_creado_survives_export_and_import_in_zones_nineteen_hours_apart(self):
        # Noon in Tokyo is the evening before in Honolulu: the date written
        # must come back as it is, however far apart the two zones are.
        rows = [pv.Row({"servicio": b"Gmail", "password": b"x", "creado": day}, imagen=2)
                for day in (b"05/03/2024", b"01/01/2000", b"29/02/2024")]
        self.add_user("ana", rows)
        document = self.path("tokio.xml")

        def run_in(zone, *args):
            result = subprocess.run([CLI, "--config", self.config, *args],
                                    input=(PASSWORD + "\n").encode(), capture_output=True,
                                    timeout=300, env=dict(os.environ, TZ=zone))
            self.assertEqual(result.returncode, 0, result.stderr)

        run_in("Asia/Tokyo", "export", "ana", "--format", "keepass-xml", "-o", document)
        self.add_user("bea")
        run_in("Pacific/Honolulu", "import", "bea", document)
        self.assertEqual([r.fields["creado"] for r in self.vault_rows("bea")],
                         [r.fields["creado"] for r in rows])


class ForeignImportTest(CliCase):
    def test_keepass_xml_from_another_program(self):
        # Written by hand as KeePass and KeePassXC write it: nested groups,
        # a recycle bin, history, an attachment, TOTP, both time forms.
        document = """<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
  <Meta>
    <Generator>KeePass</Generator>
    <RecycleBinEnabled>True</RecycleBinEnabled>
    <RecycleBinUUID>YP/6QeZ+T8GZFf5P4OyRvQ==</RecycleBinUUID>
  </Meta>
  <Root>
    <Group>
      <UUID>kPR1oAyUSkWDaWGkd6DUzA==</UUID>
      <Name>Base</Name>
      <Entry>
        <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
        <Times><CreationTime>2019-07-01T10:20:30Z</CreationTime></Times>
        <String><Key>Title</Key><Value>Paypal</Value></String>
        <String><Key>UserName</Key><Value>ana</Value></String>
        <String><Key>Password</Key><Value ProtectInMemory="True">s3cr&lt;t</Value></String>
        <String><Key>URL</Key><Value>https://www.paypal.com/signin</Value></String>
        <String><Key>Notes</Key><Value><![CDATA[nota <1>]]>
dos</Value></String>
        <String><Key>E-mail</Key><Value>ana@example.org</Value></String>
        <String><Key>PIN</Key><Value>1234</Value></String>
        <String><Key>Clave API</Key><Value ProtectInMemory="True">oculta</Value></String>
        <String><Key>otp</Key><Value>otpauth://totp/x?secret=ABC</Value></String>
        <Binary><Key>foto.png</Key><Value Ref="0"/></Binary>
        <History>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
            <String><Key>Title</Key><Value>Paypal antiguo</Value></String>
          </Entry>
        </History>
      </Entry>
      <Group>
        <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
        <Name>Trabajo</Name>
        <Group>
          <UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
          <Name>Dentro</Name>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAABA==</UUID>
            <Times><CreationTime>/a+x4g4AAAA=</CreationTime></Times>
            <String><Key>Title</Key><Value>intranet</Value></String>
            <String><Key>Password</Key><Value ProtectInMemory="True">  </Value></String>
            <String><Key>Email</Key><Value>yo@trabajo.es</Value></String>
            <String><Key>E-mail</Key><Value>otro@trabajo.es</Value></String>
            <String><Key>TimeOtp-Secret-Base32</Key><Value>JBSWY3DP</Value></String>
          </Entry>
        </Group>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABQ==</UUID>
          <String><Key>Title</Key><Value>Mega</Value></String>
          <String><Key>URL</Key><Value>Mega</Value></String>
          <History/>
        </Entry>
      </Group>
      <Group>
        <UUID>YP/6QeZ+T8GZFf5P4OyRvQ==</UUID>
        <Name>Papelera</Name>
        <Entry><UUID>AAAAAAAAAAAAAAAAAAAABg==</UUID>
          <String><Key>Title</Key><Value>borrada</Value></String></Entry>
        <Group><UUID>AAAAAAAAAAAAAAAAAAAABw==</UUID><Name>Vieja</Name>
          <Entry><UUID>AAAAAAAAAAAAAAAAAAAACA==</UUID>
            <String><Key>Title</Key><Value>borrada 2</Value></String></Entry>
        </Group>
      </Group>
    </Group>
    <DeletedObjects/>
  </Root>
</KeePassFile>
"""
        source = self.write("ajeno.xml", document.encode())
        self.add_user("ana", [pv.Row({"servicio": b"previa", "creado": b"01/01/2020"}, imagen=30)])
        result = self.run_cli("import", "ana", source, "--format", "keepass-xml")
        rows = self.vault_rows("ana")
        self.assertEqual([r.as_tuple() for r in rows],
                         [r.as_tuple() for r in self.vault_rows("ana", "bak/vst.datc")])
        # 2019-07-01T10:20:30Z is 22:20 the same day in New Zealand;
        # /a+x4g4AAAA= is 63903691773 s after 0001-01-01, 2026-12-14T09:29:33Z.
        self.assertEqual([r.as_tuple() for r in rows], [
            (b"", b"previa", b"", b"", b"", b"01/01/2020", b"", b"", b"", 30),
            (b"", b"Paypal", b"ana", b"ana@example.org", b"s3cr<t", b"01/07/2019",
             b"nota <1>\ndos\nURL: https://www.paypal.com/signin\nPIN: 1234", b"", b"", 28),
            (b"", b"intranet", b"", b"yo@trabajo.es", b"  ", b"14/12/2026",
             b"E-mail: otro@trabajo.es\nGrupo: Trabajo/Dentro", b"", b"", 30),
            (b"", b"Mega", b"", b"", b"", today_text(), b"Grupo: Trabajo", b"", b"", 15),
        ])
        stderr = result.stderr.decode()
        self.assertIn("3 entradas importadas", stderr)
        for said in ("2 entradas de la papelera", "1 entrada tenía adjuntos",
                     "1 entrada tenía historial", "2 entradas tenían TOTP",
                     "1 entrada tenía campos protegidos"):
            self.assertIn(said, stderr)
        self.assertNotIn("oculta", stderr)

    def test_keepassxc_csv(self):
        text = (
            b'\xef\xbb\xbf"Group","Title","Username","Password","URL","Notes","TOTP","Icon",'
            b'"Last Modified","Created"\r\n'
            b'"Raiz","Gmail","ana","p,a""ss","https://mail.google.com/","l\xc3\xadnea 1\r\n'
            b'l\xc3\xadnea 2","","0","2024-03-05T11:00:00Z","2024-03-04T23:30:00Z"\r\n'
            b'\r\n'
            b'"Raiz/Sub","mi sitio","  u  ","","https://mi.sitio/","","otpauth://x","0","",""\n'
            b'Raiz/Recycle Bin,borrada,x,y,,,,0,,\n'
            b'Raiz,Wifi,,clave,,,,0,,2020-06-15T00:00:00+02:00'
        )
        source = self.write("keepassxc.csv", text)
        stderr = self.import_into_new_user("bea", source, "keepassxc-csv")
        self.assertEqual([r.as_tuple() for r in self.vault_rows("bea")], [
            (b"", b"Gmail", b"ana", b"", b"p,a\"ss", b"05/03/2024",
             b"l\xc3\xadnea 1\r\nl\xc3\xadnea 2", b"", b"", 2),
            (b"", b"mi sitio", b"  u  ", b"", b"", today_text(),
             b"URL: https://mi.sitio/\nGrupo: Sub", b"", b"", 30),
            (b"", b"Wifi", b"", b"", b"clave", b"15/06/2020", b"", b"", b"", 26),
        ])
        self.assertIn("1 entrada de la papelera", stderr)
        self.assertIn("1 entrada tenía TOTP", stderr)

    def test_faults_stop_with_their_line_and_change_nothing(self):
        good_entry = ("<Entry><String><Key>Title</Key><Value>x</Value></String></Entry>")

        def keepass(body):
            return ("<?xml version='1.0'?>\n<KeePassFile>\n<Root>\n<Group>\n" + good_entry +
                    "\n" + body + "\n</Group>\n</Root>\n</KeePassFile>\n").encode()

        xml_cases = [
            (keepass("<Entry><String><Key>Title</Key><Value>y</Value></Strin></Entry>"), 6,
             "XML está mal formado"),
            (keepass('<Entry>\n<String><Key>Password</Key><Value Protected="True">'
                     'AbCd</Value></String></Entry>'), 7, "Protected"),
            (keepass("<Entry><Times>\n<CreationTime>ayer</CreationTime></Times></Entry>"), 7,
             "fecha de creación ilegible"),
            (keepass("<Entry>\n<String><Key>Pivra imagen</Key><Value>2x</Value></String>"
                     "</Entry>"), 6, "Pivra imagen"),
            (keepass("<Entry><String><Key>Pivra base64 password</Key><Value>@@</Value>"
                     "</String></Entry>"), 6, "Base64"),
            (keepass("<Entry><String><Value>sin clave</Value></String></Entry>"), 6, "Key"),
            (b"<?xml version='1.0'?>\n<otra><Root/></otra>", 1, "KeePass"),
            (b"", 1, "XML"),
        ]
        csv_header = b'"Group","Title","Username","Password","URL","Notes"\n'
        csv_cases = [
            (csv_header + b'"g","a","b","c","d","e"\n"g","a","b"\n', 3, "columnas"),
            (csv_header + b'"g","a","b","c","d","e"\n\n"g","sin cerrar,b,c,d,e\n'
             b'g,a,b,c,d,e\n', 4, "comillas sin cerrar"),
            (csv_header + b'"g","a"b,"b","c","d","e"\n', 2, "comillas"),
            (csv_header + b'g,a,b"c,d,e,f\n', 2, "comillas"),
            (b'"Group","Title","Password"\n"g","a","b"\n', 1, "Username"),
            (csv_header.replace(b'"Notes"', b'"Created"') + b'g,a,b,c,d,ma\xc3\xb1ana\n', 2,
             "Created"),
            (b"", 1, "cabecera"),
        ]
        self.add_user("ana", proof_rows(5))
        before = self.snapshot()
        cases = [(d, "keepass-xml", line, said) for d, line, said in xml_cases]
        cases += [(d, "keepassxc-csv", line, said) for d, line, said in csv_cases]
        for number, (data, fmt, line, said) in enumerate(cases):
            with self.subTest(fmt=fmt, data=data):
                name = "caso%d" % number
                source = os.path.join(tempfile.gettempdir(), name + "-" + os.path.basename(
                    self.dir))
                with open(source, "wb") as f:
                    f.write(data)
                try:
                    result = self.run_cli("import", "ana", source, "--format", fmt, check=False)
                finally:
                    os.remove(source)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("%s:%d: " % (source, line), result.stderr.decode())
                self.assertIn(said, result.stderr.decode())
        source = self.write("bien.xml", keepass(""))
        self.assertEqual(self.run_cli("import", "ana", source, "--format", "keepass-xml",
                                      stdin="otra\n", check=False).returncode, 1)
        for bad in (("import", "ana", source, "--format", "csv"),
                    ("import", "ana", source, "--format"),
                    ("export", "ana", "--format", "keepassxc-csv")):
            self.assertEqual(self.run_cli(*bad, check=False).returncode, 2, bad)
        os.remove(source)
        self.assertEqual(self.snapshot(), before)


@unittest.skipUnless(KEEPASSXC, "keepassxc-cli is not installed")
class KeePassXcRoundTripTest(CliCase):
    def keepassxc(self, *args, stdin=KDBX_PASSWORD + "\n"):
        result = subprocess.run([KEEPASSXC, *args], input=stdin.encode(), capture_output=True,
                                timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return result.stdout

    def through_keepassxc(self, xml_path, fmt):
        """keepassxc-cli import of our document, then its export in `fmt`."""
        database = self.path("prueba.kdbx")
        self.keepassxc("import", "-q", "-p", "-t", "100", xml_path, database,
                       stdin=(KDBX_PASSWORD + "\n") * 2)
        exported = self.write("keepassxc." + fmt,
                              self.keepassxc("export", "-q", "-f", fmt, database))
        os.remove(database)
        return exported

    def test_xml_round_trip_loses_nothing(self):
        rows = proof_rows(400)
        self.add_user("ana", rows)
        ours = self.path("pivra.xml")
        self.run_cli("export", "ana", "--format", "keepass-xml", "-o", ours)
        theirs = self.through_keepassxc(ours, "xml")
        stderr = self.import_into_new_user("bea", theirs, "keepass-xml")
        self.assertIn("400 entradas importadas", stderr)
        self.assertNotIn("aviso", stderr)
        original = self.run_cli("export", "ana").stdout
        self.assertEqual(self.run_cli("export", "bea").stdout, original)
        self.assertEqual([r.as_tuple() for r in self.vault_rows("bea")],
                         [r.as_tuple() for r in rows])

    def test_csv_round_trip_keeps_what_csv_carries(self):
        rows = proof_rows(400, seed=4)
        self.add_user("ana", rows)
        ours = self.path("pivra.xml")
        self.run_cli("export", "ana", "--format", "keepass-xml", "-o", ours)
        export_day = today_text()
        theirs = self.through_keepassxc(ours, "csv")
        self.import_into_new_user("bea", theirs, "keepassxc-csv")
        back = self.vault_rows("bea")
        self.assertEqual(len(back), len(rows))
        compared = 0
        for row, got in zip(rows, back):
            carried = ("servicio", "usuario", "password", "comentarios")
            if not all(xml_safe(row.fields[name]) for name in carried):
                continue  # shown with U+FFFD; the whole text travels only in XML
            compared += 1
            creado = row.fields["creado"]
            if not is_date(creado) or creado == b"01/01/0001":
                creado = export_day
            expected = tuple(row.fields[n] for n in carried) + (creado, b"", b"", b"", b"",
                                                               catalogue_icon(
                                                                   row.fields["servicio"]))
            self.assertEqual(tuple(got.fields[n] for n in carried) + (
                got.fields["creado"], got.fields["email"], got.fields["pregunta"],
                got.fields["respuesta"], got.fields["columna0"], got.imagen), expected)
        self.assertGreater(compared, 350)

    def test_database_made_by_keepassxc(self):
        database = self.path("suya.kdbx")
        seed = self.write("semilla.xml", b"""<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile><Root><Group><UUID>kPR1oAyUSkWDaWGkd6DUzA==</UUID><Name>Suya</Name>
<Entry><UUID>8EmHR4PGS/izgH3f5Jt8zw==</UUID>
<Times><CreationTime>2021-05-20T08:00:00Z</CreationTime></Times>
<String><Key>Title</Key><Value>Steam</Value></String>
<String><Key>UserName</Key><Value>gamer</Value></String>
<String><Key>Password</Key><Value ProtectInMemory="True">clave</Value></String>
<String><Key>E-mail</Key><Value>g@example.org</Value></String>
<String><Key>otp</Key><Value>otpauth://totp/s?secret=JBSWY3DP</Value></String>
</Entry></Group></Root></KeePassFile>
""")
        self.keepassxc("import", "-q", "-p", "-t", "100", seed, database,
                       stdin=(KDBX_PASSWORD + "\n") * 2)
        self.keepassxc("mkdir", "-q", database, "Trabajo")
        self.keepassxc("add", "-q", "-u", "yo", "--url", "https://intranet.example",
                       "--notes", "piso 3\nmesa 7", "-p", database, "Trabajo/Intranet",
                       stdin=KDBX_PASSWORD + "\nsecreta\n")
        self.keepassxc("add", "-q", "-u", "nadie", database, "Borrar")
        self.keepassxc("rm", "-q", database, "Borrar")
        attachment = self.write("adjunto.txt", b"hola")
        self.keepassxc("attachment-import", "-q", database, "Steam", "nota.txt", attachment)
        self.keepassxc("edit", "-q", "-u", "gamer2", database, "Steam")

        xml_file = self.write("suya.xml", self.keepassxc("export", "-q", "-f", "xml", database))
        stderr = self.import_into_new_user("bea", xml_file, "keepass-xml")
        csv_file = self.write("suya.csv", self.keepassxc("export", "-q", "-f", "csv", database))
        csv_stderr = self.import_into_new_user("cris", csv_file, "keepassxc-csv")

        # 2021-05-20T08:00:00Z is 20:00 the same day in New Zealand.
        steam = (b"Steam", b"gamer2", b"clave", b"20/05/2021", b"", 10)
        intranet = (b"Intranet", b"yo", b"secreta")
        rows = self.vault_rows("bea")
        self.assertEqual([(r.fields["servicio"], r.fields["usuario"], r.fields["password"],
                           r.fields["creado"], r.fields["columna0"], r.imagen)
                          for r in rows[:1]], [steam])
        self.assertEqual(rows[0].fields["email"], b"g@example.org")
        self.assertEqual((rows[1].fields["servicio"], rows[1].fields["usuario"],
                          rows[1].fields["password"]), intranet)
        self.assertEqual(rows[1].fields["comentarios"],
                         b"piso 3\nmesa 7\nURL: https://intranet.example\nGrupo: Trabajo")
        self.assertEqual(rows[1].fields["creado"], today_text())
        self.assertEqual(len(rows), 2)
        for said in ("1 entrada de la papelera", "1 entrada tenía adjuntos",
                     "1 entrada tenía historial", "1 entrada tenía TOTP"):
            self.assertIn(said, stderr)
        csv_rows = self.vault_rows("cris")
        self.assertEqual([(r.fields["servicio"], r.fields["usuario"], r.fields["password"],
                           r.fields["creado"], r.imagen) for r in csv_rows],
                         [steam[:4] + (10,), intranet + (today_text(), 30)])
        self.assertIn("1 entrada de la papelera", csv_stderr)
        self.assertIn("1 entrada tenía TOTP", csv_stderr)


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
