#!/usr/bin/python3
"""An independent reader and writer of a Pivra user in the modern form.

Written from the file layouts alone, sharing no code with the program:
Argon2id and XChaCha20-Poly1305 come from python3-nacl, the sub-keys from
hashlib's BLAKE2b (crypto_kdf's construction written out), the vault stream
from tools/pivra_vault.py.

Keys:
  master = Argon2id13(password, salt, opslimit, memlimit), 32 bytes
  sub-key n = BLAKE2b-256(message "", key master,
                          salt n as 8 little-endian bytes + 8 zero bytes,
                          personal "PivraKey" + 8 zero bytes)
  vault key = sub-key 1; check value = sub-key 2
data.ini, section [settings]: kdf=argon2id, opslimit, memlimit (decimal),
  salt and check (standard Base64), no tux.
vst.datx: 64-byte header ("PIVRAVLT", u16 version 1, u16 alg 2, u32 opslimit,
  u64 memlimit, 16-byte salt, 24-byte nonce; little-endian), then
  XChaCha20-Poly1305-IETF(vault stream, associated data = header) with its
  16-byte tag at the end.

Command line (from the repository root):
  tools/pivra_modern.py write USER_FOLDER [--rows N] [--ops N] [--mem N] [--no-backup]
      writes data.ini, vst.datx and bak/vst.datx for the password read from
      the first line of standard input
  tools/pivra_modern.py read FILE          prints the rows as JSON lines
  tools/pivra_modern.py check DATA_INI     exit 0 when the password is right, 1 if not
  (the password is always the first line of standard input)
"""

import base64
import hashlib
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pivra_vault as pv  # noqa: E402

import nacl.bindings as nb  # noqa: E402
import nacl.pwhash  # noqa: E402
import nacl.utils  # noqa: E402

MAGIC = b"PIVRAVLT"
VERSION = 1
ALG_ARGON2ID13 = 2
HEADER = struct.Struct("<8sHHIQ16s24s")
TAG_BYTES = 16
KDF_CONTEXT = b"PivraKey"
VAULT_SUBKEY = 1
CHECK_SUBKEY = 2
# libsodium's "interactive" limits; tests use the smallest ones to stay quick.
INTERACTIVE = (nacl.pwhash.argon2id.OPSLIMIT_INTERACTIVE,
               nacl.pwhash.argon2id.MEMLIMIT_INTERACTIVE)
SMALLEST = (1, 8192)


class Tampered(Exception):
    """The vault failed authentication (or is not a modern vault)."""


def master_key(password: bytes, salt: bytes, ops: int, mem: int) -> bytes:
    return nacl.pwhash.argon2id.kdf(32, password, salt, opslimit=ops, memlimit=mem)


def subkey(master: bytes, number: int) -> bytes:
    return hashlib.blake2b(b"", digest_size=32, key=master,
                           salt=struct.pack("<Q", number) + bytes(8),
                           person=KDF_CONTEXT + bytes(8)).digest()


def derive(password: bytes, salt: bytes, ops: int, mem: int):
    """(vault key, check value)."""
    master = master_key(password, salt, ops, mem)
    return subkey(master, VAULT_SUBKEY), subkey(master, CHECK_SUBKEY)


# --- data.ini ---------------------------------------------------------------

def data_ini(password: bytes, salt: bytes, ops: int, mem: int) -> bytes:
    _, check = derive(password, salt, ops, mem)
    return ("[settings]\nkdf=argon2id\nopslimit=%d\nmemlimit=%d\nsalt=%s\ncheck=%s\n"
            % (ops, mem, base64.b64encode(salt).decode(),
               base64.b64encode(check).decode())).encode()


def read_data_ini(data: bytes):
    """The [settings] values of a modern data.ini: dict of lower-case keys."""
    values, section = {}, None
    for line in data.decode().splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].lower()
        elif section == "settings" and "=" in line:
            key, value = line.split("=", 1)
            values.setdefault(key.strip().lower(), value.strip())
    return values


def check_data_ini(data: bytes, password: bytes) -> bool:
    v = read_data_ini(data)
    if v.get("kdf") != "argon2id" or "tux" in v:
        return False
    salt = base64.b64decode(v["salt"])
    _, check = derive(password, salt, int(v["opslimit"]), int(v["memlimit"]))
    return check == base64.b64decode(v["check"])


# --- vst.datx ---------------------------------------------------------------

