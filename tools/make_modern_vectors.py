#!/usr/bin/python3
"""Writes tests/fixtures/modern_vectors.txt: known answers for the modern form.

Everything is computed by tools/pivra_modern.py (python3-nacl for Argon2id and
XChaCha20-Poly1305, hashlib's BLAKE2b for the sub-keys), nothing by the C++
code. The script first proves its pieces: hashlib's sub-keys against
libsodium's BLAKE2b with salt and personal bytes, and the AEAD against the
published XChaCha20-Poly1305 test vector. Then it writes:

  kdf <password hex> <ops> <mem> <salt hex> <vault key hex> <check hex>
  ini <password hex> <data.ini bytes hex>
      data.ini of the kdf line with the same password, ops and mem (first salt)
  vault <name> <password hex> <ops> <mem> <salt hex> <nonce hex> <stream hex> <file hex>
      a whole vst.datx; <stream hex> is the vault stream inside it

"-" stands for no bytes. Run from the repository root:
  /usr/bin/python3 tools/make_modern_vectors.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pivra_modern as pm  # noqa: E402
import pivra_vault as pv  # noqa: E402

import nacl.bindings as nb  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                   "modern_vectors.txt")
PASSWORD = "contraseña€".encode()
SALT = bytes(range(16))
NONCE = bytes(range(100, 124))


def hx(data: bytes) -> str:
    return data.hex() if data else "-"


def prove_subkeys():
    master = bytes(range(32))
    for number in (1, 2, 77):
        by_sodium = nb.crypto_generichash_blake2b_salt_personal(
            b"", digest_size=32, key=master, salt=number.to_bytes(8, "little") + bytes(8),
            person=pm.KDF_CONTEXT + bytes(8))
        assert pm.subkey(master, number) == by_sodium


def prove_aead():
    # draft-irtf-cfrg-xchacha, appendix A.3.1.
    text = (b"Ladies and Gentlemen of the class of '99: If I could offer you only one "
            b"tip for the future, sunscreen would be it.")
    aad = bytes.fromhex("50515253c0c1c2c3c4c5c6c7")
    key = bytes(range(0x80, 0xa0))
    nonce = bytes(range(0x40, 0x58))
    sealed = nb.crypto_aead_xchacha20poly1305_ietf_encrypt(text, aad, nonce, key)
    assert sealed[:16].hex() == "bd6d179d3e83d43b9576579493c0e939", sealed[:16].hex()
    assert sealed[-16:].hex() == "c0875924c1c7987947deafd8780acf49", sealed[-16:].hex()


def two_rows():
    return [
        pv.Row({"servicio": b"Gmail", "usuario": b"ana", "email": b"ana@ejemplo.es",
                "password": "clave ñ".encode(), "creado": b"01/02/2023",
                "comentarios": b"l\xc3\xadnea 1\nl\xc3\xadnea 2"}, imagen=2),
        pv.Row({"servicio": b"https://www.ejemplo.com/login", "usuario": b"luis",
                "password": b"x", "creado": b"31/12/2024", "pregunta": b"Color?",
                "respuesta": b"Azul"}, imagen=30, selected=True),
    ]


def main():
    prove_subkeys()
    prove_aead()
    lines = ["# Known answers for the modern form, made by tools/make_modern_vectors.py",
             "# kdf <password hex> <ops> <mem> <salt hex> <vault key hex> <check hex>",
             "# ini <password hex> <data.ini bytes hex>",
             "# vault <name> <password hex> <ops> <mem> <salt hex> <nonce hex> <stream hex>"
             " <file hex>"]
    cases = [(PASSWORD, pm.SMALLEST, SALT),
             (PASSWORD, pm.SMALLEST, bytes(reversed(SALT))),
             (b"", pm.SMALLEST, SALT),
             (b"Contrase\xc3\xb1a\xe2\x82\xac", pm.SMALLEST, SALT),
             (PASSWORD, (2, 1 << 20), SALT),
             (PASSWORD, pm.INTERACTIVE, SALT)]
    for password, (ops, mem), salt in cases:
        key, check = pm.derive(password, salt, ops, mem)
        lines.append("kdf %s %d %d %s %s %s" % (hx(password), ops, mem, salt.hex(), key.hex(),
                                                check.hex()))
    ops, mem = pm.SMALLEST
    lines.append("ini %s %s" % (hx(PASSWORD), pm.data_ini(PASSWORD, SALT, ops, mem).hex()))
    for name, rows in (("empty", []), ("two_rows", two_rows())):
        stream = pv.write_stream(rows)
        sealed = pm.write_vault(rows, PASSWORD, SALT, ops, mem, NONCE)
        assert pm.read_vault(sealed, PASSWORD)[0:0] == [] and pm.unseal(sealed, PASSWORD) == stream
        lines.append("vault %s %s %d %d %s %s %s %s" % (name, hx(PASSWORD), ops, mem, SALT.hex(),
                                                       NONCE.hex(), stream.hex(), sealed.hex()))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
