#!/usr/bin/python3
"""A pyftpdlib server for the FTP tests: binds 127.0.0.1 on a free port,
writes the port to a file and serves until killed.

  pyftpd_server.py ROOT PORTFILE USER PASSWORD READUSER [--dos] [--ipv6] [--tls PEM] [--latin1]

USER may read and write, READUSER only read; anonymous logins read ROOT.
--dos lists in the DOS/IIS form and offers no MLSD, like an IIS server.
--ipv6 binds ::1 instead of 127.0.0.1.
--tls serves FTP over TLS (AUTH TLS) with the key and certificate in PEM
and requires it on the control and the data connections.
--latin1 speaks Latin-1 on the wire (commands, replies, listings) as an old
server does, and leaves UTF8 out of its features; the names on its disk stay
UTF-8. A name Latin-1 cannot hold is listed with "?".
"""
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DosFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            path = os.path.join(basedir, name)
            try:
                st = self.stat(path)  # links show what they point to, as on IIS
            except OSError:
                if ignore_err:
                    continue
                raise
            t = time.gmtime(st.st_mtime)
            stamp = time.strftime("%m-%d-%y  %I:%M%p", t)
            if self.isdir(path):
                line = "%s       <DIR>          %s\r\n" % (stamp, name)
            else:
                line = "%s %20d %s\r\n" % (stamp, st.st_size, name)
            yield line.encode("utf8", self.cmd_channel.unicode_errors)


class Latin1FS(AbstractedFS):
    # Listing lines come as UTF-8 from pyftpdlib; they go out as Latin-1.
    def format_list(self, basedir, listing, ignore_err=True):
        for line in AbstractedFS.format_list(self, basedir, listing, ignore_err):
            yield line.decode("utf8", "surrogateescape").encode("latin-1", "replace")

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        for line in AbstractedFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err):
            yield line.decode("utf8", "surrogateescape").encode("latin-1", "replace")


def latin1(handler):
    class Latin1Handler(handler):
        abstracted_fs = Latin1FS

        def decode(self, data):
            return data.decode("latin-1")

        def push(self, s):
            # The FTP handler's own push encodes as UTF-8; its base class
            # takes the bytes.
            super(FTPHandler, self).push(s.replace(" UTF8\r\n", "").encode("latin-1", "replace"))

    return Latin1Handler


def main():
    root, port_file, user, password, read_user = sys.argv[1:6]
    dos = "--dos" in sys.argv[6:]
    tls = sys.argv[sys.argv.index("--tls") + 1] if "--tls" in sys.argv[6:] else None
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    auth.add_user(read_user, password, root, perm="elr")
    auth.add_anonymous(root)

    base = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        pass

    if tls:
        Handler.certfile = tls
        Handler.keyfile = tls
        Handler.tls_control_required = True
        Handler.tls_data_required = True

    if "--latin1" in sys.argv[6:]:
        Handler = latin1(Handler)

    Handler.authorizer = auth
    Handler.auth_failed_timeout = 0
    Handler.banner = "pyftpdlib ready."
    Handler.passive_ports = None
    if dos:
        Handler.abstracted_fs = DosFS
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    server = FTPServer(("::1" if "--ipv6" in sys.argv[6:] else "127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
