#!/usr/bin/env python3
"""Reads a request of the web tests' server log with Python's own parsers, for the tests to check
what the server received.

  multipart_form.py form LOG INDEX [OUT]  the multipart body of request INDEX (after its
      Content-Type header): JSON of its parts, each with name, file name, content type, value
      (fields) or size (files); the first file part's bytes go to OUT.
  multipart_form.py query LOG INDEX  the pairs of the request's query, as JSON.
  multipart_form.py body LOG INDEX OUT  the body's bytes into OUT.
"""
import base64
import email.parser
import email.policy
import json
import sys
import urllib.parse


def request(log, index):
    with open(log, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()][int(index)]


def form(entry, out):
    body = base64.b64decode(entry["body"])
    head = b"Content-Type: " + entry["headers"]["Content-Type"].encode() + b"\r\n\r\n"
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    parts = []
    written = False
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        name = part.get_param("name", header="content-disposition")
        filename = part.get_filename()
        item = {"name": name, "filename": filename, "type": part.get_content_type()}
        if filename is None:
            item["value"] = payload.decode("utf-8")
        else:
            item["size"] = len(payload)
            if out and not written:
                with open(out, "wb") as f:
                    f.write(payload)
                written = True
        parts.append(item)
    return {"multipart": message.is_multipart(), "parts": parts,
            "length": int(entry["headers"].get("Content-Length", -1)), "received": len(body)}


def main():
    mode, log, index = sys.argv[1:4]
    entry = request(log, index)
    if mode == "form":
        print(json.dumps(form(entry, sys.argv[4] if len(sys.argv) > 4 else None)))
    elif mode == "body":
        with open(sys.argv[4], "wb") as f:
            f.write(base64.b64decode(entry["body"]))
    else:
        query = urllib.parse.urlsplit(entry["path"]).query
        print(json.dumps(urllib.parse.parse_qsl(query, keep_blank_values=True)))


if __name__ == "__main__":
    main()
