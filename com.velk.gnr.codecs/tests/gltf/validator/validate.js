// Validates every .gltf and .glb file of one folder with the Khronos glTF validator, reading
// external resources from that folder. Usage: node validate.js MODULES_DIR FOLDER
// Exits 1 when a file has an error or the folder holds no glTF file.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, folder] = process.argv.slice(2);
const validator = require(path.join(modules, 'node_modules', 'gltf-validator'));

async function main() {
    const files = fs.readdirSync(folder).filter((f) => f.endsWith('.gltf') || f.endsWith('.glb')).sort();
    if (files.length === 0) {
        console.error(`${folder}: no glTF file`);
        return 1;
    }
    let failed = 0;
    for (const file of files) {
        const data = new Uint8Array(fs.readFileSync(path.join(folder, file)));
        const report = await validator.validateBytes(data, {
            uri: file,
            externalResourceFunction: (uri) =>
                new Promise((resolve, reject) => {
                    fs.readFile(path.join(folder, decodeURIComponent(uri)), (err, bytes) =>
                        err ? reject(err.toString()) : resolve(new Uint8Array(bytes)));
                }),
        });
        const errors = report.issues.numErrors;
        if (errors > 0) {
            failed++;
            console.error(`${path.join(folder, file)}: ${errors} error(s)`);
            for (const m of report.issues.messages.filter((m) => m.severity === 0))
                console.error(`  ${m.code} ${m.pointer || ''}: ${m.message}`);
        } else {
            console.log(`${path.join(folder, file)}: valid (${report.issues.numWarnings} warning(s))`);
        }
    }
    return failed === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (e) => {
    console.error(e);
    process.exit(1);
});
