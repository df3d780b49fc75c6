#!/usr/bin/python3
"""A small FTP server that lists names no directory of a real file system
could hold, and cuts its connections on demand, for the panel tests.

  hostile_ftpd.py PORTFILE

Directories (LIST answers in the Unix "ls -l" form):
  /            hostile/ cutlist/ cutfile/
  /hostile     ../x  a\\b  c:d  ctl<TAB>name  CON  nul.txt  good.txt  evil/
  /hostile/evil  ../../escape.txt  inner.txt
  /cutlist-T   (any T) the first LIST of each T cuts the control
               connection; later ones list "after.txt"
  /deep        "d", and inside every "d" another one, without end
  /wide        "a" "b" "c", and inside each of them the same, without end
  /partial     ok.txt, broken/ (whose LIST and CWD are refused) and many/
               (40 files fail-NN.txt whose RETR is refused)
  /slow        slow.bin: 100 MiB sent at about 3 MB/s
  /cutfile-T   big.bin: the first RETR of each T sends half and cuts the
               data and control connections; later ones send it whole
  /upload-T    (any T) writable, starting with old.txt ("old content\n");
               the first STOR of each T takes 1000 bytes into the file
               it names, then cuts the data and control connections
  /norename-T  writable too, but RNFR is refused (and no cuts)
  /cutpair-T   a.txt and big.bin (cut as in /cutfile-T)
  /short       report.bin, listed (and SIZE) as 800 000 bytes: RETR sends
               300 000, closes the data connection in order and says 226
Every file holds "content of NAME\\n" except big.bin (1 MiB of a pattern).
"""
import os
import socket
import socketserver
import sys
import threading
import time

BIG = bytes((i * 7) & 255 for i in range(1 << 20))
TREE = {
    "/": [("d", "hostile")],
    "/hostile": [("f", "../x"), ("f", "a\\b"), ("f", "c:d"), ("f", "ctl\tname"), ("f", "CON"),
                 ("f", "nul.txt"), ("f", "good.txt"), ("d", "evil")],
    "/hostile/evil": [("f", "../../escape.txt"), ("f", "inner.txt")],
}
seen = set()
lock = threading.Lock()
store = {}  # path -> bytes, the files of the writable directories


def writable(path):
    return (path.startswith("/upload-") or path.startswith("/norename-")) and "/" not in path[1:]


def stored(directory):
    with lock:
        if directory not in seen:
            seen.add(directory)
            store[directory + "/old.txt"] = b"old content\n"
        return sorted(p.rsplit("/", 1)[1] for p in store if p.rsplit("/", 1)[0] == directory)


def listing(path):
    if writable(path):
        return [("f", n) for n in stored(path)]
    if path in TREE:
        return TREE[path]
    if path.startswith("/cutlist-") and "/" not in path[1:]:
        return [("f", "after.txt")]
    if path.startswith("/cutfile-") and "/" not in path[1:]:
        return [("f", "big.bin")]
    if path == "/slow":
        return [("f", "slow.bin")]
    if path.startswith("/cutpair-") and "/" not in path[1:]:
        return [("f", "a.txt"), ("f", "big.bin")]
    if path == "/short":
        return [("f", "report.bin")]
    if path == "/deep" or path.startswith("/deep/"):
        return [("d", "d")]
    if path == "/partial":
        return [("f", "ok.txt"), ("d", "broken"), ("d", "many")]
    if path == "/partial/many":
        return [("f", "fail-%02d.txt" % i) for i in range(40)]
    if path == "/wide" or path.startswith("/wide/"):
        return [("d", "a"), ("d", "b"), ("d", "c")]
    return None


def first_time(key):
    with lock:
        if key in seen:
            return False
        seen.add(key)
        return True


def content(name):
    return BIG if name.endswith("big.bin") else ("content of %s\n" % name).encode()


SLOW_SIZE = 100 << 20
SHORT_SIZE, SHORT_SENT = 800000, 300000


def size_of(name, path=""):
    if path in store:
        return len(store[path])
    if name == "slow.bin":
        return SLOW_SIZE
    if name == "report.bin":
        return SHORT_SIZE
    return len(content(name))


def line(kind, name, directory=""):
    size = size_of(name, directory.rstrip("/") + "/" + name)
    mode = "drwxr-xr-x" if kind == "d" else "-rw-r--r--"
    return ("%s 1 ftp ftp %d Jan 15 12:34 %s\r\n" % (mode, size, name)).encode()


def resolve(cwd, path):
    path = path if path.startswith("/") else (cwd.rstrip("/") + "/" + path)
    parts = []
    for p in path.split("/"):
        if p in ("", "."):
            continue
        if p == ".." and parts:
            parts.pop()
        else:
            parts.append(p)
    return "/" + "/".join(parts)


