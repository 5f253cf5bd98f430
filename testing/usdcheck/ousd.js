// Opens a USD stage with real OpenUSD and prints or exports it composed and flattened.
//   node ousd.js MODULES_DIR flatten ROOT|PKG.usdz      prints the flattened stage
//   node ousd.js MODULES_DIR export IN OUT.usdc         writes the flattened stage as a crate file
// Exit 2 when the stage does not open (OpenUSD's message names the line), 3 when OpenUSD reported
// any error or warning (but the build's known message about its volume-schema plug-in), 1 on
// bad usage.
'use strict';
const { loadOpenUsd } = require('./openusd.js');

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
    const openUsd = await loadOpenUsd(modules);
    const { stage, diagnostics } = openUsd.open(input);
    for (const d of diagnostics)
        console.error(d);
    if (!stage) {
        console.error(`ousd.js: ${input}: the stage does not open`);
        return 2;
    }
    let reported = diagnostics;
    if (command === 'flatten') {
        process.stdout.write(openUsd.flatten(stage));
        for (const d of openUsd.reported())
            console.error(d);
        reported = [...reported, ...openUsd.reported()];
    } else {
        const exported = openUsd.exportCrate(stage, output);
        for (const d of exported)
            console.error(d);
        reported = [...reported, ...exported];
    }
    return reported.length > 0 ? 3 : 0;
}

main().then((code) => process.exit(code), (e) => {
    console.error(`ousd.js: ${e && e.stack ? e.stack : e}`);
    process.exit(1);
});
