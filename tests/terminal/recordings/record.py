#!/usr/bin/env python3
"""Records what a full-screen program writes to an 80x24 pseudo-terminal
with TERM=vt100, while a script of keys is typed into it. The locale is C,
or ZV_RECORD_LANG when set (C.UTF-8 for the UTF-8 recordings); the
terminal type is ZV_RECORD_TERM when set, the size ZV_RECORD_SIZE (WxH).

    record.py OUT.rec DELAY KEYS... -- PROGRAM ARGS...

Each KEYS item is sent after DELAY seconds (Python escapes allowed, e.g.
'\\x06' for Ctrl+F). The recording ends after the last key's output has
settled; the program is then ended, and what it writes while ending is not
kept, so the recording holds the program's last screen.
"""
import fcntl, os, pty, select, signal, struct, sys, termios, time

def main():
    out, delay = sys.argv[1], float(sys.argv[2])
    rest = sys.argv[3:]
    cut = rest.index('--')
    keys = [k.encode('latin-1').decode('unicode_escape').encode('latin-1') for k in rest[:cut]]
    argv = rest[cut + 1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['TERM'] = os.environ.get('ZV_RECORD_TERM', 'vt100')
        os.environ['LANG'] = os.environ.get('ZV_RECORD_LANG', 'C')
        os.environ['LC_ALL'] = os.environ.get('ZV_RECORD_LANG', 'C')
        os.execvp(argv[0], argv)
    w, h = (int(x) for x in os.environ.get('ZV_RECORD_SIZE', '80x24').split('x'))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', h, w, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    data = bytearray()

    def drain(seconds):
        end = time.time() + seconds
        while True:
            left = end - time.time()
            if left <= 0:
                return
            r, _, _ = select.select([fd], [], [], left)
            if r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                data.extend(chunk)

    drain(delay)
    for k in keys:
        os.write(fd, k)
        drain(delay)
    with open(out, 'wb') as f:
        f.write(data)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)

main()
