#!/usr/bin/env python3
"""Prints what a scene layer package (or a layer folder) holds, one fact a line, sorted:
"nodes N" (metadata nodeCount), "leafvertices V" (vertices of the nodes without children), "ids
I J ..." (the feature ids of those nodes, ascending), and
"feature ID KEY VALUE" for every attribute value of every feature (strings as they are, floats
with repr, bools as 1 or -1; no line for a missing value). With --expected FILE it also writes
what the loaders.gl reader must find: every node's vertex count and feature ids, the size of each
JPEG base colour (decoded by PIL), the features' values and the number of textured nodes. Usage:
dump-layer.py PACKAGE|FOLDER [--expected FILE]"""
import gzip
import io
import json
import math
import os
import struct
import sys
import zipfile


def members_of(path):
    members = {}
    if os.path.isdir(path):
        for root, _, files in os.walk(path):
            for name in files:
                full = os.path.join(root, name)
                with open(full, "rb") as f:
                    members[os.path.relpath(full, path).replace(os.sep, "/")] = f.read()
    else:
        archive = zipfile.ZipFile(path)
        for info in archive.infolist():
            members[info.filename] = archive.read(info)
    plain = {}
    for name, data in members.items():
        if name.endswith(".gz"):
            plain[name[:-3]] = gzip.decompress(data)
        else:
            plain[name] = data
    return plain


def main(path, expectedPath=None):
    members = members_of(path)
    document = lambda name: json.loads(members[name].decode("utf-8"))
    layer = document("3dSceneLayer.json")
    metadata = document("metadata.json")
    lines = ["nodes %d" % metadata["nodeCount"]]
    kinds = {}
    for info in layer.get("attributeStorageInfo", []):
        if info["name"] == "OID":
            continue
        if "attributeByteCounts" in info.get("ordering", []):
            kinds[info["key"]] = ("string", info["name"])
        else:
            kinds[info["key"]] = (info["attributeValues"]["valueType"], info["name"])
    pages = []
    while "nodepages/%d.json" % len(pages) in members:
        pages.append(document("nodepages/%d.json" % len(pages)))
    leafVertices = 0
    leafIds = set()
    values = set()
    nodes = {}
    features = {}
    jpegs = 0
    for page in pages:
        for entry in page["nodes"]:
            folder = "nodes/%d/" % entry["index"]
            if entry["mesh"] is None:
                nodes[str(entry["index"])] = {"vertexCount": 0, "featureIds": []}
                continue
            buffer = members[folder + "geometries/0.bin"]
            vertices, featureCount = struct.unpack_from("<II", buffer, 0)
            bufferIds = struct.unpack_from("<%dQ" % featureCount, buffer, 8 + 132 * (vertices // 3))
            nodes[str(entry["index"])] = {"vertexCount": vertices, "featureIds": sorted(set(bufferIds))}
            jpeg = members.get(folder + "textures/0.jpg")
            if jpeg is not None:
                # The size of the decoded JPEG base colour, which the node's DDS must repeat.
                from PIL import Image
                image = Image.open(io.BytesIO(jpeg))
                image.load()
                nodes[str(entry["index"])]["textureSize"] = list(image.size)
                jpegs += 1
            if not entry.get("children"):
                leafVertices += vertices
                leafIds.update(bufferIds)
            oid = members.get(folder + "attributes/f_0/0.bin")
            if oid is None:
                continue
            count = struct.unpack_from("<I", oid, 0)[0]
            ids = struct.unpack_from("<%dI" % count, oid, 4)
            for key, (kind, name) in kinds.items():
                if name == "OID":
                    continue
                data = members[folder + "attributes/%s/0.bin" % key]
                if kind == "string":
                    sizes = struct.unpack_from("<%dI" % count, data, 8)
                    at = 8 + 4 * count
                    for i, size in enumerate(sizes):
                        text = data[at:at + size - 1].decode("utf-8")
                        at += size
                        if text:
                            values.add("feature %d %s %s" % (ids[i], name, text))
                            features.setdefault(str(ids[i]), {})[name] = text
                elif kind == "Float64":
                    for i, value in enumerate(struct.unpack_from("<%dd" % count, data, 8)):
                        if not math.isnan(value):
                            values.add("feature %d %s %r" % (ids[i], name, value))
                            features.setdefault(str(ids[i]), {})[name] = value
                else:
                    for i, value in enumerate(struct.unpack_from("<%di" % count, data, 4)):
                        if value != 0:
                            values.add("feature %d %s %d" % (ids[i], name, value))
                            features.setdefault(str(ids[i]), {})[name] = value
    lines.append("leafvertices %d" % leafVertices)
    lines.append(" ".join(["ids"] + [str(i) for i in sorted(leafIds)]))
    lines.extend(sorted(values))
    print("\n".join(lines))
    if expectedPath is not None:
        for node in nodes.values():
            for id in node["featureIds"]:
                features.setdefault(str(id), {})
        with open(expectedPath, "w") as out:
            json.dump({"nodeCount": metadata["nodeCount"], "nodes": nodes, "features": features, "textures": jpegs},
                      out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--expected" else None))
