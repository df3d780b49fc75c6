#!/usr/bin/env python3
"""Writes the archives the unpacking tests read, with real tools.

make_archives.py OUTDIR

OUTDIR/src/<tree>/ are the source trees, OUTDIR/*.zip the archives made from
them by Info-ZIP zip, Python's zipfile, 7z and jar, plus damaged and hostile
archives. A tool that is missing leaves its archive out (the test that needs
it then skips).
"""
import io
import os
import random
import shutil
import subprocess
import sys
import warnings
import zipfile

out = os.path.abspath(sys.argv[1])
src = os.path.join(out, "src")
MTIME = 1623752430  # 2021-06-15 10:20:30 UTC, an even second for DOS times


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def stamp(root):
    for dirpath, dirs, files in os.walk(root, topdown=False):
        for name in files + dirs:
            p = os.path.join(dirpath, name)
            if not os.path.islink(p):
                os.utime(p, (MTIME, MTIME))
    os.utime(root, (MTIME, MTIME))


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))


shutil.rmtree(out, ignore_errors=True)
os.makedirs(src)
rng = random.Random(7)

# A mixed tree: text, incompressible bytes, an empty file, an empty
# directory, nested directories, a UTF-8 name and a name with a space.
tree = os.path.join(src, "tree")
write(os.path.join(tree, "readme.txt"), b"Hello from the tree.\r\n" * 3)
write(os.path.join(tree, "empty.txt"), b"")
write(os.path.join(tree, "gr\u00fc\u00dfe.txt".encode("utf-8").decode("utf-8")), "Gr\u00fc\u00dfe\n".encode())
write(os.path.join(tree, "with space.txt"), b"spaced\n")
write(os.path.join(tree, "sub", "bin.dat"), bytes(rng.getrandbits(8) for _ in range(100000)))
write(os.path.join(tree, "sub", "deep", "seq.txt"),
      "".join("line %d of the sequence\n" % i for i in range(20000)).encode())
os.makedirs(os.path.join(tree, "emptydir"))
stamp(tree)

run(["zip", "-qr", os.path.join(out, "zip_deflated.zip"), "."], tree)
run(["zip", "-qr0", os.path.join(out, "zip_stored.zip"), "."], tree)
if shutil.which("7z"):
    run(["7z", "a", "-tzip", "-bd", os.path.join(out, "7z.zip"), "."], tree)
if shutil.which("jar"):
    run(["jar", "cfM", os.path.join(out, "jar.jar"), "-C", tree, "."], out)

# Python's zipfile: UTF-8 names, Zip64 records, data descriptors.
py = os.path.join(src, "py")
write(os.path.join(py, "\u03c0", "\u00fcn\u00efc\u00f6d\u00e9.txt"), "\u00fcn\u00efc\u00f6d\u00e9\n".encode())
write(os.path.join(py, "big.txt"), b"".join(b"%08d zip64\n" % i for i in range(8000)))
write(os.path.join(py, "small.txt"), b"small\n")
write(os.path.join(py, "zero.bin"), b"")
os.makedirs(os.path.join(py, "hollow"))
stamp(py)


def add_tree(zf, root):
    for dirpath, dirs, files in sorted(os.walk(root)):
        rel = os.path.relpath(dirpath, root)
        if rel != "." and not files and not dirs:
            zf.write(dirpath, rel + "/")
        for name in sorted(files):
            p = os.path.join(dirpath, name)
            zf.write(p, os.path.relpath(p, root))


