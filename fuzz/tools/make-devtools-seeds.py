#!/usr/bin/env python3
# Writes the DevTools message harness's seeds into the folder given (fuzz/corpus/devtools_messages):
# what Chromium sends in the scenes of the engine's and the embedded browser's Chromium tests
# (a load with its title, a cancelled and a refused navigation, a refused override, the history,
# a challenge, a popup and a window opened anyway, the close of every browser, evaluation results
# and exceptions, cookies, painted frames, native-channel calls) and the pipe's framing (messages
# cut across reads, a message without its NUL, text that is no JSON). A seed is the harness's
# first byte (the waiting request: 0 none, 1 the history, 2 cookies, 3 setting a cookie) and the
# NUL-terminated messages; the ids and sessions are those the harness's child gave.
import base64, json, os, struct, sys, zlib

out = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out, exist_ok=True)


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def b64(data):
    return base64.b64encode(data).decode()


def event(method, params, session=None):
    m = {"method": method, "params": params}
    if session:
        m["sessionId"] = session
    return m


def reply(id, result=None, error=None):
    return {"id": id, "error": error} if error is not None else {"id": id, "result": result if result is not None else {}}


def seed(name, waiting, messages, tail=b""):
    data = bytes([waiting]) + b"".join(json.dumps(m, separators=(",", ":")).encode() + b"\0" for m in messages) + tail
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


URL = "http://127.0.0.1:8765/page"
S1, S2 = "session-1", "session-2"


def load(session, frame, url, request="1000.1"):
    return [event("Fetch.requestPaused", {"requestId": "interception-job-1.0", "frameId": frame, "resourceType": "Document",
                                          "request": {"url": url, "method": "GET", "headers": {"Accept": "text/html"}}}, session),
            event("Network.requestWillBeSent", {"requestId": request, "loaderId": request, "frameId": frame, "type": "Document",
                                                "request": {"url": url, "method": "GET", "headers": {}}}, session),
            event("Page.frameNavigated", {"frame": {"id": frame, "loaderId": request, "url": url, "urlFragment": "#top",
                                                    "securityOrigin": "http://127.0.0.1:8765", "mimeType": "text/html"},
                                          "type": "Navigation"}, session)]


seed("load-with-title", 0, load(S1, "target-1", URL) + [
    event("Network.loadingFinished", {"requestId": "1000.1", "timestamp": 1.5, "encodedDataLength": 120}, S1),
    event("Page.frameStoppedLoading", {"frameId": "target-1"}, S1),
    event("Target.targetInfoChanged", {"targetInfo": {"targetId": "target-1", "type": "page", "title": "progress",
                                                      "url": URL, "attached": True, "canAccessOpener": False}}),
    reply(17, {"result": {"type": "string", "value": "\"progress\""}})])
seed("subframe-load", 0, load(S1, "target-1", URL) + [
    event("Page.frameNavigated", {"frame": {"id": "frame-2", "parentId": "target-1", "url": URL + "/inner"}}, S1),
    event("Page.frameStoppedLoading", {"frameId": "frame-2"}, S1),
    event("Page.frameStoppedLoading", {"frameId": "frame-2"}, S1),
    event("Page.frameStoppedLoading", {"frameId": "target-1"}, S1)])
seed("cancelled-navigation", 0, [
    event("Fetch.requestPaused", {"requestId": "interception-job-2.0", "frameId": "target-1",
                                  "request": {"url": URL, "method": "GET", "headers": {}}}, S1),
    event("Network.requestWillBeSent", {"requestId": "1000.2", "frameId": "target-1", "type": "Document",
                                        "request": {"url": URL}}, S1),
    event("Network.loadingFailed", {"requestId": "1000.2", "type": "Document", "errorText": "net::ERR_ABORTED",
                                    "canceled": True}, S1)])
seed("refused-port", 0, [
    event("Network.requestWillBeSent", {"requestId": "1000.3", "frameId": "target-1", "type": "Document",
                                        "request": {"url": "http://127.0.0.1:1/"}}, S1),
    event("Network.loadingFailed", {"requestId": "1000.3", "type": "Document", "errorText": "net::ERR_CONNECTION_REFUSED",
                                    "canceled": False}, S1),
    event("Network.loadingFailed", {"requestId": "1000.9", "errorText": "net::ERR_FAILED"}, S1)])
seed("refused-override", 0, [
    event("Fetch.requestPaused", {"requestId": "interception-1", "frameId": "target-1",
                                  "request": {"url": "https://example.test/form", "method": "GET", "headers": {"Accept": "*/*"}}}, S1),
    reply(21, error={"code": -32602, "message": "Invalid header name"})])
seed("history", 1, [reply(22, {"currentIndex": 1, "entries": [
    {"id": 3, "url": "about:blank", "userTypedURL": "about:blank", "title": "", "transitionType": "typed"},
    {"id": 5, "url": URL, "userTypedURL": URL, "title": "page", "transitionType": "link"},
    {"id": 7, "url": URL + "2", "userTypedURL": URL + "2", "title": "page 2", "transitionType": "link"}]})])
