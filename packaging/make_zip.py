#!/usr/bin/env python3
"""Writes a zip of a folder that is the same bytes every time.

    make_zip.py FOLDER OUT.zip

Entries are stored under the folder's own name, in sorted order, each with
the time of SOURCE_DATE_EPOCH (UTC), MS-DOS attributes and no extra fields,
so the same files always give the same archive."""
import os
import sys
import time
import zipfile


def dos_time():
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    # Zip times start in 1980 and have two-second steps.
    t = time.gmtime(max(epoch, 315532800))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


def entry(name, is_dir, when):
    info = zipfile.ZipInfo(name, when)
    info.create_system = 0  # MS-DOS: Windows archivers read the attributes as such
    info.external_attr = 0x10 if is_dir else 0x20  # directory / archive
    info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
    return info


def main():
    folder, out = sys.argv[1], sys.argv[2]
    folder = os.path.normpath(folder)
    top = os.path.basename(folder)
    when = dos_time()
    names = []
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        prefix = top if rel == "." else top + "/" + rel.replace(os.sep, "/")
        names.append((prefix + "/", None))
        for f in files:
            names.append((prefix + "/" + f, os.path.join(base, f)))
    names.sort()
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, path in names:
            if path is None:
                z.writestr(entry(name, True, when), b"")
            else:
                with open(path, "rb") as f:
                    z.writestr(entry(name, False, when), f.read(), compresslevel=9)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
