"""An HTTP server on a free port of 127.0.0.1 for the file tests' downloads: it serves
WORKDIR/build/127.0.0.1/"HTTP Root directory", the mirror that a build writes for a location
without directory.

    files_http.py start WORKDIR    starts the server and writes its port to WORKDIR/http.port
                                   (it stops by itself after 5 minutes)
    files_http.py stop WORKDIR     stops it
"""
import functools
import http.server
import os
import signal
import subprocess
import sys
import time

command, work = sys.argv[1], os.path.abspath(sys.argv[2])
root = os.path.join(work, "build", "127.0.0.1", "HTTP Root directory")
pid_file = os.path.join(work, "http.pid")
port_file = os.path.join(work, "http.port")

if command == "serve":
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)  # whole, or not there yet
    server.timeout = 1
    deadline = time.time() + 300
    while time.time() < deadline:
        server.handle_request()
elif command == "start":
    os.makedirs(root, exist_ok=True)
    if os.path.exists(port_file):
        os.remove(port_file)
    log = open(os.path.join(work, "http.log"), "wb")
    process = subprocess.Popen([sys.executable, __file__, "serve", work], stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log, start_new_session=True)
    with open(pid_file, "w") as f:
        f.write(str(process.pid))
    for _ in range(100):
        if process.poll() is not None or os.path.exists(port_file):
            break
        time.sleep(0.1)
    if process.poll() is not None or not os.path.exists(port_file):
        sys.exit("the HTTP server did not start; see " + log.name)
elif command == "stop":
    try:
        with open(pid_file) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        os.remove(pid_file)
    except (FileNotFoundError, ProcessLookupError):
        pass
