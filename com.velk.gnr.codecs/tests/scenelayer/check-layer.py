#!/usr/bin/env python3
"""Reads a scene layer package with zipfile, gzip and strict json and checks that its documents,
node pages and buffers agree, over at least three tree levels unless told fewer. Usage:
check-layer.py PACKAGE [--min-levels N]. Exits 1 with the faults found."""
import gzip
import io
import json
import struct
import subprocess
import sys
import zipfile


def strict(text):
    def refuse(name):
        raise ValueError("non-standard number " + name)
    return json.loads(text, parse_constant=refuse)


def main(path, minLevels=3):
    faults = []
    archive = zipfile.ZipFile(path)
    names = set(archive.namelist())
    members = {}
    for info in archive.infolist():
        if info.compress_type != zipfile.ZIP_STORED:
            faults.append("%s is not stored" % info.filename)
        data = archive.read(info)
        if info.filename.endswith(".gz"):
            test = subprocess.run(["gzip", "-t"], input=data, capture_output=True)
            if test.returncode != 0:
                faults.append("%s fails gzip -t" % info.filename)
                continue
            data = gzip.decompress(data)
            members[info.filename[:-3]] = data
        else:
            members[info.filename] = data

    def document(name):
        return strict(members[name].decode("utf-8"))

    if "metadata.json.gz" in names:
        faults.append("metadata.json is gzipped")
    metadata = document("metadata.json")
    layer = document("3dSceneLayer.json")
    pages = []
    while "nodepages/%d.json" % len(pages) in members:
        pages.append(document("nodepages/%d.json" % len(pages)))
    entries = {}
    for number, page in enumerate(pages):
        for position, entry in enumerate(page["nodes"]):
            if entry["index"] != 64 * number + position:
                faults.append("page %d position %d holds index %d" % (number, position, entry["index"]))
            entries[entry["index"]] = entry
    if metadata["nodeCount"] != len(entries):
        faults.append("nodeCount %d, %d page entries" % (metadata["nodeCount"], len(entries)))
    if layer["nodePages"]["rootIndex"] not in entries:
        faults.append("no root entry")

    levels = set()
    decoded = {"PNG": 0, "JPEG": 0}
    for index, entry in entries.items():
        for child in entry.get("children", []):
            if child not in entries:
                faults.append("entry %d: child %d missing" % (index, child))
        folder = "nodes/%d/" % index
        node = document(folder + "3dNodeIndexDocument.json")
        levels.add(node["level"])
        for ref in (node["children"] or []) + node["neighbors"] + ([node["parentNode"]] if node["parentNode"] else []):
            target = "nodes/" + ref["href"][3:] + "/3dNodeIndexDocument.json"
            if ref["href"] != "../" + ref["id"] or target not in members:
                faults.append("node %d: reference %s does not resolve" % (index, ref["href"]))
        if [int(c["id"]) for c in node["children"] or []] != entry.get("children", []):
            faults.append("node %d: children differ from its page entry" % index)
        mesh = entry["mesh"]
        if mesh is None:
            continue
        buffer = members.get(folder + "geometries/0.bin")
        if buffer is None:
            faults.append("node %d: no geometry buffer" % index)
            continue
        vertices, features = struct.unpack_from("<II", buffer, 0)
        faces = vertices // 3
        if len(buffer) != 8 + 132 * faces + 16 * features or vertices != 3 * faces:
            faults.append("node %d: buffer of %d bytes for %d vertices, %d features" % (index, len(buffer), vertices, features))
            continue
        if vertices != mesh["geometry"]["vertexCount"]:
            faults.append("node %d: %d vertices, page says %d" % (index, vertices, mesh["geometry"]["vertexCount"]))
        ids = list(struct.unpack_from("<%dQ" % features, buffer, 8 + 132 * faces))
        featureDoc = document(folder + "features/0.json")
        if [f["id"] for f in featureDoc["featureData"]] != ids:
            faults.append("node %d: feature ids of features/0.json differ from the buffer's" % index)
        for ref in node["attributeData"]:
            attribute = members.get(folder + ref["href"][2:] + ".bin")
            if attribute is None:
                faults.append("node %d: attribute %s missing" % (index, ref["href"]))
            elif struct.unpack_from("<I", attribute, 0)[0] != features:
                faults.append("node %d: attribute %s count differs from %d features" % (index, ref["href"], features))
        for ref in node["textureData"]:
            shared = document(folder + "shared/sharedResource.json")
            if not shared:
                faults.append("node %d: empty shared resource" % index)
        for name, kind in (("textures/0.bin", "PNG"), ("textures/0.jpg", "JPEG")):
            image = members.get(folder + name)
            if image is None:
                continue
            try:
                from PIL import Image
                opened = Image.open(io.BytesIO(image))
                opened.load()
                if opened.format != kind:
                    faults.append("node %d: %s is %s, not %s" % (index, name, opened.format, kind))
                decoded[kind] += 1
            except ImportError:
                pass
            except Exception as error:  # noqa: BLE001 - any decoding failure is a fault
                faults.append("node %d: %s does not decode: %s" % (index, name, error))
    if len(levels) < minLevels:
        faults.append("only %d levels" % len(levels))
    for fault in faults:
        print(fault)
    print("%d nodes on %d pages, %d levels, %d PNG and %d JPEG base colours decoded, %d faults"
          % (len(entries), len(pages), len(levels), decoded["PNG"], decoded["JPEG"], len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--min-levels" else 3))
