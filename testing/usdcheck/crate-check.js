// Crate files through real OpenUSD, for the crate reader's and writer's tests, with one OpenUSD
// instance for a whole folder:
//   node crate-check.js MODULES_DIR FOLDER
// For every top-level FOLDER/<stem>.usda: OpenUSD's crate export of its flattened stage goes to
// FOLDER/openusd/<stem>.usdc, its flattening to FOLDER/openusd/<stem>.flat.usda. For every
// FOLDER/<stem>.usdc (written by the tests): its flattening to FOLDER/openusd/<stem>.usdc.flat.usda,
// and the meshes three.js's USDLoader reads of it to FOLDER/openusd/<stem>.usdc.three.json
// ({"meshes": n} or {"error": text}). What OpenUSD reports goes to <output>.diagnostics; the
// exit status is 0 only when every stage opened, and 3 when OpenUSD reported anything.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { loadOpenUsd } = require('./openusd.js');

async function main() {
    const [modules, folderArgument] = process.argv.slice(2);
    if (!modules || !folderArgument) {
        console.error('usage: node crate-check.js MODULES_DIR FOLDER');
        return 1;
    }
    const folder = path.resolve(folderArgument);
    const out = path.join(folder, 'openusd');
    fs.mkdirSync(out, { recursive: true });
    const openUsd = await loadOpenUsd(modules);
    const three = await import(pathToFileURL(path.join(path.resolve(modules), 'node_modules', 'three', 'examples',
        'jsm', 'loaders', 'USDLoader.js')).href);
    let status = 0;
    const files = fs.readdirSync(folder).filter((f) => fs.statSync(path.join(folder, f)).isFile()).sort();
    for (const file of files) {
        const ext = path.extname(file);
        if (ext !== '.usda' && ext !== '.usdc')
            continue;
        const stem = path.basename(file, ext);
        const { stage, diagnostics } = openUsd.open(path.join(folder, file));
        let reported = [...diagnostics];
        if (!stage) {
            fs.writeFileSync(path.join(out, `${file}.diagnostics`), [...reported, 'the stage does not open'].join('\n'));
            status = 2;
            continue;
        }
        const flattened = ext === '.usda' ? `${stem}.flat.usda` : `${stem}.usdc.flat.usda`;
        fs.writeFileSync(path.join(out, flattened), openUsd.flatten(stage));
        reported = [...reported, ...openUsd.reported()];
        if (ext === '.usda') {
            reported = [...reported, ...openUsd.exportCrate(stage, path.join(out, `${stem}.usdc`))];
        } else {
            let seen;
            try {
                const bytes = fs.readFileSync(path.join(folder, file));
                const group = new three.USDLoader().parse(bytes.buffer.slice(bytes.byteOffset,
                    bytes.byteOffset + bytes.byteLength));
                let meshes = 0;
                group.traverse((o) => { if (o.isMesh) meshes++; });
                seen = { meshes };
            } catch (e) {
                seen = { error: String(e && e.message ? e.message : e) };
            }
            fs.writeFileSync(path.join(out, `${stem}.usdc.three.json`), JSON.stringify(seen));
        }
        if (reported.length > 0) {
            fs.writeFileSync(path.join(out, `${file}.diagnostics`), reported.join('\n'));
            if (status === 0)
                status = 3;
        }
    }
    return status;
}

main().then((code) => process.exit(code), (e) => {
    console.error(`crate-check.js: ${e && e.stack ? e.stack : e}`);
    process.exit(1);
});
