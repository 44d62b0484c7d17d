#!/usr/bin/python3
"""An FTP server for the tests: one user with a home folder, on 127.0.0.1.

Prints "PORT <number>" on stdout once it listens (port 0 takes a free one), then serves
until it is stopped. Its log goes to stderr.
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--perm", default="elradfmwMT")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--masquerade", default="")
    args = parser.parse_args()

    logging.basicConfig(stream=sys.stderr, level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm=args.perm)

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "Tovi test FTP server ready."
    # Wrong passwords are answered at once, not after the default 3 s.
    Handler.auth_failed_timeout = 0
    if args.masquerade:
        # The address the replies to PASV give, as a server behind NAT gives its public one.
        Handler.masquerade_address = args.masquerade
    server = FTPServer((args.host, args.port), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
