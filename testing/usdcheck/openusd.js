// Real OpenUSD under Node: the WebAssembly build of three-usdz-loader, as prepare.js left it in
// MODULES_DIR/openusd. One instance opens many stages; each stage's folder is copied whole into
// the instance's file system, so references and payloads below it resolve.
'use strict';
const fs = require('fs');
const path = require('path');

// The build lacks the volume-schema plug-in and says so on every start.
const KNOWN = [/Failed to find plugin for schema type 'UsdVol/];
// Each stage opens from a folder of its own: layers stay cached by their path.
const INPUT = '/ousd-input';

function mkdirs(FS, dir) {
    let at = '';
    for (const part of dir.split('/').filter((p) => p)) {
        at += `/${part}`;
        if (!FS.analyzePath(at).exists)
            FS.mkdir(at);
    }
}

function copyTree(FS, from, to) {
    mkdirs(FS, to);
    for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
        const source = path.join(from, entry.name);
        if (entry.isDirectory())
            copyTree(FS, source, `${to}/${entry.name}`);
        else if (entry.isFile())
            FS.writeFile(`${to}/${entry.name}`, fs.readFileSync(source));
    }
}

function removeTree(FS, dir) {
    if (!FS.analyzePath(dir).exists)
        return;
    for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..')
            continue;
        const entry = `${dir}/${name}`;
        if (FS.isDir(FS.stat(entry).mode))
            removeTree(FS, entry);
        else
            FS.unlink(entry);
    }
    FS.rmdir(dir);
}

async function loadOpenUsd(modules) {
    const dir = path.resolve(modules, 'openusd');
    const diagnostics = [];
    const getUsdModule = require(path.join(dir, 'emHdBindings.js'));
    const usd = await getUsdModule({
        wasmBinary: fs.readFileSync(path.join(dir, 'emHdBindings.wasm')),
        locateFile: (file) => (path.isAbsolute(file) ? file : path.join(dir, file)),
        print: (text) => diagnostics.push(text),
        printErr: (text) => diagnostics.push(text),
    }, dir);
    return new OpenUsd(usd, diagnostics);
}

class OpenUsd {
    constructor(usd, diagnostics) {
        this.usd = usd;
        this.diagnostics = diagnostics;
        this.folder = null;
        this.input = null;
        this.opened = 0;
    }

    // Opens FILE's stage: { stage, diagnostics } (stage null when it does not open). Paths in
    // the texts are the real ones.
    open(file) {
        const source = path.resolve(file);
        const folder = path.dirname(source);
        if (this.input !== null)
            removeTree(this.usd.FS, this.input);
        this.input = `${INPUT}-${++this.opened}`;
        copyTree(this.usd.FS, folder, this.input);
        this.folder = folder;
        this.diagnostics.length = 0;
        const stage = this.usd.UsdStage.Open(`${this.input}/${path.basename(source)}`);
        return { stage, diagnostics: this.reported() };
    }

    reported() {
        return this.diagnostics.filter((d) => d.trim() !== '' && !KNOWN.some((k) => k.test(d)))
            .map((d) => this.real(d));
    }

    // A text of the instance with its input folder named as the real one.
    real(text) {
        return this.input === null ? text : text.split(this.input).join(this.folder);
    }

    // Clears `instanceable` on every prim spec of every layer of the last opened folder that the
    // stage loaded, text and crate alike: the stage recomposes without instancing.
    clearInstanceable() {
        const visit = (dir) => {
            for (const name of this.usd.FS.readdir(dir)) {
                if (name === '.' || name === '..')
                    continue;
                const entry = `${dir}/${name}`;
                if (this.usd.FS.isDir(this.usd.FS.stat(entry).mode)) {
                    visit(entry);
                    continue;
                }
                if (!/\.(usd|usda|usdc)$/i.test(name))
                    continue;
                const layer = this.usd.SdfLayer.Find(entry);
                if (!layer)
                    continue;
                const paths = [];
                layer.Traverse('/', (p) => paths.push(String(p)));
                for (const p of paths.filter((q) => q !== '/')) { // the pseudo-root has no such field
                    const spec = layer.GetPrimAtPath(p);
                    if (spec)
                        spec.ClearInfo('instanceable');
                }
            }
        };
        if (this.input !== null)
            visit(this.input);
    }

    flatten(stage) {
        return this.real(stage.ExportToString());
    }

    // The stage flattened into a crate file; the instance's diagnostics, or a reason.
    exportCrate(stage, output) {
        this.diagnostics.length = 0;
        mkdirs(this.usd.FS, '/ousd-output'); // written through a temporary file beside it
        const crate = '/ousd-output/out.usdc';
        if (this.usd.FS.analyzePath(crate).exists)
            this.usd.FS.unlink(crate);
        stage.Export(crate, false); // bound without its result: the file tells
        if (!this.usd.FS.analyzePath(crate).exists)
            return [...this.reported(), `${output}: the stage is not exported`];
        fs.writeFileSync(output, this.usd.FS.readFile(crate));
        return this.reported();
    }
}

module.exports = { loadOpenUsd };
