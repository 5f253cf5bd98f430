// Checks one output folder of the USD tests with real OpenUSD, one instance for the folder:
// every top-level .usda, .usdc and .usdz file is a root stage that must open with no error or
// warning; its flattened text goes to FOLDER/flattened/<stem>.usda, and every non-USD asset path in it
// must resolve to a file (PACKAGE.usdz[member]: a member of that package). FOLDER/usdcheck.json may say more:
//   "fails": { "<root>": <line> }  the stage must not open, and OpenUSD names that line;
//   "load": { "<root>": <meshes> } the stage with `instanceable` cleared in every layer (text
//                                  or crate), flattened by OpenUSD into one layer
//                                  (FOLDER/flattened/uninstanced/<stem>.usda), gives
//                                  that many meshes in three.js and tinyusdz; what they read
//                                  (meshes with their triangles, three.js's groups, UV sets,
//                                  diffuse textures and boxes, and each reader's world box) goes to
//                                  FOLDER/flattened/uninstanced/<root stem>.json.
// An asset path naming a package member ("pkg.usdz[member]") must name a package that is a file.
// Usage: node check-folder.js MODULES_DIR FOLDER. Exit 1 when a check fails.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { loadOpenUsd } = require('./openusd.js');

const USD = /\.(usd|usda|usdc|usdz)$/i;

// Asset paths of a flattened text, @@@…@@@ and @…@.
function assetPaths(text) {
    const paths = [];
    const pattern = /@@@((?:[^@]|@(?!@@))*)@@@|@([^@\n]*)@/g;
    for (let m; (m = pattern.exec(text)) !== null;)
        paths.push(m[1] !== undefined ? m[1] : m[2]);
    return paths;
}

// The member names of a ZIP package, from its central directory (no archive comment).
function packageMembers(file) {
    const bytes = fs.readFileSync(file);
    const end = bytes.length - 22;
    if (end < 0 || bytes.readUInt32LE(end) !== 0x06054b50)
        return [];
    const names = [];
    let at = bytes.readUInt32LE(end + 16);
    for (let i = 0; i < bytes.readUInt16LE(end + 10); i++) {
        if (bytes.readUInt32LE(at) !== 0x02014b50)
            break;
        const nameLength = bytes.readUInt16LE(at + 28);
        names.push(bytes.toString('utf8', at + 46, at + 46 + nameLength));
        at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    }
    return names;
}

// A file, or a member of a package: PACKAGE.usdz[member].
function resolvesToFile(folder, asset) {
    const member = /^(.*\.usdz)\[(.*)\]$/i.exec(asset);
    const file = member ? member[1] : asset;
    const resolved = path.isAbsolute(file) ? file : path.join(folder, file);
    if (!fs.existsSync(resolved))
        return false;
    return !member || packageMembers(resolved).includes(member[2]);
}

