// Reads a scene layer package with the loaders.gl I3S reader and compares it with the
// expectations the writing test left beside it.
// Usage: node read-layer.mjs MODULES_DIR PACKAGE EXPECTED_JSON
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [modules, packagePath, expectedPath] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(path.join(modules, 'node_modules', name, 'dist', 'index.js')).href);
const core = await load('@loaders.gl/core');
const i3s = await load('@loaders.gl/i3s');
const zip = await load('@loaders.gl/zip');
const textures = await load('@loaders.gl/textures');

const expected = JSON.parse(fs.readFileSync(expectedPath, 'utf8'));
const bytes = fs.readFileSync(packagePath);
const archive = await i3s.parseSLPKArchive(
  new zip.DataViewReadableFile(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)));

const BASE = 'http://package.local/layers/0';
const fetch = async (url) => {
  const relative = url.split('?')[0].slice(BASE.length).replace(/^\//, '');
  const data = await archive.getFile(relative, 'http');
  const response = new Response(data);
  Object.defineProperty(response, 'url', {value: url});
  return response;
};
const options = {fetch, i3s: {decodeTextures: false, useCompressedTextures: true}};

const faults = [];
const tileset = await core.load(BASE, i3s.I3SLoader, options);
const pending = [tileset.root];
let nodes = 0;
let missedPng = 0;
let textures_ = 0;
while (pending.length > 0) {
  const tile = pending.shift();
  nodes++;
  for (const child of tile.children || [])
    pending.push(await tileset.nodePagesTile.formTileFromNodePages(child.id));
  const want = expected.nodes[String(tile.id)];
  if (!want) {
    faults.push(`node ${tile.id}: not written`);
    continue;
  }
  if (!tile.contentUrl) {
    if (want.vertexCount !== 0)
      faults.push(`node ${tile.id}: no content, ${want.vertexCount} vertices expected`);
    continue;
  }
  let content;
  const contentOptions = {
    ...options,
    i3s: {
      ...options.i3s, isTileset: false, isTileHeader: false,
      _tileOptions: {
        attributeUrls: tile.attributeUrls, textureUrl: tile.textureUrl, textureFormat: tile.textureFormat,
        textureLoaderOptions: tile.textureLoaderOptions, materialDefinition: tile.materialDefinition,
        isDracoGeometry: tile.isDracoGeometry, mbs: tile.mbs
      },
      _tilesetOptions: {
        store: tileset.store, attributeStorageInfo: tileset.attributeStorageInfo, fields: tileset.fields
      }
    }
  };
  try {
    content = await core.load(tile.contentUrl, i3s.I3SLoader, contentOptions);
  } catch (error) {
    // The PNG base colour is named "0.bin", which this reader's name rules do not try.
    if (/No such file in the archive: .*textures\/0$/.test(String(error.message)) && want.png) {
      missedPng++;
      contentOptions.i3s._tileOptions.textureUrl = undefined;
      content = await core.load(tile.contentUrl, i3s.I3SLoader, contentOptions);
    } else {
      faults.push(`node ${tile.id}: ${error.message}`);
      continue;
    }
  }
  if (content.vertexCount !== want.vertexCount)
    faults.push(`node ${tile.id}: ${content.vertexCount} vertices, ${want.vertexCount} expected`);
  const ids = [...new Set(Array.from(content.featureIds || []))].sort((a, b) => a - b);
  if (JSON.stringify(ids) !== JSON.stringify(want.featureIds))
    faults.push(`node ${tile.id}: feature ids ${JSON.stringify(ids).slice(0, 80)}`);
  // Attribute buffers by I3SAttributeLoader; the object ids give each feature's position.
  const columns = {};
  const infos = tileset.attributeStorageInfo || [];
  for (let k = 0; k < infos.length; k++) {
    const info = infos[k];
    const attributeType = info.objectIds ? 'Oid32' : info.attributeValues.valueType;
    const loaded = await core.load(tile.attributeUrls[k], i3s.I3SAttributeLoader,
      {...options, attributeName: info.name, attributeType});
    // Int32 values come back unsigned.
    const values = Array.from(loaded[info.name]);
    columns[info.name] = attributeType === 'Int32' ? values.map((v) => v | 0) : values;
  }
  const oids = columns[infos.find((info) => info.objectIds)?.name] || [];
  // A layer without attributes writes no buffers at all, object ids included.
  if (infos.length > 0 && JSON.stringify([...oids].sort((a, b) => a - b)) !== JSON.stringify(want.featureIds))
    faults.push(`node ${tile.id}: object ids differ from the features`);
  for (const id of infos.length > 0 ? want.featureIds : []) {
    const position = oids.indexOf(id);
    for (const [name, value] of Object.entries(expected.features[String(id)]))
      if (position < 0 || String(columns[name]?.[position]).replace(/\0+$/, '') !== String(value)) {
        faults.push(`node ${tile.id}, feature ${id}: ${name} = ${columns[name]?.[position]}, ${value} expected`);
        break;
      }
  }
  if (want.textureSize) {
    const dds = await archive.getFile(`nodes/${tile.id}/textures/0_0_1`, 'http');
    const levels = await core.parse(dds, textures.CompressedTextureLoader, {worker: false});
    const first = Array.isArray(levels) ? levels[0] : levels;
    if (first.width !== want.textureSize[0] || first.height !== want.textureSize[1])
      faults.push(`node ${tile.id}: DDS of ${first.width} x ${first.height}, ${want.textureSize} expected`);
    textures_++;
  }
}
if (textures_ < (expected.textures || 0))
  faults.push(`${textures_} DDS textures decoded, ${expected.textures} textured nodes written`);
if (nodes !== expected.nodeCount)
  faults.push(`${nodes} nodes read, ${expected.nodeCount} written`);
for (const fault of faults.slice(0, 40))
  console.log(fault);
console.log(`${nodes} nodes, ${textures_} DDS textures, ${missedPng} PNG base colours not found, ${faults.length} faults`);
process.exit(faults.length === 0 ? 0 : 1);
