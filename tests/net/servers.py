"""The net location tests' servers on 127.0.0.1, each on a free port that the system gives: HTTP
with scripted answers, FTP (anonymous and a named login), and, when certificates are given, HTTPS.

    servers.py WORKDIR LIFETIME_SECONDS [CERTDIR]

Writes the served payloads under WORKDIR (the tests compare their downloads with them) and the
ports to WORKDIR/ports ("HTTP=n", "FTP=n", "HTTPS=n" lines), then the file WORKDIR/ready; stops by
itself after LIFETIME_SECONDS. Needs pyftpdlib: run it with /usr/bin/python3.
"""
import http.server
import os
import random
import socketserver
import ssl
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"
FTP_USER, FTP_PASSWORD = "installer", "s3cret"

work, lifetime = sys.argv[1], float(sys.argv[2])
certs = sys.argv[3] if len(sys.argv) > 3 else None

# Several blocks of the client's 8 KB reads, and not a multiple of them.
payload = random.Random(6).randbytes(100_003)
has404 = b"404 is where this file begins, and it is a genuine file\n" + payload[:5000]


def write(relative, data):
    path = os.path.join(work, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


write("payload.bin", payload)
write("has404.bin", has404)
write("ftp/payload.bin", payload)
write("ftp/empty.bin", b"")
write("ftp/pub/files/payload.bin", payload)
write("ftp-named/named.bin", payload[:30000])

# Path -> (status, body, whether the length is announced). Other paths: 404.
answers = {
    "/files/payload.bin": (200, payload, True),
    "/payload.bin": (200, payload, True),
    "/setup/sub/payload.bin": (200, payload, True),
    "/nolength/payload.bin": (200, payload, False),
    "/files/has404.bin": (200, has404, True),
    "/files/empty.bin": (200, b"", True),
    "/files/gone.bin": (410, b"<html><body>410 Gone</body></html>", True),
    "/files/broken.bin": (500, b"<html><body>500 Internal Server Error</body></html>", True),
    "/files/busy.bin": (503, b"", True),
}
NOT_FOUND = (404, b"<html><body>404 Not Found</body></html>", True)

# The TLS identity of the HTTPS server: "authority" (signed by the test authority) or
# "self-signed"; switched by GET /control/tls/<identity> on the HTTP server.
tls = {"identity": "authority"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/control/tls/"):
            tls["identity"] = self.path.rsplit("/", 1)[1]
            return self.answer(200, b"ok", True)
        if self.path == "/files/short.bin":
            # Announces the whole payload, sends a part and hangs up.
            self.head(200, len(payload))
            self.wfile.write(payload[:20000])
            self.wfile.flush()
            self.close_connection = True
            return
        if self.path == "/files/slow.bin":
            # Block by block, so that a cancel arrives while most of the file is still to come.
            self.head(200, len(payload))
            try:
                for i in range(0, len(payload), 4096):
                    self.wfile.write(payload[i:i + 4096])
                    self.wfile.flush()
                    time.sleep(0.02)
            except OSError:
                pass
            self.close_connection = True
            return
        self.answer(*answers.get(self.path, NOT_FOUND))

    def head(self, status, length):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        self.end_headers()

    def answer(self, status, body, announce):
        self.head(status, len(body) if announce else None)
        self.wfile.write(body)
        if not announce:
            self.close_connection = True


class HTTPServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class HTTPSServer(HTTPServer):
    contexts = {}

    def get_request(self):
        sock, address = self.socket.accept()
        return self.contexts[tls["identity"]].wrap_socket(sock, server_side=True), address


servers = []
http_server = HTTPServer((HOST, 0), Handler)
servers.append(http_server)
ports = {"HTTP": http_server.server_address[1]}
if certs:
    https_server = HTTPSServer((HOST, 0), Handler)
    ports["HTTPS"] = https_server.server_address[1]
    for identity in ("authority", "self-signed"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(certs, identity + ".crt"),
                                os.path.join(certs, identity + ".key"))
        HTTPSServer.contexts[identity] = context
    servers.append(https_server)

authorizer = DummyAuthorizer()
authorizer.add_anonymous(os.path.join(work, "ftp"))
authorizer.add_user(FTP_USER, FTP_PASSWORD, os.path.join(work, "ftp-named"), perm="elr")
FTPHandler.authorizer = authorizer
ftp_server = FTPServer((HOST, 0), FTPHandler)
ports["FTP"] = ftp_server.address[1]
with open(os.path.join(work, "ports"), "w") as f:
    f.write("".join(f"{name}={port}\n" for name, port in ports.items()))

for server in servers:
    threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Thread(target=ftp_server.serve_forever, kwargs={"timeout": 0.5}, daemon=True).start()
# The ready mark is a file of its own: the servers' log lines share the output and may run into
# a marker printed there.
with open(os.path.join(work, "ready"), "w") as f:
    f.write("serving\n")
time.sleep(lifetime)