function emptyBox() {
    return [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
}

function grow(box, point) {
    for (let k = 0; k < 3; k++) {
        box[k] = Math.min(box[k], point[k]);
        box[3 + k] = Math.max(box[3 + k], point[k]);
    }
}

// a * b of row-major 4 x 4 matrices (a point is placed by a, then by b).
function multiply(a, b) {
    const m = new Array(16).fill(0);
    for (let r = 0; r < 4; r++)
        for (let c = 0; c < 4; c++)
            for (let k = 0; k < 4; k++)
                m[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    return m;
}

async function loaders(modulesArgument) {
    const modules = path.resolve(modulesArgument);
    globalThis.window = globalThis.window || globalThis; // tinyusdz's web build looks for a page
    const three = await import(pathToFileURL(path.join(modules, 'node_modules', 'three', 'examples', 'jsm',
        'loaders', 'USDLoader.js')).href);
    const init = (await import(pathToFileURL(path.join(modules, 'tinyusdz', 'tinyusdz.mjs')).href)).default;
    const tiny = await init({ wasmBinary: fs.readFileSync(path.join(modules, 'tinyusdz', 'tinyusdz.wasm')) });
    return {
        // Per mesh its triangles, groups, whether it has a UV set, how many of its materials have
        // a diffuse texture and its world box; the world box of all meshes.
        three(text) {
            const seen = { meshes: [], box: emptyBox() };
            const group = new three.USDLoader().parse(text);
            group.updateMatrixWorld(true);
            group.traverse((o) => {
                if (!o.isMesh)
                    return;
                const geometry = o.geometry;
                const position = geometry.attributes.position;
                const materials = Array.isArray(o.material) ? o.material : [o.material];
                seen.meshes.push({
                    name: o.name,
                    triangles: (geometry.index ? geometry.index.count : position.count) / 3,
                    groups: geometry.groups.length,
                    uv: geometry.attributes.uv !== undefined,
                    diffuseTextures: materials.filter((m) => m && m.map).length,
                });
                const e = o.matrixWorld.elements; // column-major
                const box = emptyBox();
                for (let i = 0; i < position.count; i++) {
                    const [x, y, z] = [position.getX(i), position.getY(i), position.getZ(i)];
                    const p = [e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
                        e[2] * x + e[6] * y + e[10] * z + e[14]];
                    grow(seen.box, p);
                    grow(box, p);
                }
                seen.meshes[seen.meshes.length - 1].box = box;
            });
            return seen;
        },
        // Per mesh its triangles (its render meshes are triangulated); the world box, placing
        // points by the nodes' matrices in USD's row-vector convention.
        tinyusdz(text, name) {
            const usd = new tiny.TinyUSDZLoaderNative();
            if (!usd.loadFromBinary(new TextEncoder().encode(text), name))
                throw new Error(`tinyusdz: ${usd.error()}`);
            const seen = { meshes: [], box: emptyBox() };
            const walk = (node, parent) => {
                const world = node.localMatrix ? multiply(Array.from(node.localMatrix), parent) : parent;
                if (node.nodeType === 'mesh') {
                    const mesh = usd.getMesh(node.contentId);
                    seen.meshes.push({ name: node.primName, triangles: mesh.faceVertexIndices.length / 3 });
                    const p = mesh.points;
                    for (let i = 0; i + 2 < p.length; i += 3)
                        grow(seen.box, [0, 1, 2].map((k) => p[i] * world[k] + p[i + 1] * world[4 + k] +
                            p[i + 2] * world[8 + k] + world[12 + k]));
                }
                for (const child of node.children || [])
                    walk(child, world);
            };
            walk(usd.getDefaultRootNode(), [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
            if (seen.meshes.length !== usd.numMeshes())
                throw new Error(`tinyusdz: ${seen.meshes.length} mesh nodes for ${usd.numMeshes()} meshes`);
            return seen;
        },
    };
}

async function main() {
    const [modules, folderArgument] = process.argv.slice(2);
    if (!modules || !folderArgument) {
        console.error('usage: node check-folder.js MODULES_DIR FOLDER');
        return 1;
    }
    const folder = path.resolve(folderArgument);
    const manifestFile = path.join(folder, 'usdcheck.json');
    const manifest = fs.existsSync(manifestFile) ? JSON.parse(fs.readFileSync(manifestFile, 'utf8')) : {};
    const fails = manifest.fails || {};
    const load = manifest.load || {};
    const roots = fs.readdirSync(folder).filter((f) => /\.(usda|usdc|usdz)$/.test(f)).sort();
    if (roots.length === 0) {
        console.error(`${folder}: no USD layer`);
        return 1;
    }
    const openUsd = await loadOpenUsd(modules);
    const problems = [];
    const flattened = path.join(folder, 'flattened');
    fs.mkdirSync(flattened, { recursive: true });
    for (const root of roots) {
        const file = path.join(folder, root);
        const { stage, diagnostics } = openUsd.open(file);
        if (root in fails) {
            const line = `on line ${fails[root]} in file ${file}`;
            if (stage)
                problems.push(`${file}: opens, but should fail on line ${fails[root]}`);
            else if (!diagnostics.some((d) => d.includes(line)))
                problems.push(`${file}: OpenUSD does not say "${line}":\n  ${diagnostics.join('\n  ')}`);
            continue;
        }
        if (!stage) {
            problems.push(`${file}: the stage does not open:\n  ${diagnostics.join('\n  ')}`);
            continue;
        }
        const text = openUsd.flatten(stage);
        const reported = [...diagnostics, ...openUsd.reported()];
        stage.delete();
        if (reported.length > 0)
            problems.push(`${file}: OpenUSD reported:\n  ${reported.join('\n  ')}`);
        fs.writeFileSync(path.join(flattened, root.replace(/\.(usdc|usdz)$/, '.usda')), text);
        for (const asset of assetPaths(text)) {
            if (asset === '' || USD.test(asset))
                continue;
            if (!resolvesToFile(folder, asset))
                problems.push(`${file}: the asset path @${asset}@ resolves to no file`);
        }
    }
    if (Object.keys(load).length > 0) {
        const read = await loaders(modules);
        for (const [root, meshes] of Object.entries(load)) {
            const { stage, diagnostics } = openUsd.open(path.join(folder, root));
            if (!stage) {
                problems.push(`${root} without instanceable: the stage does not open:\n  ${diagnostics.join('\n  ')}`);
                continue;
            }
            openUsd.clearInstanceable();
            const text = openUsd.flatten(stage);
            const reported = openUsd.reported();
            stage.delete();
            if (reported.length > 0)
                problems.push(`${root} without instanceable: OpenUSD reported:\n  ${reported.join('\n  ')}`);
            const stem = root.replace(/\.(usda|usdc|usdz)$/, '');
            fs.mkdirSync(path.join(flattened, 'uninstanced'), { recursive: true });
            fs.writeFileSync(path.join(flattened, 'uninstanced', `${stem}.usda`), text);
            const seen = { three: read.three(text), tinyusdz: read.tinyusdz(text, `${stem}.usda`) };
            fs.writeFileSync(path.join(flattened, 'uninstanced', `${stem}.json`), JSON.stringify(seen, null, 1));
            for (const [reader, loaded] of [['three.js', seen.three], ['tinyusdz', seen.tinyusdz]]) {
                if (loaded.meshes.length !== meshes)
                    problems.push(`${path.join(folder, root)}: ${reader} loads ${loaded.meshes.length} mesh(es), not ${meshes}`);
            }
        }
    }
    for (const p of problems)
        console.error(p);
    console.log(`${folder}: ${roots.length} root(s), ${problems.length} problem(s)`);
    return problems.length === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (e) => {
    console.error(`check-folder.js: ${e && e.stack ? e.stack : e}`);
    process.exit(1);
});
