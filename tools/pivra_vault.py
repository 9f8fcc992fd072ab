"""An independent reader and writer of Pivra's files, for tests.

Written from the file layouts alone: it shares no code with the program, so the
program's output can be checked against it and fixtures made with it prove
something. Uses python3-cryptography for Blowfish only; RC4, SHA-1 framing and
the vault stream are done here by hand.
"""

import base64
import hashlib
import struct
import warnings

SIGNATURE = b"EVT\x02 F"
FIELDS = ("columna0", "servicio", "usuario", "email", "password", "creado",
          "comentarios", "pregunta", "respuesta")
CHUNK = 8192


# --- vault cipher -----------------------------------------------------------

def rc4_chunked(data: bytes, password: bytes) -> bytes:
    """RC4 keyed with SHA-1(password); i and j restart every 8192 bytes while
    the permutation carries on."""
    key = hashlib.sha1(password).digest()
    s = list(range(256))
    j = 0
    for k in range(256):
        j = (j + s[k] + key[k % len(key)]) & 0xFF
        s[k], s[j] = s[j], s[k]
    out = bytearray(len(data))
    for start in range(0, len(data), CHUNK):
        i = j = 0
        for pos in range(start, min(start + CHUNK, len(data))):
            i = (i + 1) & 0xFF
            t = s[i]
            j = (j + t) & 0xFF
            s[i], s[j] = s[j], s[i]
            out[pos] = data[pos] ^ s[(s[i] + t) & 0xFF]
    return bytes(out)


# --- vault stream -------------------------------------------------------------

class Row:
    def __init__(self, fields=None, imagen=0, selected=False, hidden=False,
                 height=30, alignment=50, check_state=0, check_type=0):
        self.fields = dict(fields or {})
        for name in FIELDS:
            self.fields.setdefault(name, b"")
        self.imagen = imagen
        self.selected = selected
        self.hidden = hidden
        self.height = height
        self.alignment = alignment
        self.check_state = check_state
        self.check_type = check_type

    def as_tuple(self):
        return tuple(self.fields[n] for n in FIELDS) + (self.imagen,)


def _chunk(kind: int, body: bytes) -> bytes:
    return struct.pack("<ii", kind, len(body)) + body


def write_stream(rows) -> bytes:
    out = bytearray(SIGNATURE + struct.pack("<I", len(rows)))
    for row in rows:
        flags = 0x0001 | (0 if row.hidden else 0x0080) | (0x0100 if row.selected else 0)
        structure = struct.pack("<IIHBBBI", 0, row.height, flags, row.alignment,
                                row.check_state, row.check_type, 0)
        record = b"".join(struct.pack("<i", len(row.fields[n])) + row.fields[n]
                          for n in FIELDS) + struct.pack("<i", row.imagen)
        body = _chunk(2, structure) + _chunk(4, record)
        if row.fields["columna0"]:
            body += _chunk(3, row.fields["columna0"])
        out += _chunk(1, body)
    return bytes(out)


class StreamError(Exception):
    pass


def read_stream(data: bytes):
    """Reads the rows of a well-formed stream written by the program (flat
    rows, no damaged lengths); raises StreamError otherwise."""
    if len(data) < 10 or data[:3] != b"EVT" or data[5:6] != b"F" or data[3] > 2:
        raise StreamError("bad header")
    (count,) = struct.unpack_from("<I", data, 6)
    pos = 10
    rows = []
    while pos < len(data) and count > 0:
        count -= 1
        kind, size = struct.unpack_from("<ii", data, pos)
        if kind != 1:
            raise StreamError("missing row chunk")
        pos += 8
        end = pos + size
        row = Row()
        while pos < end:
            kind, size = struct.unpack_from("<ii", data, pos)
            pos += 8
            if kind == 2:
                children, height, flags, row.alignment, row.check_state, row.check_type, _ = \
                    struct.unpack_from("<IIHBBBI", data, pos)
                if children:
                    raise StreamError("child rows")
                row.height = height & 0xFFFF
                row.selected = bool(flags & 0x0100)
                row.hidden = not flags & 0x0080
                pos += 17
            elif kind == 4:
                p = pos
                for name in FIELDS:
                    (n,) = struct.unpack_from("<i", data, p)
                    row.fields[name] = data[p + 4:p + 4 + n]
                    p += 4 + n
                (row.imagen,) = struct.unpack_from("<i", data, p)
                pos += size
            else:
                pos += max(size, 0)
        if pos != end:
            raise StreamError("row chunk overrun")
        rows.append(row)
    return rows


def encrypt_vault(rows, password: bytes) -> bytes:
    return rc4_chunked(write_stream(rows), password)


def decrypt_vault(data: bytes, password: bytes):
    return read_stream(rc4_chunked(data, password))


# --- master-password verifier -------------------------------------------------

def _blowfish(key: bytes):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
        except ImportError:
            from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
        from cryptography.hazmat.primitives.ciphers import Cipher, modes
        return Cipher(Blowfish(key[:56]), modes.ECB())


def _swap_halves(block: bytes) -> bytes:
    return block[3::-1] + block[7:3:-1]


def encrypt_text(key: bytes, text: bytes) -> bytes:
    framed = struct.pack("<i", len(text)) + text
    framed += b"\0" * (-len(framed) % 8)
    enc = _blowfish(key).encryptor()
    return b"".join(_swap_halves(enc.update(_swap_halves(framed[k:k + 8])))
                    for k in range(0, len(framed), 8))


def make_verifier(password: bytes, key: bytes = b"kiwi_49") -> str:
    digest = hashlib.md5(password).hexdigest().encode()
    return base64.b64encode(encrypt_text(key, digest)).decode()


def data_ini(password: bytes, key: bytes = b"kiwi_49") -> bytes:
    return b"[settings]\ntux=" + make_verifier(password, key).encode() + b"\n"


def decrypt_text(key: bytes, data: bytes):
    """Inverse of encrypt_text: the framed text, or None when the frame is too
    short for its length field."""
    data += b"\0" * (-len(data) % 8)
    dec = _blowfish(key).decryptor()
    plain = b"".join(_swap_halves(dec.update(_swap_halves(data[k:k + 8])))
                     for k in range(0, len(data), 8))
    if len(plain) < 4:
        return None
    (n,) = struct.unpack_from("<i", plain)
    if n <= 0:
        return b""
    return plain[4:4 + n] if len(plain) >= 4 + n else None


def verify_data_ini(data: bytes, password: bytes, key: bytes = b"kiwi_49") -> bool:
    """Checks a password against a data.ini as the program writes it: the
    [settings] section's tux value, Base64, Blowfish, MD5 hex text."""
    section = None
    for line in data.decode().splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].lower()
        elif section == "settings" and line.lower().startswith("tux="):
            stored = base64.b64decode(line[4:].strip())
            return decrypt_text(key, stored) == hashlib.md5(password).hexdigest().encode()
    return False
