#!/usr/bin/env python3
"""Loopback test server of the web request tests: HTTP, HTTPS or a proxy, or a listener that
accepts and stalls. Prints its port on the first line of stdout and appends every request it
gets to the log as one JSON line. Ends when its parent does."""
import argparse
import base64
import http.server
import json
import os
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
        body = self.rfile.read(length) if length else b""
        target = self.path
        parsed = urllib.parse.urlsplit(target)
        path = parsed.path
        query = urllib.parse.parse_qs(parsed.query)
        log({"method": self.command, "path": target, "headers": {k: v for k, v in self.headers.items()},
             "body": base64.b64encode(body).decode(), "port": self.server.server_address[1]})
        route = routes.get(path) or routes.get("*") or {}
        key = self.command + " " + path
        counts[key] = counts.get(key, 0) + 1
        status = route.get("status", 200)
        headers = dict(route.get("headers", {}))
        if "proxy_schemes" in route:
            if "Proxy-Authorization" not in self.headers or route.get("always_407"):
                status = 407
                headers["Proxy-Authenticate"] = route["proxy_schemes"]
        if "www" in route and "Authorization" not in self.headers:
            status = 401
        if route.get("token") is not None:
            status = 200 if query.get("token") == [route["token"]] else 403
        payload = route.get("body", "").encode()
        if "file" in route:
            with open(route["file"], "rb") as f:
                payload = f.read()
        if "size" in route:
            payload = bytes((i * 7) & 0xFF for i in range(256)) * (route["size"] // 256) + b"x" * (route["size"] % 256)
        self.send_response(status)
        for scheme in route.get("www", []) if status == 401 else []:
            self.send_header("WWW-Authenticate", scheme)
        for k, v in headers.items():
            self.send_header(k, v)
        if not route.get("no_length"):
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command != "HEAD":
            chunk = 1 << 20
            for i in range(0, len(payload), chunk):
                self.wfile.write(payload[i:i + chunk])

    do_GET = do_POST = do_HEAD = do_PUT = handle_any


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
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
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