def seal(stream: bytes, key: bytes, salt: bytes, ops: int, mem: int, nonce=None) -> bytes:
    nonce = nonce if nonce is not None else nacl.utils.random(24)
    header = HEADER.pack(MAGIC, VERSION, ALG_ARGON2ID13, ops, mem, salt, nonce)
    return header + nb.crypto_aead_xchacha20poly1305_ietf_encrypt(stream, header, nonce, key)


def read_header(data: bytes):
    """(ops, mem, salt, nonce); raises Tampered when it is not our header."""
    if len(data) < HEADER.size + TAG_BYTES:
        raise Tampered("too short")
    magic, version, alg, ops, mem, salt, nonce = HEADER.unpack_from(data)
    if magic != MAGIC or version != VERSION or alg != ALG_ARGON2ID13:
        raise Tampered("not a modern vault header")
    return ops, mem, salt, nonce


def unseal(data: bytes, password: bytes) -> bytes:
    """The vault stream, from the file and the password alone."""
    ops, mem, salt, nonce = read_header(data)
    key, _ = derive(password, salt, ops, mem)
    return unseal_with_key(data, key)


def unseal_with_key(data: bytes, key: bytes) -> bytes:
    _, _, _, nonce = read_header(data)
    try:
        return nb.crypto_aead_xchacha20poly1305_ietf_decrypt(
            data[HEADER.size:], data[:HEADER.size], nonce, key)
    except Exception as error:  # nacl raises CryptoError
        raise Tampered(str(error))


def write_vault(rows, password: bytes, salt: bytes, ops: int, mem: int, nonce=None) -> bytes:
    key, _ = derive(password, salt, ops, mem)
    return seal(pv.write_stream(rows), key, salt, ops, mem, nonce)


def read_vault(data: bytes, password: bytes):
    return pv.read_stream(unseal(data, password))


def write_user(folder, rows, password: bytes, ops: int, mem: int, backup_rows=None,
               salt=None, nonces=(None, None)):
    """A modern user's folder: data.ini, vst.datx and (unless backup_rows is
    False) bak/vst.datx holding backup_rows (default: the same rows)."""
    salt = salt if salt is not None else nacl.utils.random(16)
    os.makedirs(os.path.join(folder, "bak"), exist_ok=True)
    key, _ = derive(password, salt, ops, mem)
    files = {"data.ini": data_ini(password, salt, ops, mem),
             "vst.datx": seal(pv.write_stream(rows), key, salt, ops, mem, nonces[0])}
    if backup_rows is not False:
        stream = pv.write_stream(rows if backup_rows is None else backup_rows)
        files[os.path.join("bak", "vst.datx")] = seal(stream, key, salt, ops, mem, nonces[1])
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        os.chmod(os.path.join(folder, name), 0o600)
    return salt


def sample_rows(count):
    rows = []
    for i in range(count):
        rows.append(pv.Row({
            "servicio": ("Servicio %d ñ" % i).encode(),
            "usuario": b"usuario%d" % i,
            "email": b"u%d@ejemplo.es" % i if i % 3 else b"",
            "password": ("clave %d ✓" % i).encode(),
            "creado": b"%02d/%02d/2022" % (i % 28 + 1, i % 12 + 1),
            "comentarios": ("línea 1\nlínea %d" % i).encode() if i % 2 else b"",
            "pregunta": b"Color?" if i % 4 == 1 else b"",
            "respuesta": b"Azul" if i % 4 == 1 else b"",
        }, imagen=i % 31))
    return rows


def row_json(row):
    out = {name: row.fields[name].decode("utf-8", "surrogateescape") for name in pv.FIELDS}
    out["imagen"] = row.imagen
    return out


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    password = sys.stdin.buffer.readline().rstrip(b"\n")
    command, target = argv[0], argv[1]
    options = argv[2:]

    def option(name, default):
        return int(options[options.index(name) + 1]) if name in options else default

    if command == "write":
        ops, mem = option("--ops", INTERACTIVE[0]), option("--mem", INTERACTIVE[1])
        rows = sample_rows(option("--rows", 3))
        write_user(target, rows, password, ops, mem,
                   backup_rows=False if "--no-backup" in options else None)
        return 0
    if command == "read":
        with open(target, "rb") as f:
            for row in read_vault(f.read(), password):
                print(json.dumps(row_json(row), ensure_ascii=False))
        return 0
    if command == "check":
        with open(target, "rb") as f:
            return 0 if check_data_ini(f.read(), password) else 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
