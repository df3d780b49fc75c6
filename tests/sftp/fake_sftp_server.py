#!/usr/bin/env python3
"""A hostile SFTP version 3 server on stdin/stdout, run by sshd as the
account's forced command: /fake/hostile lists names no directory can hold
("a/b", "..", "../escape", a line break) beside one good name, and
/fake/endless never ends its listing. Everything else is refused."""
import struct
import sys

inp, out = sys.stdin.buffer, sys.stdout.buffer


def read(n):
    data = b""
    while len(data) < n:
        chunk = inp.read(n - len(data))
        if not chunk:
            sys.exit(0)
        data += chunk
    return data


def s(b):
    return struct.pack(">I", len(b)) + b


def send(kind, payload):
    out.write(struct.pack(">IB", len(payload) + 1, kind) + payload)
    out.flush()


def status(rid, code, text=b""):
    send(101, struct.pack(">II", rid, code) + s(text) + s(b""))


DIR_ATTRS = struct.pack(">II", 4, 0o40755)
FILE_ATTRS = struct.pack(">IQI", 1 | 4, 7, 0o100644)
HOSTILE = [b"a/b", b"..", b".", b"../escape", b"ok.txt", b"x\r\ny", b"/abs"]
handles = {}
counter = 0

while True:
    length, kind = struct.unpack(">IB", read(5))
    body = read(length - 1)
    if kind == 1:  # INIT
        send(2, struct.pack(">I", 3))
        continue
    rid = struct.unpack(">I", body[:4])[0]
    rest = body[4:]
    arg = rest[4:4 + struct.unpack(">I", rest[:4])[0]] if len(rest) >= 4 else b""
    if kind == 16:  # REALPATH
        path = b"/fake" if arg in (b".", b"") else arg
        send(104, struct.pack(">II", rid, 1) + s(path) + s(b"") + struct.pack(">I", 0))
    elif kind in (17, 7):  # STAT, LSTAT
        if arg in (b"/fake", b"/fake/hostile", b"/fake/endless"):
            send(105, struct.pack(">I", rid) + DIR_ATTRS)
        else:
            status(rid, 2, b"No such file")
    elif kind == 11:  # OPENDIR
        handles[b"h%d" % len(handles)] = [arg, 0]
        send(102, struct.pack(">I", rid) + s(b"h%d" % (len(handles) - 1)))
    elif kind == 12:  # READDIR
        h = handles.get(arg)
        if not h:
            status(rid, 4, b"bad handle")
            continue
        path, calls = h
        h[1] += 1
        if path == b"/fake/endless":
            names = []
            for _ in range(100):
                counter += 1
                names.append(b"endless-%09d-" % counter + b"x" * 200)
        elif path == b"/fake/hostile" and calls == 0:
            names = HOSTILE
        else:
            status(rid, 1, b"EOF")
            continue
        payload = struct.pack(">II", rid, len(names))
        for n in names:
            payload += s(n) + s(n) + FILE_ATTRS
        send(104, payload)
    elif kind == 4:  # CLOSE
        handles.pop(arg, None)
        status(rid, 0)
    else:
        status(rid, 8, b"unsupported")
