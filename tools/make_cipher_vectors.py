#!/usr/bin/python3
"""Writes tests/fixtures/cipher_vectors.txt: known answers for the vault cipher.

The vault cipher is RC4 keyed with the SHA-1 digest of the password, with the
counters i and j restarted at every 8192-byte chunk while the permutation
carries on. This script has its own small RC4 (nothing shared with the C++
code or with Nettle) and proves it first against the classic published RC4
vector and against python3-cryptography's ARC4, then writes:

  keystream <password hex> <length> <sha256 of ciphertext> <first 32 bytes> <last 32 bytes>
      plaintext byte k is (k * 131 + 17) mod 256; "-" stands for no bytes.
  vault <name> <password hex> <plaintext hex> <ciphertext hex>
      whole vault streams laid out by hand below (10-byte empty stream, rows),
      for the persistence tests; the same vaults encrypted seed
      fuzz/corpus/open_vault/.

Run: /usr/bin/python3 tools/make_cipher_vectors.py  (from the repository root)
"""

import hashlib
import os
import struct
import sys

CHUNK = 8192


def rc4_schedule(key):
    s = list(range(256))
    j = 0
    for k in range(256):
        j = (j + s[k] + key[k % len(key)]) % 256
        s[k], s[j] = s[j], s[k]
    return s


def rc4_xor(s, data):
    """Standard RC4 generation from i = j = 0 over `data`; `s` carries on."""
    out = bytearray(len(data))
    i = j = 0
    for n, b in enumerate(data):
        i = (i + 1) % 256
        t = s[i]
        j = (j + t) % 256
        s[i], s[j] = s[j], s[i]
        out[n] = b ^ s[(s[i] + t) % 256]
    return bytes(out)


def vault_cipher(data, password):
    s = rc4_schedule(hashlib.sha1(password).digest())
    return b"".join(rc4_xor(s, data[o:o + CHUNK]) for o in range(0, len(data), CHUNK))


def plain_pattern(length):
    return bytes((k * 131 + 17) % 256 for k in range(length))


def prove_rc4():
    # The classic published vector: key "Key", plaintext "Plaintext".
    assert rc4_xor(rc4_schedule(b"Key"), b"Plaintext").hex() == "bbf316e8d940af0ad3"
    try:
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
    except ImportError:
        sys.exit("python3-cryptography is needed to check the script")
    for password in (b"Pivra clave 1", "contraseña€".encode()):
        key = hashlib.sha1(password).digest()
        data = plain_pattern(CHUNK)
        reference = Cipher(algorithms.ARC4(key), mode=None).encryptor().update(data)
        # Up to one chunk the vault cipher is plain RC4.
        for length in (1, 100, CHUNK - 1, CHUNK):
            assert vault_cipher(data[:length], password) == reference[:length]
        # Past the first chunk the counters restart: the output must differ
        # from a continuous RC4 run somewhere in the second chunk.
        longer = plain_pattern(2 * CHUNK + 1)
        continuous = Cipher(algorithms.ARC4(key), mode=None).encryptor().update(longer)
        ours = vault_cipher(longer, password)
        assert ours[:CHUNK] == continuous[:CHUNK] and ours[CHUNK:] != continuous[CHUNK:]


def text(s):
    b = s.encode()
    return struct.pack("<i", len(b)) + b


def row_chunk(fields, imagen, flags):
    """One row chunk: structure chunk (17 bytes), record chunk, no caption."""
    structure = struct.pack("<IIHBBBI", 0, 30, flags, 50, 0, 0, 0)
    record = b"".join(text(f) for f in fields) + struct.pack("<i", imagen)
    body = struct.pack("<ii", 2, len(structure)) + structure
    body += struct.pack("<ii", 4, len(record)) + record
    return struct.pack("<ii", 1, len(body)) + body


def stream(rows):
    return bytes.fromhex("455654022046") + struct.pack("<I", len(rows)) + b"".join(rows)


# Fields in record order: columna0, servicio, usuario, email, password, creado,
# comentarios, pregunta, respuesta.
ROW_GMAIL = ["", "Gmail", "ana", "ana@example.com", "p4ss-Ñandú", "05/03/2024",
             "línea 1\nlínea 2", "¿Mascota?", "Firulais"]
ROW_SITE = ["", "https://foro.example.pe", "ana_p", "", "x", "31/12/2023", "", "", ""]
ROW_PAYPAL = ["", "Paypal", "ana.p", "ana@example.com", "pp-2019", "01/02/2019", "", "", ""]
ROW_MEGA = ["", "Mega", "ana", "", "m3ga", "02/02/2019", "archivos", "", ""]

SHOWN = 0x0081
SHOWN_SELECTED = 0x0181
HIDDEN = 0x0001

VAULT_PASSWORD = "contraseña€".encode()
VAULTS = [
    # The empty list: the 10 bytes 45 56 54 02 20 46 00 00 00 00.
    ("empty", VAULT_PASSWORD, stream([])),
    # Two rows, shown and not selected: what a save writes after a load.
    ("two_rows", VAULT_PASSWORD,
     stream([row_chunk(ROW_GMAIL, 2, SHOWN), row_chunk(ROW_SITE, 30, SHOWN)])),
    # A backup whose first row was stored selected and second hidden.
    ("backup_rows", VAULT_PASSWORD,
     stream([row_chunk(ROW_PAYPAL, 28, SHOWN_SELECTED), row_chunk(ROW_MEGA, 15, HIDDEN)])),
    # The empty list under another password.
    ("empty_other_password", "otra clave".encode(), stream([])),
]

KEYSTREAM_CASES = [(b"Pivra clave 1", n) for n in
                   (0, 1, 8191, 8192, 8193, 16384, 16385, 3 * 8192 + 5)]
KEYSTREAM_CASES += [("contraseña€".encode(), n) for n in (100, 8193)]
KEYSTREAM_CASES += [(b"", 16)]


def hex_or_dash(b):
    return b.hex() if b else "-"


def main():
    prove_rc4()
    # A vault under another password must not look like a vault stream under ours.
    wrong = vault_cipher(vault_cipher(stream([]), b"otra clave"), VAULT_PASSWORD)
    assert wrong[0:3] != b"EVT" or wrong[5] != 0x46

    lines = [
        "# Known answers for the vault cipher, made by tools/make_cipher_vectors.py",
        "# keystream <password hex> <length> <sha256 of ciphertext> <first 32 bytes> <last 32 bytes>",
        "#   plaintext byte k = (k * 131 + 17) mod 256; '-' = no bytes",
        "# vault <name> <password hex> <plaintext hex> <ciphertext hex>",
    ]
    for password, length in KEYSTREAM_CASES:
        cipher = vault_cipher(plain_pattern(length), password)
        lines.append(" ".join(["keystream", hex_or_dash(password), str(length),
                               hashlib.sha256(cipher).hexdigest(),
                               hex_or_dash(cipher[:32]), hex_or_dash(cipher[-32:])]))
    for name, password, plain in VAULTS:
        lines.append(" ".join(["vault", name, password.hex(), plain.hex(),
                               vault_cipher(plain, password).hex()]))

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "fixtures", "cipher_vectors.txt")
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", out)

    # The encrypted vaults also seed the fuzzer of the whole open path.
    corpus = os.path.join(root, "fuzz", "corpus", "open_vault")
    os.makedirs(corpus, exist_ok=True)
    for name, password, plain in VAULTS:
        with open(os.path.join(corpus, name + ".datc"), "wb") as f:
            f.write(vault_cipher(plain, password))
    print("wrote", corpus)


if __name__ == "__main__":
    main()
