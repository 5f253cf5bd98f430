#pragma once

// Support of the web scene tests: Python 3 as the independent reader of what the writers produce
// (strict JSON, base64 and struct), and meshes built face by face.

#include "CodecsTestSupport.h"

#include "gnrtest/TempDir.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace webscenetest {

namespace fs = std::filesystem;

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct PythonRun {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

// Runs python3 on the script with the arguments (each quoted); what it prints and its exit code.
inline PythonRun runPython(const fs::path& script, const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 '" + script.string() + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    PythonRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            run.output.append(chunk, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// Strict JSON in Python: NaN and Infinity refused, duplicate names kept (pairs as lists), numbers
// with a fraction or exponent as decimal.Decimal. Defines strict_loads(text) and strict_values(text)
// (every value of a text of root values back to back).
inline const char* const PYTHON_STRICT_JSON = R"PY(
import json, decimal
def _refuse(name):
    raise ValueError('non-standard constant ' + name)
_decoder = json.JSONDecoder(parse_constant=_refuse, parse_float=decimal.Decimal,
                            object_pairs_hook=list, strict=True)
def strict_values(text):
    values, at = [], 0
    while at < len(text):
        value, at = _decoder.raw_decode(text, at)
        values.append(value)
    return values
def strict_loads(text):
    values = strict_values(text)
    if len(values) != 1:
        raise ValueError('expected one value, got %d' % len(values))
    return values[0]
)PY";

// An independent reader of web scene geometry JSON, written from the layout: groups of
// "position", "normal" and optional "uv0" index lists, and the vertex attribute arrays; each list a
// JSON array or the base64 of little-endian uint32 indices or float32 coordinates. Defines
// read_geometry(value) -> dict with 'groups' (list of dicts of index lists) and 'attrs' (dict of
// name -> (list of floats, size)); it asserts the layout as it goes.
inline const char* const PYTHON_GEOMETRY_READER = R"PY(
import base64, struct
def _pairs(value):
    assert isinstance(value, list) and all(isinstance(p, tuple) or isinstance(p, list) for p in value)
    return [(k, v) for k, v in value]
def _names(pairs):
    return [k for k, _ in pairs]
def _indices(value):
    if isinstance(value, str):
        raw = base64.b64decode(value, validate=True)
        assert len(raw) % 4 == 0
        return list(struct.unpack('<%dI' % (len(raw) // 4), raw))
    assert isinstance(value, list) and all(isinstance(i, int) and i >= 0 for i in value)
    return value
def _floats(value):
    if isinstance(value, str):
        raw = base64.b64decode(value, validate=True)
        assert len(raw) % 4 == 0
        return list(struct.unpack('<%df' % (len(raw) // 4), raw))
    assert isinstance(value, list)
    return [float(v) for v in value]
def read_geometry(value):
    top = _pairs(value)
    assert _names(top) == ['type', 'params'], _names(top)
    assert top[0][1] == 'standard'
    params = _pairs(top[1][1])
    assert _names(params) == ['faces', 'vertexAttr'], _names(params)
    groups = []
    for group in params[0][1]:
        g = _pairs(group)
        assert _names(g) == ['type', 'indices'] and g[0][1] == 'triangle'
        idx = _pairs(g[1][1])
        assert _names(idx) in (['position', 'normal'], ['position', 'normal', 'uv0']), _names(idx)
        groups.append({k: _indices(v) for k, v in idx})
    attrs = {}
    for name, attr in _pairs(params[1][1]):
        a = dict(_pairs(attr))
        assert sorted(a) == ['data', 'size']
        attrs[name] = (_floats(a['data']), a['size'])
    assert list(attrs)[:2] == ['position', 'normal'] and set(attrs) <= {'position', 'normal', 'uv0'}
    return {'groups': groups, 'attrs': attrs}
)PY";

// A Python script (after the strict JSON helpers and the geometry reader) in a folder of its own,
// run on texts written beside it: argv[1..n] are their paths.
class ScriptRun {
public:
    explicit ScriptRun(const std::string& body) {
        writeText(mDir / "script.py",
                  std::string(PYTHON_STRICT_JSON) + PYTHON_GEOMETRY_READER + "\n_decoder_strict = _decoder\n" + body);
    }
    PythonRun run(const std::vector<std::string>& texts) const {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const fs::path path = mDir / ("text" + std::to_string(i));
            writeText(path, texts[i]);
            paths.push_back(path.string());
        }
        return runPython(mDir / "script.py", paths);
    }
    PythonRun run(const std::string& text) const { return run(std::vector<std::string>{text}); }

private:
    gnrtest::TempDir mDir;
};

// Materials come from the runtime's built-in shader: the runtime runs once per process.
inline std::shared_ptr<gnrx::Material> plainMaterial(const std::wstring& name) {
    codecstest::ensureRuntime();
    gnrx::MaterialBuilder builder;
    builder.setString(L"name", name);
    return builder.createSharedAndReset();
}

} // namespace webscenetest
