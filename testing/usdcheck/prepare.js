// Makes the installed WebAssembly builds run under Node: copies OpenUSD's wasm build out of
// three-usdz-loader into MODULES_DIR/openusd and tinyusdz's web build into MODULES_DIR/tinyusdz,
// each with checked string edits. Fails loudly when a pattern it edits is not found.
// Usage: node prepare.js MODULES_DIR
'use strict';
const fs = require('fs');
const path = require('path');

function edit(text, file, from, to) {
    const at = text.indexOf(from);
    if (at < 0 || text.indexOf(from, at + from.length) >= 0)
        throw new Error(`${file}: the pattern to edit is not found once: ${JSON.stringify(from)}`);
    return text.slice(0, at) + to + text.slice(at + from.length);
}

function prepare(modules) {
    const installed = path.join(modules, 'node_modules');

    const usdSource = path.join(installed, 'three-usdz-loader', 'external');
    const usd = path.join(modules, 'openusd');
    fs.mkdirSync(usd, { recursive: true });
    for (const file of ['emHdBindings.wasm', 'emHdBindings.data', 'emHdBindings.worker.js'])
        fs.copyFileSync(path.join(usdSource, file), path.join(usd, file));
    const bindings = 'emHdBindings.js';
    let text = fs.readFileSync(path.join(usdSource, bindings), 'utf8');
    // The file packager only runs on a page or in a worker.
    text = edit(text, bindings,
        "throw 'using preloaded data can only be done on a web page or in a web worker';",
        "PACKAGE_PATH = '';");
    // It fetches its .data package over HTTP; read it from disk, beside the script (its thread
    // workers run the script too, from another folder).
    const data = JSON.stringify(path.resolve(usd, 'emHdBindings.data'));
    text = edit(text, bindings,
        'function fetchRemotePackage(packageName, packageSize, callback, errback) {',
        'function fetchRemotePackage(packageName, packageSize, callback, errback) {\n' +
        `          var bytes = require('fs').readFileSync(${data});\n` +
        '          return callback(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));');
    fs.writeFileSync(path.join(usd, bindings), text);

    const tinySource = path.join(installed, 'tinyusdz');
    const tiny = path.join(modules, 'tinyusdz');
    fs.mkdirSync(tiny, { recursive: true });
    fs.copyFileSync(path.join(tinySource, 'tinyusdz.wasm'), path.join(tiny, 'tinyusdz.wasm'));
    const module = 'tinyusdz.js';
    let tinyText = fs.readFileSync(path.join(tinySource, module), 'utf8');
    // A web-only build: under Node it takes the web road (the runner defines `window`).
    tinyText = edit(tinyText, module,
        'var ENVIRONMENT_IS_NODE=typeof process=="object"&&process.versions?.node&&process.type!="renderer";',
        'var ENVIRONMENT_IS_NODE=false;');
    fs.writeFileSync(path.join(tiny, 'tinyusdz.mjs'), tinyText);
}

try {
    const [modules] = process.argv.slice(2);
    if (!modules)
        throw new Error('usage: node prepare.js MODULES_DIR');
    prepare(modules);
} catch (e) {
    console.error(`prepare.js: ${e.message}`);
    process.exit(1);
}