with zipfile.ZipFile(os.path.join(out, "py_utf8.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
    add_tree(zf, py)

# Zip64 without gigabytes: lower zipfile's own limits so that it writes the
# 64-bit extra fields, the Zip64 end record and its locator.
saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 1000, 2
with zipfile.ZipFile(os.path.join(out, "py_zip64.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
    add_tree(zf, py)
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved
data = open(os.path.join(out, "py_zip64.zip"), "rb").read()
assert b"PK\x06\x06" in data and b"PK\x06\x07" in data


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it writes data descriptors."""
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


with open(os.path.join(out, "py_descriptor.zip"), "wb") as raw:
    with zipfile.ZipFile(Unseekable(raw), "w", zipfile.ZIP_DEFLATED) as zf:
        add_tree(zf, py)
assert all(i.flag_bits & 8 for i in zipfile.ZipFile(os.path.join(out, "py_descriptor.zip")).infolist()
           if not i.is_dir())

# A name stored in code page 437 (no UTF-8 flag), as DOS-era tools wrote.
cp = os.path.join(src, "cp437")
write(os.path.join(cp, "\u00fcber", "caf\u00e9 \u00bd.txt"), b"cp437 name\n")
stamp(cp)


class Cp437Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits


with zipfile.ZipFile(os.path.join(out, "py_cp437.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
    info = Cp437Info("\u00fcber/caf\u00e9 \u00bd.txt", (2021, 6, 15, 10, 20, 30))
    info.create_system = 0
    zf.writestr(info, b"cp437 name\n")

# Flagged as UTF-8 but not UTF-8: what does not decode is written as U+FFFD,
# never as the raw bytes.
bad = os.path.join(src, "badutf8")
write(os.path.join(bad, "caf\ufffd.txt"), b"flagged latin-1\n")
stamp(bad)


class BadUtf8Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return b"caf\xe9.txt", self.flag_bits | 0x800


with zipfile.ZipFile(os.path.join(out, "py_badutf8.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
    info = BadUtf8Info("caf\ufffd.txt", (2021, 6, 15, 10, 20, 30))
    zf.writestr(info, b"flagged latin-1\n")

# Damaged archives, all cut from zip_deflated.zip.
good = open(os.path.join(out, "zip_deflated.zip"), "rb").read()
write(os.path.join(out, "truncated.zip"), good[: len(good) // 2])
seq = zipfile.ZipFile(os.path.join(out, "zip_deflated.zip")).getinfo("sub/deep/seq.txt")
header = good[seq.header_offset: seq.header_offset + 30]
start = seq.header_offset + 30 + int.from_bytes(header[26:28], "little") + int.from_bytes(header[28:30], "little")
flipped = bytearray(good)
flipped[start + seq.compress_size // 2] ^= 0x55
write(os.path.join(out, "flipped.zip"), bytes(flipped))
central = good.rfind(b"PK\x01\x02", 0, good.rfind(b"PK\x05\x06"))
badcentral = bytearray(good)
badcentral[central + 3] = 0x09  # the last directory entry's signature
write(os.path.join(out, "badcentral.zip"), bytes(badcentral))

with zipfile.ZipFile(os.path.join(out, "unknown_method.zip"), "w") as zf:
    zf.writestr("bzip2.txt", b"packed with bzip2\n" * 100, zipfile.ZIP_BZIP2)
    zf.writestr("plain.txt", b"stored\n", zipfile.ZIP_STORED)

enc = os.path.join(src, "enc")
write(os.path.join(enc, "secret.txt"), b"secret\n")
write(os.path.join(enc, "plain.txt"), b"plain\n")
run(["zip", "-q", "-P", "password", os.path.join(out, "encrypted.zip"), "secret.txt"], enc)
run(["zip", "-q", os.path.join(out, "encrypted.zip"), "plain.txt"], enc)

with zipfile.ZipFile(os.path.join(out, "empty.zip"), "w"):
    pass
write(os.path.join(out, "notzip.zip"), b"This is plain text, not an archive.\n" * 10)

# Hostile names. Only good.txt and inside.txt belong in the destination.
with zipfile.ZipFile(os.path.join(out, "slip.zip"), "w") as zf:
    for name in ["../up.txt", os.path.join(out, "slip-target", "abs.txt"), "C:\\zv-slip-drive.txt",
                 "C:drive-relative.txt", "a/../../climb.txt", "a\\..\\..\\back.txt", "sub/../inside.txt",
                 "aux.txt", "ok/NUL", "dots/.. /x.txt", "stream.txt:hidden", "good.txt"]:
        zf.writestr(zipfile.ZipInfo(name, (2021, 6, 15, 10, 20, 30)), name.encode())

# Symbolic links: Info-ZIP's -y stores them as links; they must come out
# as plain files holding the target.
ln = os.path.join(src, "links")
write(os.path.join(ln, "target.txt"), b"target\n")
os.symlink("../../outside", os.path.join(ln, "link"))
run(["zip", "-qy", os.path.join(out, "symlink.zip"), "target.txt", "link"], ln)

# Overlapping entries: ten directory records that all name one compressed
# block (the "zip bomb" pattern Info-ZIP refuses as overlapped components).
bomb = io.BytesIO()
with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as zf:
    info = zipfile.ZipInfo("bomb.txt", (2021, 6, 15, 10, 20, 30))
    info.compress_type = zipfile.ZIP_DEFLATED
    zf.writestr(info, b"\0" * 100000)
data = bomb.getvalue()
dir_at = int.from_bytes(data[-6:-2], "little")
record = data[dir_at:data.rfind(b"PK\x05\x06")]
end = bytearray(data[data.rfind(b"PK\x05\x06"):])
copies = 10
end[8:10] = end[10:12] = copies.to_bytes(2, "little")
end[12:16] = (len(record) * copies).to_bytes(4, "little")
write(os.path.join(out, "overlap.zip"), data[:dir_at] + record * copies + bytes(end))

# A local header whose name is not the one its directory record gives.
with zipfile.ZipFile(os.path.join(out, "local_name.zip"), "w", zipfile.ZIP_STORED) as zf:
    zf.writestr(zipfile.ZipInfo("good.txt", (2021, 6, 15, 10, 20, 30)), b"the entry named\n")
    zf.writestr(zipfile.ZipInfo("also.txt", (2021, 6, 15, 10, 20, 30)), b"a second one\n")
renamed = bytearray(open(os.path.join(out, "local_name.zip"), "rb").read())
assert renamed[30:38] == b"good.txt"
renamed[30:38] = b"evil.txt"
write(os.path.join(out, "local_name.zip"), bytes(renamed))

# Entries whose outcome depends on the ones before them, behind a large one
# that takes longest to unpack: a file "x" then "x/y" under it and a
# directory "q/" over the file "q" (both refused, as the file stands there
# first), a damaged entry in the middle, and one name twice (the second
# wins).
with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # zipfile warns about the duplicate name
    with zipfile.ZipFile(os.path.join(out, "clash.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
        rng = random.Random(23)
        words = [b"archive", b"entry", b"order", b"window", b"result", b"\n"]
        big = zipfile.ZipInfo("big.txt", (2021, 6, 15, 10, 20, 30))
        big.compress_type = zipfile.ZIP_DEFLATED
        zf.writestr(big, b" ".join(rng.choice(words) for _ in range(400000)))
        for name, data in [("x", b"file x\n"), ("x/y", b"under x\n"), ("q", b"file q\n"), ("q/", b""),
                           ("bad.txt", b"damaged on purpose\n"), ("d.txt", b"first\n"), ("d.txt", b"second\n")] + \
                          [("n%d.txt" % i, b"small %d\n" % i) for i in range(6)]:
            zf.writestr(zipfile.ZipInfo(name, (2021, 6, 15, 10, 20, 30)), data, zipfile.ZIP_STORED)
clash = bytearray(open(os.path.join(out, "clash.zip"), "rb").read())
at = clash.find(b"damaged on purpose")
clash[at] ^= 0x20
write(os.path.join(out, "clash.zip"), bytes(clash))
