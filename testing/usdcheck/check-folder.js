// Checks one output folder of the USD tests with real OpenUSD, one instance for the folder:
// every top-level .usda and .usdz file is a root stage that must open with no error or warning;
// its flattened text goes to FOLDER/flattened/<name>.usda, and every non-USD asset path in it
// must resolve to a file (PACKAGE.usdz[member]: a member of that package). FOLDER/usdcheck.json may say more:
//   "fails": { "<root>": <line> }  the stage must not open, and OpenUSD names that line;
//   "load": { "<root>": <meshes> } a copy without `instanceable` lines, flattened by OpenUSD
//                                  into one layer (FOLDER/flattened/uninstanced/<root>), gives
//                                  that many meshes in three.js and tinyusdz.
// An asset path naming a package member ("pkg.usdz[member]") must name a package that is a file.
// Usage: node check-folder.js MODULES_DIR FOLDER. Exit 1 when a check fails.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { loadOpenUsd } = require('./openusd.js');

const USD = /\.(usd|usda|usdc|usdz)$/i;

function copyWithoutInstanceable(from, to) {
    fs.mkdirSync(to, { recursive: true });
    for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
        const source = path.join(from, entry.name);
        const target = path.join(to, entry.name);
        if (entry.isDirectory()) {
            if (entry.name !== 'flattened')
                copyWithoutInstanceable(source, target);
        } else if (entry.name.endsWith('.usda')) {
            const text = fs.readFileSync(source, 'utf8');
            fs.writeFileSync(target, text.split('\n').filter((l) => !/^\s*instanceable\s*=/.test(l)).join('\n'));
        } else {
            fs.copyFileSync(source, target);
        }
    }
}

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

async function loaders(modulesArgument) {
    const modules = path.resolve(modulesArgument);
    globalThis.window = globalThis.window || globalThis; // tinyusdz's web build looks for a page
    const three = await import(pathToFileURL(path.join(modules, 'node_modules', 'three', 'examples', 'jsm',
        'loaders', 'USDLoader.js')).href);
    const init = (await import(pathToFileURL(path.join(modules, 'tinyusdz', 'tinyusdz.mjs')).href)).default;
    const tiny = await init({ wasmBinary: fs.readFileSync(path.join(modules, 'tinyusdz', 'tinyusdz.wasm')) });
    return {
        three(text) {
            let meshes = 0;
            new three.USDLoader().parse(text).traverse((o) => {
                if (o.isMesh)
                    meshes++;
            });
            return meshes;
        },
        tinyusdz(text, name) {
            const usd = new tiny.TinyUSDZLoaderNative();
            if (!usd.loadFromBinary(new TextEncoder().encode(text), name))
                throw new Error(`tinyusdz: ${usd.error()}`);
            return usd.numMeshes();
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
    const roots = fs.readdirSync(folder).filter((f) => /\.(usda|usdz)$/.test(f)).sort();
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
        fs.writeFileSync(path.join(flattened, root.replace(/\.usdz$/, '.usda')), text);
        for (const asset of assetPaths(text)) {
            if (asset === '' || USD.test(asset))
                continue;
            if (!resolvesToFile(folder, asset))
                problems.push(`${file}: the asset path @${asset}@ resolves to no file`);
        }
    }
    if (Object.keys(load).length > 0) {
        const read = await loaders(modules);
        const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'usdcheck-'));
        try {
            copyWithoutInstanceable(folder, copy);
            for (const [root, meshes] of Object.entries(load)) {
                const { stage, diagnostics } = openUsd.open(path.join(copy, root));
                if (!stage) {
                    problems.push(`${root} without instanceable: the stage does not open:\n  ${diagnostics.join('\n  ')}`);
                    continue;
                }
                const text = openUsd.flatten(stage).split(copy).join(folder);
                const reported = openUsd.reported();
                stage.delete();
                if (reported.length > 0)
                    problems.push(`${root} without instanceable: OpenUSD reported:\n  ${reported.join('\n  ')}`);
                fs.mkdirSync(path.join(flattened, 'uninstanced'), { recursive: true });
                fs.writeFileSync(path.join(flattened, 'uninstanced', root), text);
                for (const [reader, count] of [['three.js', read.three(text)], ['tinyusdz', read.tinyusdz(text, root)]]) {
                    if (count !== meshes)
                        problems.push(`${path.join(folder, root)}: ${reader} loads ${count} mesh(es), not ${meshes}`);
                }
            }
        } finally {
            fs.rmSync(copy, { recursive: true, force: true });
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
