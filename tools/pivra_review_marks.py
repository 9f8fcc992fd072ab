#!/usr/bin/python3
"""The "No revisar" marks file (norevisar.dat in a user's folder), written
independently of the program: libsodium's primitives through PyNaCl and
Python's hashlib, with the layout written out by hand.

Keys. The side files' master key is, for a classic user, BLAKE2b-256 of the
master password with the personalisation "PivraClasicRec" (no key, no salt);
for a modern user, crypto_kdf sub-key 1 of the vault key under the context
"PivraRec". The marks' keys are crypto_kdf sub-keys of that master under the
context "PivraRev": 1 (16 bytes) keys the entry digests, 2 (32 bytes) the
file's check. crypto_kdf is BLAKE2b keyed with the master key, the sub-key
number as salt and the context as personalisation.

An entry's digest is SipHash-128 of its nine text fields, each after its
length (8 bytes, little-endian), then the icon number as such a length.

The file: "PIVRANOR", version 1 (2 bytes LE), the number of marks (4 bytes
LE), the digests in ascending order, then keyed BLAKE2b-256 of all that.

Run as a script, it prints the vectors that tests/unit/review_marks_test.cpp
expects.
"""

import hashlib
import struct

import nacl.encoding
import nacl.hash

FIELDS = ("columna0", "servicio", "usuario", "email", "password", "creado",
          "comentarios", "pregunta", "respuesta")


def kdf(master: bytes, number: int, context: bytes, size: int = 32) -> bytes:
    return hashlib.blake2b(b"", digest_size=size, key=master,
                           salt=struct.pack("<Q", number) + bytes(8),
                           person=context + bytes(8)).digest()


def master_key(password: bytes = None, vault_key: bytes = None) -> bytes:
    if vault_key is not None:
        return kdf(vault_key, 1, b"PivraRec")
    return hashlib.blake2b(password, digest_size=32,
                           person=b"PivraClasicRec" + bytes(2)).digest()


def entry_digest(fields: dict, imagen: int, key: bytes) -> bytes:
    data = b"".join(struct.pack("<Q", len(fields.get(n, b""))) + fields.get(n, b"")
                    for n in FIELDS)
    data += struct.pack("<Q", imagen & 0xFFFFFFFF)
    return nacl.hash.siphashx24(data, key=key, encoder=nacl.encoding.RawEncoder)


def marks_file(entries, password: bytes = None, vault_key: bytes = None) -> bytes:
    """`entries`: (fields, imagen) pairs, fields a dict of bytes by name."""
    master = master_key(password, vault_key)
    digest_key = kdf(master, 1, b"PivraRev", 16)
    mac_key = kdf(master, 2, b"PivraRev")
    digests = sorted({entry_digest(f, i, digest_key) for f, i in entries})
    body = b"PIVRANOR" + struct.pack("<HI", 1, len(digests)) + b"".join(digests)
    return body + hashlib.blake2b(body, digest_size=32, key=mac_key).digest()


# The entries of the unit test's vectors.
GMAIL = ({"servicio": "Gmail".encode(), "usuario": b"ana", "email": b"ana@example.com",
          "password": "contraseña".encode(), "creado": b"14/12/2026",
          "comentarios": "línea 1\nlínea 2".encode()}, 2)
WIFI = ({"servicio": b"Wifi", "password": b"x", "creado": b"no es fecha"}, -1)


def main():
    print("classic \"clave\":", marks_file([GMAIL, WIFI], password=b"clave").hex())
    print("modern, vault key 00..1f:", marks_file([GMAIL], vault_key=bytes(range(32))).hex())


if __name__ == "__main__":
    main()
