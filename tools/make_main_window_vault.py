#!/usr/bin/python3
"""Writes tests/fixtures/main_window_vault.datc: a small vault for the main
window's tests, encrypted under the master password "clave".

Made with the independent writer in tools/pivra_vault.py, so the window's
tests read a file the program did not write. Row 3 is stored hidden and
selected: the first load must show it and leave nothing selected.

Usage: tools/make_main_window_vault.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pivra_vault  # noqa: E402

PASSWORD = b"clave"

ROWS = [
    # servicio, usuario, email, password, creado, comentarios, pregunta, respuesta, imagen
    ("Gmail", "ana.perez", "ana@gmail.com", "Sol123", "05/03/2023", "cuenta principal",
     "Color favorito?", "azul", 2),
    ("Facebook", "anita", "ana@hotmail.com", "face!pw", "12/07/2024", "", "", "", 0),
    ("www.misitio.pe", "admin", "", "Xyz789", "01/01/2024",
     "hosting\nrenovar en marzo\ncontacto soporte", "", "", 30),
    ("Paypal", "ANA_P", "pagos@correo.pe", "PayQ", "20/11/2022", "tarjeta \u00e1rbol",
     "Mascota?", "firulais", 28),
    # Its only "a" is in the secret question, which the filter never searches.
    ("Wifi", "", "", "W1f1-9", "15/02/2024", "router del piso 2", "nombre de la red", "x", 26),
]


def main():
    rows = []
    for i, r in enumerate(ROWS):
        fields = dict(zip(pivra_vault.FIELDS[1:], (t.encode() for t in r[:8])))
        rows.append(pivra_vault.Row(fields, imagen=r[8], selected=(i == 3), hidden=(i == 3)))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "fixtures", "main_window_vault.datc")
    with open(out, "wb") as f:
        f.write(pivra_vault.encrypt_vault(rows, PASSWORD))


if __name__ == "__main__":
    main()
