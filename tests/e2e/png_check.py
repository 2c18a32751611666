"""Checks of the charts an end-to-end case wrote, for the cases' check.py files."""
import os
import struct
import sys


def png_size(path):
    """The (width, height) of a PNG file; exits when the file does not start as one."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + ": not a PNG signature")
    length, kind = struct.unpack(">I4s", head[8:16])
    if kind != b"IHDR" or length != 13:
        sys.exit(path + ": first chunk is not IHDR")
    return struct.unpack(">II", head[16:24])


def check_pngs(written, absent, size=(800, 600)):
    """Exits with a message unless every file of `written` is a PNG of `size` and no
    file of `absent` exists."""
    for path in written:
        if not os.path.exists(path):
            sys.exit(path + " was not written")
        actual = png_size(path)
        if actual != size:
            sys.exit("%s: size %r, expected %r" % (path, actual, size))
    for path in absent:
        if os.path.exists(path):
            sys.exit(path + " should not have been written")
