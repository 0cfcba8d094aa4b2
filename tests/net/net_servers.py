"""Starts and stops the net location tests' servers (servers.py) for CTest.

    net_servers.py start WORKDIR    makes the test certificates; starts the servers on free ports
                                    of 127.0.0.1, named in WORKDIR/ports (they stop by themselves
                                    after 5 minutes)
    net_servers.py stop WORKDIR     stops the servers started by "start"
"""
import os
import shutil
import signal
import subprocess
import sys
import time

LIFETIME = 300
SERVER_PYTHON = "/usr/bin/python3"  # the system interpreter, which has pyftpdlib

command, work = sys.argv[1], os.path.abspath(sys.argv[2])
pid_file = os.path.join(work, "servers.pid")


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=os.path.join(work, "certs"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates():
    """A test authority and a server certificate it signs, and a self-signed certificate, all
    for 127.0.0.1. The tests install the authority into the prefix's trust for their run."""
    os.makedirs(os.path.join(work, "certs"))
    names = "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"
    # Each run's authority has a name of its own, so that Windows never takes an earlier run's
    # authority (or anything it remembers of it) for this one.
    authority = "/CN=Net Location Test Authority %d-%d" % (os.getpid(), int(time.time()))
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            authority, "-keyout", "authority-ca.key", "-out",
            "authority-ca.crt", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
            "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
            "authority.key", "-out", "authority.csr")
    with open(os.path.join(work, "certs", "server.ext"), "w") as f:
        f.write(names + "\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "authority.csr", "-CA", "authority-ca.crt", "-CAkey",
            "authority-ca.key", "-CAcreateserial", "-days", "2", "-extfile", "server.ext",
            "-out", "authority.crt")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=127.0.0.1", "-keyout", "self-signed.key", "-out", "self-signed.crt",
            "-addext", names)
    openssl("x509", "-in", "authority-ca.crt", "-outform", "DER", "-out", "authority-ca.der")


def start():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make_certificates()
    log = open(os.path.join(work, "servers.log"), "w")
    server = subprocess.Popen(
        [SERVER_PYTHON, os.path.join(os.path.dirname(__file__), "servers.py"), work,
         str(LIFETIME), os.path.join(work, "certs")],
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    with open(pid_file, "w") as f:
        f.write(str(server.pid))
    # Ready when the servers say so: they write the file "ready" once their ports are written.
    for _ in range(600):
        if server.poll() is not None:
            sys.exit("net_servers: the servers ended at start; see " + log.name)
        if os.path.exists(os.path.join(work, "ready")):
            break
        time.sleep(0.1)
    else:
        server.terminate()
        sys.exit("net_servers: the servers did not start; see " + log.name)
    with open(os.path.join(work, "ports")) as f:
        ports = f.read().split()
    print(f"net_servers: {', '.join(ports)} on 127.0.0.1 (process {server.pid})")


def stop():
    try:
        with open(pid_file) as f:
            pid = int(f.read())
    except FileNotFoundError:
        return
    os.remove(pid_file)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)


{"start": start, "stop": stop}[command]()
