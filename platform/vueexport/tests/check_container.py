#!/usr/bin/env python3
"""Checks kit containers on its own: validates each against the schema (jsonschema), then
recounts meshes, faces and index bounds with json and base64 alone.

usage: check_container.py SCHEMA FILE...
Prints "<file name> <meshes> <faces>" per file; exits non-zero on the first fault."""

import base64
import json
import struct
import sys

import jsonschema


def refuse(name):
    raise ValueError("non-standard JSON constant " + name)


def words(text, fmt, count, what):
    data = base64.b64decode(text, validate=True)
    if len(data) != 4 * count:
        raise ValueError("%s: %d bytes for %d values" % (what, len(data), count))
    return struct.unpack("<%d%s" % (count, fmt), data)


def check(path, validator):
    with open(path, "rb") as f:
        root = json.loads(f.read().decode("utf-8"), parse_constant=refuse)
    validator.validate(root)
    materials = len(root["object"]["materials"])
    meshes = root["meshes"]
    for node in root["object"]["nodes"]:
        if node["mesh"] is not None and node["mesh"] >= len(meshes):
            raise ValueError("node mesh beyond the meshes")
    faces = 0
    for m in meshes:
        n, f = m["vertexCount"], m["faceCount"]
        words(m["positions"], "f", 3 * n, "positions")
        words(m["normals"], "f", 3 * n, "normals")
        if m["uvCoords"] is not None:
            words(m["uvCoords"], "f", 2 * n, "uvCoords")
        indices = words(m["indices"], "I", 3 * f, "indices")
        if indices and max(indices) >= n:
            raise ValueError("index %d beyond %d vertices" % (max(indices), n))
        for s in m["subMeshes"]:
            if s["firstIndex"] + s["indexCount"] > 3 * f or s["firstVertex"] + s["vertexCount"] > n:
                raise ValueError("sub-mesh range beyond its mesh")
            if s["material"] >= materials:
                raise ValueError("sub-mesh material beyond the materials")
        faces += f
    return len(meshes), faces


def main():
    with open(sys.argv[1], "rb") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    for path in sys.argv[2:]:
        meshes, faces = check(path, validator)
        print("%s %d %d" % (path.rsplit("/", 1)[-1], meshes, faces))


if __name__ == "__main__":
    main()
