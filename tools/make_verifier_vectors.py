#!/usr/bin/python3
"""Known-answer vectors for the master-password verifier.

Computed with an implementation independent of Pivra's C++ code: Python's
hashlib for MD5 and the `cryptography` package (OpenSSL) for the Blowfish
block function. The data.ini cipher reads each 4-byte half of a block
little-endian, while standard Blowfish reads it big-endian, so this script
reverses each half before and after every block operation itself.

Usage: tools/make_verifier_vectors.py > tests/fixtures/verifier_vectors.txt

Line format (fields separated by one space, "-" stands for empty bytes):
  encrypt  <key hex> <text hex> <Base64 of EncryptText(key, text)>
  decrypt  <key hex> <cipher hex> <text hex, or FAIL>
  verifier <password hex> <stored value under the shipped key "kiwi_49">
  upper    <password hex> <stored value made from the UPPERCASE digest text>
"""

import base64
import hashlib
import struct
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
    from cryptography.hazmat.primitives.ciphers import Cipher, modes

SHIPPED_KEY = b"kiwi_49"
MAX_KEY = 56


def swap_halves(block):
    return block[3::-1] + block[7:3:-1]


def ecb(key, data, decrypt):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        cipher = Cipher(Blowfish(key[:MAX_KEY]), modes.ECB())
    op = cipher.decryptor() if decrypt else cipher.encryptor()
    out = b""
    for i in range(0, len(data), 8):
        out += swap_halves(op.update(swap_halves(data[i:i + 8])))
    return out + op.finalize()


def frame(text):
    plain = struct.pack("<i", len(text)) + text
    return plain + b"\0" * (-len(plain) % 8)


def encrypt_text(key, text):
    return ecb(key, frame(text), decrypt=False)


def decrypt_text(key, data):
    data = data + b"\0" * (-len(data) % 8)
    plain = ecb(key, data, decrypt=True)
    if len(plain) < 4:
        return None
    (n,) = struct.unpack("<i", plain[:4])
    if n <= 0:
        return b""
    if len(plain) - 4 < n:
        return None
    return plain[4:4 + n]


def stored_value(password, upper=False):
    digest = hashlib.md5(password).hexdigest()
    if upper:
        digest = digest.upper()
    return base64.b64encode(encrypt_text(SHIPPED_KEY, digest.encode())).decode()


def hx(data):
    return data.hex() if data else "-"


def raw_blocks(key, plain):
    """Ciphertext whose decryption is exactly `plain` (a multiple of 8)."""
    return ecb(key, plain, decrypt=False)


def main():
    passwords = [
        b"secreto",
        b"Secreto",
        b"a",
        b" ",
        "contraseña€".encode(),
        b"correct horse battery staple, then some more words to be long " * 3,
    ]
    long_key = bytes(range(1, 61))  # 60 bytes: only the first 56 count

    print("# Known answers for EncryptText, DecryptText and MakeVerifier.")
    print("# Made by tools/make_verifier_vectors.py; see its header for the format.")
    for length in (0, 1, 7, 8, 9):
        text = b"abcdefghijk"[:length]
        print("encrypt", hx(SHIPPED_KEY), hx(text),
              base64.b64encode(encrypt_text(SHIPPED_KEY, text)).decode())
    digest_secreto = hashlib.md5(b"secreto").hexdigest().encode()
    for key in (b"x" * 8, long_key, long_key[:MAX_KEY]):
        print("encrypt", hx(key), hx(digest_secreto),
              base64.b64encode(encrypt_text(key, digest_secreto)).decode())

    k = SHIPPED_KEY
    decrypt_cases = [
        raw_blocks(k, struct.pack("<i", 4) + b"wxyz"),            # exact fit
        raw_blocks(k, struct.pack("<i", 5) + b"wxyz"),            # one byte short
        raw_blocks(k, struct.pack("<i", 0) + b"junk"),            # zero length
        raw_blocks(k, struct.pack("<i", -1) + b"junk"),           # negative length
        raw_blocks(k, struct.pack("<i", -2**31) + b"junk"),       # most negative
        raw_blocks(k, struct.pack("<i", 2**31 - 1) + b"junk"),    # huge length
        raw_blocks(k, struct.pack("<i", 3) + b"abcZZZZZZZZZ"),    # padding ignored
        raw_blocks(k, struct.pack("<i", 8) + b"abcd") + b"\x11\x22\x33",  # short last block
        b"\x01\x02\x03",                                          # shorter than a block
        encrypt_text(k, digest_secreto)[:39],                     # a verifier cut short
    ]
    for data in decrypt_cases:
        result = decrypt_text(k, data)
        print("decrypt", hx(k), hx(data), "FAIL" if result is None else hx(result))

    for password in passwords:
        print("verifier", hx(password), stored_value(password))
    print("verifier", "-", stored_value(b""))
    print("upper", hx(b"secreto"), stored_value(b"secreto", upper=True))


if __name__ == "__main__":
    main()
