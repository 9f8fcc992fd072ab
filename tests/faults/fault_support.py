"""What the fault tests share: the acceptance harness and its test case, the
folders of a run, and a large vault made with the independent writer.

The acceptance suite's PivraCase starts the real program from a temporary copy
under a private Xvfb; the fault tests reuse it as it is (same sandbox, same
watchdog, same evidence on failure).
"""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "acceptance"))
import harness  # noqa: E402
import test_acceptance as acc  # noqa: E402
from harness import pv  # noqa: E402

BIN_DIR = acc.BIN_DIR
USER = acc.USER
PASSWORD = acc.PASSWORD
MAIN_TITLE = acc.MAIN_TITLE
# The atomic writer's temporary files: hidden, beside their target.
TEMPORARY = re.compile(r"^\..*\.tmp-.{6}$")
ERROR_REPORT_TAIL = ("\n\nPress OK to ignore and risk data corruption.\n"
                     "Press Cancel to kill the program.")


def start_xvfb():
    """The acceptance case launches under the module-level X server of
    test_acceptance; the fault modules start it the same way."""
    if not os.path.isfile(os.path.join(BIN_DIR, "pivra")):
        raise unittest.SkipTest("PIVRA_BIN_DIR does not hold a built pivra")
    if acc.xvfb is None:
        acc.xvfb = harness.Xvfb()


def stop_xvfb():
    if acc.xvfb is not None:
        acc.xvfb.stop()
        acc.xvfb = None
    harness.kill_all_children()


def error_report(message):
    """The text of the general error report for a message."""
    return message + ("" if message.endswith(".") else ".") + ERROR_REPORT_TAIL


def large_vault(count):
    """`count` rows with texts of every kind (non-ASCII, line feeds, empty
    fields, icons in and out of range); none of the comments ends in "*"."""
    rows = []
    for i in range(count):
        rows.append(pv.Row({
            "servicio": ("Servicio %d ñ" % i).encode(),
            "usuario": b"usuario%d" % i,
            "email": b"u%d@ejemplo.es" % i if i % 3 else b"",
            "password": ("clave %d ✓" % i).encode(),
            "creado": b"%02d/%02d/2021" % (i % 28 + 1, i % 12 + 1),
            "comentarios": ("línea 1\nlínea %d" % i).encode(),
            "pregunta": b"Color?" if i % 2 else b"",
            "respuesta": b"Azul" if i % 2 else b"",
        }, imagen=i % 33))
    return rows


def with_comment_marks(rows):
    """The rows with "*" after every comment: what the crash driver stores."""
    out = []
    for row in rows:
        fields = dict(row.fields)
        fields["comentarios"] = fields["comentarios"] + b"*"
        out.append(pv.Row(fields, imagen=row.imagen))
    return out


def temporaries(*folders):
    """The atomic writer's temporary files found in these folders."""
    found = []
    for folder in folders:
        if os.path.isdir(folder):
            found.extend(os.path.join(folder, n) for n in os.listdir(folder) if TEMPORARY.match(n))
    return sorted(found)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)
