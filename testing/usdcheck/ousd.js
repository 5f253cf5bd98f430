// Opens a USD stage with real OpenUSD (the WebAssembly build prepare.js made runnable) and prints
// or exports it composed and flattened.
//   node ousd.js MODULES_DIR flatten ROOT|PKG.usdz      prints the flattened stage
//   node ousd.js MODULES_DIR export IN OUT.usdc         writes the flattened stage as a crate file
// A layer's folder is copied whole into OpenUSD's file system, so references and payloads below
// it resolve. Exit 2 when the stage does not open, 3 when OpenUSD reported any error or warning
// (but the build's one known message about its missing volume-schema plug-in), 1 on bad usage.
'use strict';
const fs = require('fs');
const path = require('path');

// The wasm build is made without the volume-schema plug-in and says so on every start.
const KNOWN = [/Failed to find plugin for schema type 'UsdVol/];

function copyTree(FS, from, to) {
    mkdirs(FS, to);
    for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
        const source = path.join(from, entry.name);
        const target = `${to}/${entry.name}`;
        if (entry.isDirectory())
            copyTree(FS, source, target);
        else if (entry.isFile())
            FS.writeFile(target, fs.readFileSync(source));
    }
}

function mkdirs(FS, dir) {
    let at = '';
    for (const part of dir.split('/').filter((p) => p)) {
        at += `/${part}`;
        try {
            FS.mkdir(at);
        } catch (e) {
            // exists
        }
    }
}

async function main() {
    const [modules, command, input, output] = process.argv.slice(2);
    if (!modules || !input || !['flatten', 'export'].includes(command) || (command === 'export') !== !!output) {
        console.error('usage: node ousd.js MODULES_DIR flatten ROOT|PKG.usdz | export IN OUT.usdc');
        return 1;
    }
    if (command === 'export' && !output.endsWith('.usdc')) {
        console.error(`ousd.js: ${output}: a crate file is named .usdc`);
        return 1;
    }
    const dir = path.join(modules, 'openusd');
    const diagnostics = [];
    const getUsdModule = require(path.join(dir, 'emHdBindings.js'));
    const usd = await getUsdModule({
        wasmBinary: fs.readFileSync(path.join(dir, 'emHdBindings.wasm')),
        locateFile: (file) => (path.isAbsolute(file) ? file : path.join(dir, file)),
        print: (text) => diagnostics.push(text),
        printErr: (text) => diagnostics.push(text),
    }, dir);

    const source = path.resolve(input);
    const root = '/ousd-input';
    copyTree(usd.FS, path.dirname(source), root);
    const stage = usd.UsdStage.Open(`${root}/${path.basename(source)}`);
    const reported = () => diagnostics.filter((d) => d.trim() !== '' && !KNOWN.some((k) => k.test(d)));
    if (!stage) {
        for (const d of reported())
            console.error(d.split(root).join(path.dirname(source)));
        console.error(`ousd.js: ${input}: the stage does not open`);
        return 2;
    }
    if (command === 'flatten') {
        process.stdout.write(stage.ExportToString());
    } else {
        // OpenUSD writes through a temporary file beside the target: not in the root folder.
        mkdirs(usd.FS, '/ousd-output');
        const crate = '/ousd-output/out.usdc';
        stage.Export(crate, false); // bound without its result: the file tells
        if (!usd.FS.analyzePath(crate).exists) {
            for (const d of reported())
                console.error(d.split(root).join(path.dirname(source)));
            console.error(`ousd.js: ${output}: the stage is not exported`);
            return 3;
        }
        fs.writeFileSync(output, usd.FS.readFile(crate));
    }
    const errors = reported();
    if (errors.length > 0) {
        for (const d of errors)
            console.error(d.split(root).join(path.dirname(source)));
        return 3;
    }
    return 0;
}

main().then((code) => process.exit(code), (e) => {
    console.error(`ousd.js: ${e && e.stack ? e.stack : e}`);
    process.exit(1);
});
