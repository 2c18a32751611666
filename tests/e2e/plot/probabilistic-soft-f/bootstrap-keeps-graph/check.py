import struct, sys, os
def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(path + ": not a PNG signature")
    length, kind = struct.unpack(">I4s", head[8:16])
    if kind != b"IHDR" or length != 13:
        sys.exit(path + ": first chunk is not IHDR")
    return struct.unpack(">II", head[16:24])
for path in ['calib.png']:
    if not os.path.exists(path):
        sys.exit(path + " was not written")
    size = png_size(path)
    if size != (800, 600):
        sys.exit("%s: size %r, expected (800, 600)" % (path, size))
for path in ['calib-1.png']:
    if os.path.exists(path):
        sys.exit(path + " should not have been written")
