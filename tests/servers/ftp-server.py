"""An FTP server for the tests: pyftpdlib on 127.0.0.1, one user, names as bytes.

    ftp-server.py ROOT USER PASSWORD_FILE PORT_FILE

Listens on a free port and writes it to PORT_FILE once it accepts. Names are
decoded with surrogateescape, so bytes that are not UTF-8 survive a round trip
the way they do on servers that treat names as bytes. A folder named
"hostile-listing" is listed with extra lines a hostile server might send; in
a folder named "no-replace" a rename onto a name that is there is refused
(550), as some servers do.
"""
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE_LINES = [
    b"-rw-r--r--   1 owner    group           5 Jan 01  2024 ../escaped.txt",
    b"-rw-r--r--   1 owner    group           5 Jan 01  2024 /tmp/absolute.txt",
    b"drwxr-xr-x   1 owner    group           5 Jan 01  2024 ..",
    b"-rw-r--r--   1 owner    group           5 Jan 01  2024 sub/inner.txt",
    b"lrwxrwxrwx   1 owner    group           5 Jan 01  2024 .. -> /",
    # One name holding a line break whose second half would leave the folder.
    b"-rw-r--r--   1 owner    group           5 Jan 01  2024 fine.txt\n"
    b"-rw-r--r--   1 owner    group           5 Jan 01  2024 ../../newline-escape.txt",
]


class HostileFS(AbstractedFS):
    def rename(self, src, dst):
        if os.path.basename(os.path.dirname(dst)) == "no-replace" and os.path.lexists(dst):
            raise OSError(errno.EEXIST, os.strerror(errno.EEXIST))
        super().rename(src, dst)

    def format_list(self, basedir, listing, ignore_err=True):
        yield from super().format_list(basedir, listing, ignore_err)
        if os.path.basename(basedir.rstrip("/")) == "hostile-listing":
            for line in HOSTILE_LINES:
                yield line + b"\r\n"


def main():
    root, user, password_file, port_file = sys.argv[1:5]
    with open(password_file, encoding="utf-8") as f:
        password = f.read().rstrip("\n")
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    # Read-only guest access to a folder of its own, for logins without a user.
    anonymous_root = os.path.join(root, "anonymous")
    os.makedirs(anonymous_root, exist_ok=True)
    authorizer.add_anonymous(anonymous_root)

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = HostileFS
    handler.auth_failed_timeout = 0
    handler.unicode_errors = "surrogateescape"
    handler.banner = "quorvane test server"

    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.address[1]
    with open(port_file + ".new", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
