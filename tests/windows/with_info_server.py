#!/usr/bin/env python3
"""Runs a command with a local HTTPS proxy that plays the info repository.

    with_info_server.py WORKDIR -- COMMAND...

The plug-in fetches its info files from a fixed https address. Its libcurl honours HTTPS_PROXY,
so the Windows test points that at this proxy: every CONNECT is answered, the tunnel's TLS is
terminated with a certificate for the requested host signed by a test CA made here, and a GET is
answered with the file of that name from WORKDIR/served (404 when there is none).

The command gets, in its environment, Windows paths since it runs under Wine:
  VARN_TEST_PROXY   http://127.0.0.1:PORT
  VARN_TEST_CA      the test CA, DER-encoded, for the test to add to the trusted roots
  VARN_TEST_SERVED  the folder whose files are served
"""
import os
import shutil
import socket
import ssl
import subprocess
import sys
import threading


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder):
    """The test CA: its key, its PEM and its DER files."""
    ca_key, ca_pem, ca_der = (os.path.join(folder, n) for n in ("ca.key", "ca.pem", "ca.der"))
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key, "-out", ca_pem, "-days", "2",
            "-subj", "/CN=Info repository test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("x509", "-in", ca_pem, "-outform", "der", "-out", ca_der)
    return ca_key, ca_pem, ca_der


def make_server_certificate(folder, host, ca_key, ca_pem):
    """A certificate for `host` signed by the test CA: the chain file and the key."""
    key, csr, pem, ext = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem", "server.ext"))
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + host)
    with open(ext, "w") as f:
        f.write(f"subjectAltName=DNS:{host}\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
            "-days", "2", "-extfile", ext)
    chain = os.path.join(folder, "server-chain.pem")
    with open(chain, "w") as out:
        for part in (pem, ca_pem):
            with open(part) as f:
                out.write(f.read())
    return chain, key


def read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        block = sock.recv(4096)
        if not block:
            return None
        data += block
    return data.split(b"\r\n")[0].decode("latin-1")


class Proxy:
    def __init__(self, workdir, ca_key, ca_pem):
        self.workdir = workdir
        self.ca_key = ca_key
        self.ca_pem = ca_pem
        self.served = os.path.join(workdir, "served")
        self.contexts = {}
        self.lock = threading.Lock()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]

    def context_for(self, host):
        with self.lock:
            if host not in self.contexts:
                folder = os.path.join(self.workdir, "certs", host)
                os.makedirs(folder, exist_ok=True)
                chain, key = make_server_certificate(folder, host, self.ca_key, self.ca_pem)
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(chain, key)
                self.contexts[host] = context
            return self.contexts[host]

    def serve_forever(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self.handle, args=(client,), daemon=True).start()

    def handle(self, client):
        try:
            line = read_head(client)
            if line is None or not line.startswith("CONNECT "):
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            host = line.split()[1].rsplit(":", 1)[0]
            context = self.context_for(host)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            tls = context.wrap_socket(client, server_side=True)
            request = read_head(tls)
            if request is None:
                return
            name = os.path.basename(request.split()[1])
            path = os.path.join(self.served, name)
            if name and os.path.isfile(path):
                with open(path, "rb") as f:
                    body = f.read()
                head = b"HTTP/1.1 200 OK\r\n"
            else:
                body = b"not here\n"
                head = b"HTTP/1.1 404 Not Found\r\n"
            tls.sendall(head + b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
            tls.close()
        except (OSError, ssl.SSLError) as e:
            print(f"info proxy: {e}", file=sys.stderr)
        finally:
            client.close()


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    workdir = os.path.abspath(sys.argv[1])
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(os.path.join(workdir, "served"))
    # The CA exists before the command starts, so that the test can trust it first; a server
    # certificate is made per host on first use.
    ca_folder = os.path.join(workdir, "ca")
    os.makedirs(ca_folder)
    ca_key, ca_pem, ca_der = make_ca(ca_folder)
    proxy = Proxy(workdir, ca_key, ca_pem)
    threading.Thread(target=proxy.serve_forever, daemon=True).start()

    env = dict(os.environ)
    env["VARN_TEST_PROXY"] = f"http://127.0.0.1:{proxy.port}"
    env["VARN_TEST_CA"] = windows_path(ca_der)
    env["VARN_TEST_SERVED"] = windows_path(proxy.served)
    return subprocess.run(sys.argv[3:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