def cut(sock):
    # A reset rather than an orderly close.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    sock.close()


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write((text + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        cwd = "/"
        listener = None
        self.send("220 hostile ready")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            text = raw.decode("latin-1").rstrip("\r\n")
            verb, _, arg = text.partition(" ")
            verb = verb.upper()
            if verb == "USER":
                self.send("331 password")
            elif verb == "PASS":
                self.send("230 in")
            elif verb == "SYST":
                self.send("215 UNIX Type: L8")
            elif verb == "FEAT":
                self.send("211 no features")
            elif verb == "PWD":
                self.send('257 "%s" is the directory' % cwd)
            elif verb == "CWD":
                target = resolve(cwd, arg)
                if listing(target) is not None:
                    cwd = target
                    self.send("250 ok")
                else:
                    self.send("550 no such directory")
            elif verb == "TYPE":
                self.send("200 ok")
            elif verb in ("EPSV", "PASV"):
                listener = socket.socket()
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                port = listener.getsockname()[1]
                if verb == "EPSV":
                    self.send("229 Entering Extended Passive Mode (|||%d|)" % port)
                else:
                    self.send("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
            elif verb in ("LIST", "NLST"):
                target = resolve(cwd, arg) if arg and not arg.startswith("-") else cwd
                items = listing(target)
                if items is None and target != "/":
                    # A file's path lists that file alone.
                    parent, _, leaf = target.rpartition("/")
                    items = [i for i in (listing(parent or "/") or []) if i == ("f", leaf)] or None
                if items is None:
                    self.send("550 no such directory")
                    continue
                data, _ = listener.accept()
                listener.close()
                if target.startswith("/cutlist-"):
                    if first_time("list " + target):
                        self.send("150 here it comes")
                        data.close()
                        cut(self.request)
                        return
                self.send("150 here it comes")
                data.sendall(b"".join(line(k, n, target if listing(target) is not None else target.rsplit("/", 1)[0]) for k, n in items))
                data.close()
                self.send("226 done")
            elif verb == "RETR":
                target = resolve(cwd, arg)
                name = target.rsplit("/", 1)[1]
                if name.startswith("fail-"):
                    listener.close()
                    self.send("550 can't read that")
                    continue
                data, _ = listener.accept()
                listener.close()
                body = store.get(target) if target in store else content(name)
                self.send("150 sending")
                if name == "slow.bin":
                    # 64 KB every 20 ms: a copy that is still running when
                    # the test closes its window.
                    try:
                        for _ in range(SLOW_SIZE // 65536):
                            data.sendall(BIG[:65536])
                            time.sleep(0.02)
                        data.close()
                        self.send("226 done")
                    except OSError:
                        return
                    continue
                if name == "report.bin":
                    data.sendall(BIG[:SHORT_SENT])
                    data.close()
                    self.send("226 done")
                    continue
                if name == "big.bin":
                    if first_time("retr " + target):
                        data.sendall(body[: len(body) // 2])
                        cut(data)
                        cut(self.request)
                        return
                data.sendall(body)
                data.close()
                self.send("226 done")
            elif verb == "SIZE":
                target = resolve(cwd, arg)
                self.send("213 %d" % size_of(target.rsplit("/", 1)[1], target))
            elif verb == "STOR":
                target = resolve(cwd, arg)
                directory = target.rsplit("/", 1)[0]
                if not writable(directory):
                    self.send("553 not here")
                    continue
                stored(directory)
                data, _ = listener.accept()
                listener.close()
                self.send("150 send it")
                if directory.startswith("/upload-") and first_time("stor " + directory):
                    got = b""
                    while len(got) < 1000:
                        chunk = data.recv(1000 - len(got))
                        if not chunk:
                            break
                        got += chunk
                    with lock:
                        store[target] = got
                    cut(data)
                    cut(self.request)
                    return
                chunks = []
                while True:
                    chunk = data.recv(65536)
                    if not chunk:
                        break
                    chunks.append(chunk)
                data.close()
                with lock:
                    store[target] = b"".join(chunks)
                self.send("226 stored")
            elif verb == "RNFR":
                source = resolve(cwd, arg)
                if source.startswith("/norename-"):
                    self.send("502 no renames here")
                elif source in store:
                    renaming = source
                    self.send("350 ready")
                else:
                    self.send("550 no such file")
            elif verb == "RNTO":
                with lock:
                    store[resolve(cwd, arg)] = store.pop(renaming)
                self.send("250 renamed")
            elif verb == "DELE":
                with lock:
                    gone = store.pop(resolve(cwd, arg), None)
                self.send("250 deleted" if gone is not None else "550 no such file")
            elif verb == "QUIT":
                self.send("221 bye")
                return
            else:
                self.send("502 not here")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    port_file = sys.argv[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
