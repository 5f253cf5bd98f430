#!/usr/bin/env python3
"""Loopback test server of the web request tests: HTTP, HTTPS or a proxy (with CONNECT tunnels to
127.0.0.1), or a listener that accepts and stalls. Prints its port on the first line of stdout and
appends every request it gets to the log as one JSON line. Ends when its parent does."""
import argparse
import base64
import http.server
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse

args = None
routes = {}
log_lock = threading.Lock()
counts = {}


def log(entry):
    with log_lock:
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *a):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        target = self.path
        parsed = urllib.parse.urlsplit(target)
        path = parsed.path
        query = urllib.parse.parse_qs(parsed.query)
        route = routes.get(path) or routes.get("*") or {}
        entry = {"method": self.command, "path": target, "headers": {k: v for k, v in self.headers.items()},
                 "port": self.server.server_address[1]}
        if route.get("discard_body"):
            # Read and dropped (the benchmarks' large bodies); only the size is logged.
            received = 0
            while received < length:
                piece = self.rfile.read(min(length - received, 1 << 20))
                if not piece:
                    break
                received += len(piece)
            entry["received"] = received
        else:
            body = self.rfile.read(length) if length else b""
            entry["body"] = base64.b64encode(body).decode()
        log(entry)
        key = self.command + " " + path
        counts[key] = counts.get(key, 0) + 1
        # Answers in turn, the last one repeated.
        if route.get("answers"):
            turn = route["answers"][min(counts[key], len(route["answers"])) - 1]
            route = dict(route, **turn)
        if route.get("hang_up") and self.command == "POST":
            # The body read, the connection closed without an answer.
            self.close_connection = True
            return
        status = route.get("status", 200)
        headers = dict(route.get("headers", {}))
        if "proxy_schemes" in route:
            if "Proxy-Authorization" not in self.headers or route.get("always_407"):
                status = 407
                headers["Proxy-Authenticate"] = route["proxy_schemes"]
        if "www" in route and "Authorization" not in self.headers:
            # "www_times": only the first that many requests to the path are challenged.
            challenged = counts.get("www " + path, 0)
            if challenged < route.get("www_times", challenged + 1):
                counts["www " + path] = challenged + 1
                status = 401
        if route.get("token") is not None:
            status = 200 if query.get("token") == [route["token"]] else 403
        payload = route.get("body", "").encode()
        if "file" in route:
            with open(route["file"], "rb") as f:
                payload = f.read()
        if "file" in route:
            with open(route["file"], "rb") as f:
                payload = f.read()
        if "size" in route:
            payload = bytes((i * 7) & 0xFF for i in range(256)) * (route["size"] // 256) + b"x" * (route["size"] % 256)
        # "cut": only that many bytes of the body are sent before the connection closes (after
        # the full Content-Length, or in HTTP/1.1 chunks with "chunked").
        cut = route.get("cut")
        chunked = route.get("chunked")
        if chunked:
            self.protocol_version = "HTTP/1.1"
            self.close_connection = True
        self.send_response(status)
        for scheme in route.get("www", []) if status == 401 else []:
            self.send_header("WWW-Authenticate", scheme)
        for k, v in headers.items():
            self.send_header(k, v)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
        elif not route.get("no_length"):
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command != "HEAD" and cut is not None:
            if chunked:
                # One chunk that announces the whole payload and ends early.
                self.wfile.write(b"%x\r\n" % len(payload) + payload[:cut])
            else:
                self.wfile.write(payload[:cut])
            self.wfile.flush()
            # The close comes a moment after the bytes, so the client reads them as a body begun.
            time.sleep(0.2)
            self.close_connection = True
        elif self.command != "HEAD" and chunked:
            self.wfile.write(b"%x\r\n" % len(payload) + payload + b"\r\n0\r\n\r\n")
        elif self.command != "HEAD":
            chunk = 1 << 20
            for i in range(0, len(payload), chunk):
                self.wfile.write(payload[i:i + chunk])

    do_GET = do_POST = do_HEAD = do_PUT = handle_any

    # A tunnel to the target's port on 127.0.0.1 (every test host is loopback), after the proxy's
    # challenge when the route has one.
    def do_CONNECT(self):
        target = self.path
        log({"method": "CONNECT", "path": target, "headers": {k: v for k, v in self.headers.items()},
             "body": "", "port": self.server.server_address[1]})
        route = routes.get("*") or {}
        if "proxy_schemes" in route and ("Proxy-Authorization" not in self.headers or route.get("always_407")):
            self.send_response(407)
            self.send_header("Proxy-Authenticate", route["proxy_schemes"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", int(target.rsplit(":", 1)[1])))
        except (OSError, ValueError):
            self.send_error(502)
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        ends = [self.connection, upstream]
        try:
            while True:
                ready, _, _ = select.select(ends, [], [], 30)
                if not ready:
                    break
                for r in ready:
                    data = r.recv(65536)
                    if not data:
                        return
                    (upstream if r is self.connection else self.connection).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    # A client that stops a transfer (a cancelled upload) is no error of the server's.
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


def main():
    global args, routes
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True)
    p.add_argument("--routes", default="{}")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--client-ca")
    p.add_argument("--stall", action="store_true")
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    routes = json.loads(args.routes) or {}
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    if args.stall:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        s.listen(16)
        print(s.getsockname()[1], flush=True)
        held = []
        while True:
            c, _ = s.accept()
            held.append(c)
    server = Server(("127.0.0.1", args.port), Handler)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        if args.client_ca:
            ctx.verify_mode = ssl.CERT_REQUIRED
            ctx.load_verify_locations(args.client_ca)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
