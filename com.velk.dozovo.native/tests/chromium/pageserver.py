#!/usr/bin/env python3
"""The chromium tests' page server: listens on 127.0.0.1 only, prints its port, and appends every
request it sees to the log file (one JSON object a line: method, path, host, headers, body)."""
import base64
import http.server
import json
import sys
import threading
import time

LOG = sys.argv[1]
lock = threading.Lock()

PAGES = {
    "/page": "<html><head><title>Hello</title></head><body><p id='p'>page body</p></body></html>",
    "/second": "<html><head><title>Second</title></head><body>second</body></html>",
    "/lang": "<html><head><title>lang</title></head><body><script>document.title = 'lang ' + navigator.language;</script></body></html>",
    "/frame-auth": None,  # filled in with the port
    "/red": "<html><head><title>red</title><style>html,body{margin:0;background:#f00;height:100%}</style></head><body></body></html>",
    "/link": "<html><head><title>link</title><style>body{margin:0}a{position:absolute;left:0;top:0;width:200px;height:100px;display:block}</style></head><body><a href='/second'>go</a></body></html>",
    "/input": "<html><head><title>input</title></head><body><input id='i' autofocus oninput=\"document.title='typed '+this.value\"></body></html>",
    "/withframe": "<html><head><title>withframe</title></head><body><iframe srcdoc='<p>inner</p>'></iframe></body></html>",
    "/popup": "<html><head><title>popup</title></head><body><script>window.open('/page', 'w', 'left=10,top=20,width=300');</script></body></html>",
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {"method": self.command, "path": self.path, "host": self.headers.get("Host", ""),
                 "headers": [[k, v] for k, v in self.headers.items()], "body": body}
        with lock, open(LOG, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def reply(self, status, text, extra=()):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        self.record(body)
        path = self.path.split("?")[0]
        if path == "/slow":
            time.sleep(15)
            self.reply(200, "<html><head><title>slow</title></head></html>")
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(b":pw").decode()
            if self.headers.get("Authorization") == expected:
                self.reply(200, "<html><head><title>authorized</title></head></html>")
            else:
                self.reply(401, "no", [("WWW-Authenticate", 'Basic realm="r"')])
        elif path == "/frame-auth":
            port = self.server.server_address[1]
            self.reply(200, "<html><head><title>frame</title></head><body><iframe src='http://other.test:%d/auth'></iframe></body></html>" % port)
        elif path == "/sandboxed":
            # An opaque origin: its requests carry "Origin: null", as a data: document's do.
            self.reply(200, "<html><head><title>sandboxed</title></head><body>sandboxed</body></html>",
                       [("Content-Security-Policy", "sandbox allow-scripts")])
        elif path in PAGES:
            self.reply(200, PAGES[path])
        else:
            self.reply(200, "<html><head><title>%s</title></head></html>" % self.command)

    do_GET = handle_any
    do_POST = handle_any


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
sys.stdout.write("%d\n" % server.server_address[1])
sys.stdout.flush()
# Ends with its parent: standard input closes.
threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
server.serve_forever()