seed("history-at-start", 1, [reply(22, {"currentIndex": 0, "entries": [{"id": 1, "url": "about:blank"}]})])
seed("auth-challenges", 0, [
    event("Fetch.authRequired", {"requestId": "interception-job-4.0", "frameId": "target-1", "resourceType": "Document",
                                 "request": {"url": "http://127.0.0.1:8765/auth", "method": "GET", "headers": {}},
                                 "authChallenge": {"source": "Server", "origin": "http://127.0.0.1:8765",
                                                   "scheme": "basic", "realm": "test"}}, S1),
    event("Fetch.authRequired", {"requestId": "interception-job-5.0", "frameId": "frame-9",
                                 "request": {"url": "http://localhost:8766/frame-auth"},
                                 "authChallenge": {"source": "Proxy", "origin": "https://user@[::1]:3128",
                                                   "scheme": "digest", "realm": "proxy"}}, S1)])
seed("popup", 0, [
    event("Page.windowOpen", {"url": URL, "windowName": "", "windowFeatures": ["left=10", "top=20", "width=300", "menubar"],
                              "userGesture": False}, S1),
    event("Target.targetCreated", {"targetInfo": {"targetId": "popup-1", "type": "page", "title": "", "url": URL,
                                                  "attached": False, "openerId": "target-1"}})])
seed("close-every-browser", 0, [
    event("Target.targetDestroyed", {"targetId": "target-1"}),
    event("Target.detachedFromTarget", {"sessionId": S2, "targetId": "target-2"}),
    event("Page.frameNavigated", {"frame": {"id": "target-1", "url": URL}}, S1),
    reply(17, {"result": {"type": "string", "value": "1"}})])
seed("evaluation-exception", 0, [reply(17, {
    "result": {"type": "object", "subtype": "error", "className": "ReferenceError"},
    "exceptionDetails": {"exceptionId": 1, "text": "Uncaught", "lineNumber": 0, "columnNumber": 30,
                         "exception": {"type": "object", "description": "ReferenceError: nope is not defined\n    at <anonymous>:1:31"}}})])
seed("evaluation-without-context", 0, [reply(17, error={"code": -32000, "message": "Cannot find context with specified id"}),
                                       reply(17, {"result": {"type": "undefined"}})])
seed("cookies", 2, [reply(22, {"cookies": [
    {"name": "k", "value": "v", "domain": "example.test", "path": "/", "expires": 1893456000.5, "size": 2,
     "httpOnly": False, "secure": True, "session": False, "sameParty": False, "sourceScheme": "Secure", "sourcePort": 443},
    {"name": "s", "value": "session", "domain": "example.test", "path": "/", "expires": -1, "size": 8,
     "httpOnly": True, "secure": False, "session": True}]})])
seed("set-cookie", 3, [reply(22, {"success": True})])
seed("set-cookie-refused", 3, [reply(22, error={"code": -32602, "message": "Sanitizing cookie failed"})])
seed("painted-frames", 0, [
    event("Page.screencastFrame", {"data": b64(png(2, 2, [255, 0, 0, 255])), "sessionId": 1,
                                   "metadata": {"offsetTop": 0, "pageScaleFactor": 1, "deviceWidth": 2, "deviceHeight": 2,
                                                "scrollOffsetX": 0, "scrollOffsetY": 0, "timestamp": 1.25}}, S2),
    reply(19, {"data": b64(png(3, 1, [0, 0, 255, 128]))}),
    event("Page.screencastFrame", {"data": "bm90IGEgUE5H", "sessionId": 2}, S2)])
seed("native-channel-call", 0, [
    event("Fetch.requestPaused", {"requestId": "interception-job-6.0", "frameId": "target-1", "resourceType": "Fetch",
                                  "request": {"url": "https://dozovo/call", "method": "POST",
                                              "headers": {"Origin": "http://127.0.0.1:8765", "Content-Type": "text/plain"},
                                              "postData": "[1,2]", "hasPostData": True,
                                              "postDataEntries": [{"bytes": b64(b"[1,")}, {"bytes": b64(b"2]")}]}}, S1),
    event("Fetch.requestPaused", {"requestId": "interception-job-7.0", "frameId": "frame-3",
                                  "request": {"url": "https://dozovo/call", "method": "GET", "headers": {"origin": "null"}}}, S2)])
# The pipe's framing: replies of no request, a reply for a request that was never waited for,
# text that is no JSON, an empty message and one that never ends.
seed("framing", 0, [reply(999), reply(5), event("Page.frameStoppedLoading", {"frameId": "x"}, "session-9")],
     tail=b"not json\0\0[1,2]\0{\"id\":17,\"result\":{\"result\":{\"value\":\"late\"}}}\0{\"method\":\"Page.frameNavigated\"")
