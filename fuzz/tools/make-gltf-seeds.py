#!/usr/bin/env python3
# Writes the glTF decoder harness's seeds into the folder given (fuzz/corpus/gltf): the shapes of
# document the decoder tests write (a triangle with texture coordinates under a rotated node and
# a translated child, a textured MASK material with a texture transform, a specular-glossiness
# material, a triangle strip in an embedded buffer, and the same document as GLB, once more with
# images stored in its buffer views) and a resource path of the glTF stream adaptor. The buffer
# "a.bin" and the image "t.png" are the files the harness names in its resolve map.
import base64, json, os, struct, sys

out = sys.argv[1] if len(sys.argv) > 1 else "."
BIN = struct.pack("<15f", 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1)  # as the harness writes a.bin


def document(buffer, material=None, mode=4):
    d = {"asset": {"version": "2.0"}, "buffers": [buffer],
         "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                         {"buffer": 0, "byteOffset": 36, "byteLength": 24}],
         "accessors": [{"bufferView": 0, "count": 3, "componentType": 5126, "type": "VEC3"},
                       {"bufferView": 1, "count": 3, "componentType": 5126, "type": "VEC2"}],
         "meshes": [{"name": "tri", "primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "mode": mode}]}],
         "nodes": [{"mesh": 0, "rotation": [0, 0, 0.7071068, 0.7071068], "children": [1]},
                   {"mesh": 0, "translation": [1, 2, 3]}],
         "scenes": [{"nodes": [0]}]}
    if material is not None:
        d["images"] = [{"uri": "t.png"}]
        d["textures"] = [{"source": 0}]
        d["materials"] = [material]
        d["meshes"][0]["primitives"][0]["material"] = 0
        d["extensionsUsed"] = ["KHR_texture_transform", "KHR_materials_pbrSpecularGlossiness"]
    return d


textured = {"name": "m", "alphaMode": "MASK", "alphaCutoff": 0.3,
            "pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "extensions": {"KHR_texture_transform": {
                "offset": [0.5, 0], "scale": [1, 2], "rotation": 1.0, "texCoord": 0}}},
                "metallicRoughnessTexture": {"index": 0}},
            "normalTexture": {"index": 0, "scale": 0.5}, "emissiveTexture": {"index": 0}}
specgloss = {"name": "sg", "extensions": {"KHR_materials_pbrSpecularGlossiness": {
    "diffuseTexture": {"index": 0}, "diffuseFactor": [1, 0, 0, 1], "specularGlossinessTexture": {"index": 0}}}}
file_buffer = {"uri": "a.bin", "byteLength": len(BIN)}


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


write("triangle-file-buffer.gltf", json.dumps(document(file_buffer, textured)))
write("specgloss.gltf", json.dumps(document(file_buffer, specgloss)))
embedded = {"uri": "data:application/octet-stream;base64," + base64.b64encode(BIN).decode(), "byteLength": len(BIN)}
write("embedded-strip.gltf", json.dumps(document(embedded, None, 5)))


def glb_of(d):
    chunk = json.dumps(d).encode()
    chunk += b" " * (-len(chunk) % 4)
    glb = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(chunk) + 8 + len(BIN))
    return glb + struct.pack("<II", len(chunk), 0x4E4F534A) + chunk + struct.pack("<II", len(BIN), 0x004E4942) + BIN


write("triangle.glb", glb_of(document({"byteLength": len(BIN)}, textured)))
in_views = document({"byteLength": len(BIN)}, textured)
in_views["images"] = [{"bufferView": 1, "mimeType": "image/png"}, {"uri": "t.png"},
                      {"bufferView": 0, "mimeType": "image/jpeg"}, {"bufferView": 0, "mimeType": "image/gif"}]
write("images-in-views.glb", glb_of(in_views))
write("resource-path.txt", "/5176//30000/tree_0.png")
