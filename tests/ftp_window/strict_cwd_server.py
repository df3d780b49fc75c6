#!/usr/bin/python3
"""An FTP server that takes only absolute paths in CWD, as some servers do,
for the remote directory change's second try.

  strict_cwd_server.py ROOT PORTFILE USER PASSWORD

Serves ROOT on 127.0.0.1 (a free port, written to PORTFILE) and ends when
its standard input closes.
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class StrictHandler(FTPHandler):
    # The path is looked at as the client sent it, before pyftpdlib makes
    # it absolute.
    def pre_process_command(self, line, cmd, arg):
        if cmd == "CWD" and not (arg or "").startswith("/"):
            self.respond("550 Only absolute paths are accepted.")
            return
        return FTPHandler.pre_process_command(self, line, cmd, arg)


def main():
    root, port_file, user, password = sys.argv[1:5]
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    StrictHandler.authorizer = auth
    StrictHandler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), StrictHandler)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.address[1]))
    os.rename(port_file + ".tmp", port_file)

    def watch():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    server.serve_forever()


main()
