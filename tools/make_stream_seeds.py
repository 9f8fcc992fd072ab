#!/usr/bin/python3
"""Writes the seed corpus of the vault stream fuzzer.

The streams are laid out here from the format's description, independently of
the C++ writer: a few valid vaults and a few damaged ones, each small.
Run from the repository root: tools/make_stream_seeds.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus",
                   "vault_stream")


def header(count, version=2, byte4=0x20):
    return bytes([0x45, 0x56, 0x54, version, byte4, 0x46]) + struct.pack("<I", count)


def chunk(kind, body, size=None):
    return struct.pack("<ii", kind, len(body) if size is None else size) + body


def structure(flags=0x81, height=30, alignment=50, check_state=0, check_type=0, children=0):
    return struct.pack("<IIHBBBI", children, height, flags, alignment, check_state, check_type, 0)


def record(texts, imagen):
    body = b""
    for text in texts:
        raw = text.encode("utf-8")
        body += struct.pack("<i", len(raw)) + raw
    return body + struct.pack("<i", imagen)


def row(texts, imagen, flags=0x81, extra=b""):
    body = chunk(2, structure(flags)) + chunk(4, record(texts, imagen))
    if texts[0]:
        body += chunk(3, texts[0].encode("utf-8"))
    return chunk(1, body + extra)


GMAIL = ["", "Gmail", "ana", "", "", "05/03/2024", "", "", ""]
BANCO = ["Nº", "Banco", "ana.p", "ana@correo.es", "s3cr3t", "01/01/2020", "nota\nlarga",
         "¿Color?", "Azul"]
EMPTY = [""] * 9

SEEDS = {
    "empty": header(0),
    "worked_example": header(1) + row(GMAIL, 2),
    "three_rows": header(3) + row(GMAIL, 2) + row(BANCO, 30, flags=0x0181) + row(EMPTY, 0, 0x01),
    "version0_byte4": header(1, version=0, byte4=0) + row(BANCO, 7),
    "count_too_large": header(9) + row(GMAIL, 2),
    "padded_record_and_unknown_chunk":
        header(2) + chunk(1, chunk(9, b"xyz") + chunk(2, structure(height=0x10020))
                          + chunk(4, record(GMAIL, 2) + b"pad")) + row(EMPTY, 1),
    "child_rows":
        header(1) + chunk(1, chunk(2, structure(children=1) + row(GMAIL, 3))
                          + chunk(4, record(BANCO, 4))),
    "truncated": (header(2) + row(GMAIL, 2) + row(BANCO, 30))[:150],
    "negative_text_length":
        header(1) + chunk(1, chunk(2, structure()) + chunk(4, struct.pack("<ii", 0, -5) + b"abc")),
    "bad_anchor": header(1) + chunk(2, structure()),
    "row_size_too_small": header(1) + chunk(1, chunk(2, structure()), size=20),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
