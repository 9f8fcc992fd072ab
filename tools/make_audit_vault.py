#!/usr/bin/python3
"""Writes tests/fixtures/audit_vault.datc: a vault for the password health
report's tests, encrypted under the master password "clave".

Made with the independent writer in tools/pivra_vault.py. The tests read it
with "today" fixed at 15/06/2025; the comment of each row says what the report
must find there.

Usage: tools/make_audit_vault.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pivra_vault  # noqa: E402

PASSWORD = b"clave"

ROWS = [
    # servicio, usuario, email, password, creado, imagen
    # 0: nothing wrong (20 random characters, a recent date)
    ("Gmail", "ana.perez", "ana.perez@gmail.com", "kX9#mQ2$vL7!pR4@nT6w", "01/02/2025", 2),
    # 1: reused with row 2
    ("Facebook", "anita", "ana.perez@gmail.com", "Zq7!rT2#wP9$", "12/07/2024", 0),
    # 2: reused with row 1, and three years old
    ("Twitter", "anita_p", "", "Zq7!rT2#wP9$", "10/06/2022", 1),
    # 3: empty; a date that names no day is unreadable, never old
    ("Paypal", "ANA_P", "pagos@correo.pe", "", "31/02/2020", 28),
    # 4: weak; exactly two years old is not yet old
    ("Hotmail", "ana", "ana@hotmail.com", "123456", "15/06/2023", 3),
    # 5: weak: the password is the user name
    ("www.foro.es", "mariagonzalez", "", "mariagonzalez", "20/05/2025", 30),
    # 6: old by one day
    ("Wifi", "", "", "Hj4$kL8@nB2!vR6#", "14/06/2023", 26),
    # 7, 8, 9: the same password three times; 9's date is not dd/mm/yyyy
    # (unreadable)
    ("Amazon", "ana", "", "V3ry-L0ng&Unique?Phrase", "01/01/2025", 5),
    ("Ebay", "ana", "", "V3ry-L0ng&Unique?Phrase", "02/01/2025", 6),
    ("www.tienda.pe", "ana", "", "V3ry-L0ng&Unique?Phrase", "2022-01-01", 30),
    # 10: a single blank is a password, not an empty one: weak, and old
    ("Yahoo", "ana", "", " ", "01/01/2020", 4),
]


def main():
    rows = []
    for r in ROWS:
        fields = dict(zip(("servicio", "usuario", "email", "password", "creado"),
                          (t.encode() for t in r[:5])))
        rows.append(pivra_vault.Row(fields, imagen=r[5]))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "fixtures", "audit_vault.datc")
    with open(out, "wb") as f:
        f.write(pivra_vault.encrypt_vault(rows, PASSWORD))


if __name__ == "__main__":
    main()
