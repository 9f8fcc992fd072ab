#!/usr/bin/env python3
"""The digest that tells two entries apart in a merge, computed with PyNaCl
(libsodium's SipHash-128 through another binding) over the entry laid out by
hand: each of the nine text fields after its length (8 bytes, little-endian),
then the icon number as a length would be. Prints the hex the unit test
expects."""

import struct

import nacl.encoding
import nacl.hash

KEY = bytes(range(16))
FIELDS = [b"", "Gmail".encode(), b"ana", b"ana@example.com", "contraseña".encode(),
          b"14/12/2026", "línea 1\nlínea 2".encode(), b"", b""]
ICON = 2

data = b"".join(struct.pack("<Q", len(f)) + f for f in FIELDS) + struct.pack("<Q", ICON)
print(nacl.hash.siphashx24(data, key=KEY, encoder=nacl.encoding.HexEncoder).decode())
