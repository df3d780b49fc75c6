#!/usr/bin/env python3
"""Writes the seed archives of unzip_fuzzer (fuzz/corpus/unzip_fuzzer/), small
archives of every shape the reader knows: stored, deflated, Zip64, data
descriptors, UTF-8 and CP437 names, an encrypted and a bzip2 entry."""
import io
import os
import subprocess
import tempfile
import zipfile

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unzip_fuzzer")
os.makedirs(here, exist_ok=True)
T = (2021, 6, 15, 10, 20, 30)


def archive(name, entries, **kw):
    with zipfile.ZipFile(os.path.join(here, name), "w", **kw) as zf:
        for n, data, method in entries:
            zf.writestr(zipfile.ZipInfo(n, T) if method is None else n, data,
                        zipfile.ZIP_STORED if method is None else method)


archive("stored.zip", [("a.txt", b"stored text\n", None), ("dir/", b"", None)])
archive("deflated.zip", [("d/x.txt", b"deflate me " * 40, zipfile.ZIP_DEFLATED),
                         ("\u00fcn\u00efc\u00f6d\u00e9.txt", b"utf-8 name", zipfile.ZIP_DEFLATED)])
archive("bzip2.zip", [("b.txt", b"bzip2 " * 20, zipfile.ZIP_BZIP2)])
saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 10, 1
archive("zip64.zip", [("big.txt", b"0123456789" * 20, zipfile.ZIP_DEFLATED), ("s.txt", b"s", None)])
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved


class Unseekable(io.RawIOBase):
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


with open(os.path.join(here, "descriptor.zip"), "wb") as raw:
    with zipfile.ZipFile(Unseekable(raw), "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("streamed.txt", b"written without seeking " * 10)


class Cp437Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits


with zipfile.ZipFile(os.path.join(here, "cp437.zip"), "w") as zf:
    zf.writestr(Cp437Info("\u00fcber.txt", T), b"cp437")

with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, "s.txt"), "wb") as f:
        f.write(b"secret\n")
    out = os.path.join(here, "encrypted.zip")
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(["zip", "-qX", "-P", "pw", out, "s.txt"], cwd=tmp, check=True)
