#pragma once

// The PBR material graph in the tests: the recorded element in the scene checker's read form, the
// graph check run over every graph (recorded or read back from a scene file), and an evaluator of
// a graph's UV part.
//
// The evaluator knows Multiply, Add, Divide, Frac, AppendVector and StaticSwitch, and the
// functions BreakOutFloat2Components, MakeFloat2 and CustomRotator. The engine's CustomRotator
// cannot be run here: the evaluator takes it as a plain 2-D rotation about the origin by input 2 x
// 360 degrees (counter-clockwise), the behaviour the graph is built for. What the tests check is
// the graph's structure and its UV arithmetic, not how an engine renders it.

#include "unreal/UnrealConstants.h"

#include "datasmith/DatasmithElements.h"
#include "datasmithcheck/SceneChecker.h"
#include "util/base/StringConversion.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace unrealtest {

using datasmithcheck::ConnectionInfo;
using datasmithcheck::ExpressionInfo;
using datasmithcheck::PbrMaterialInfo;

enum ExpressionKind { BOOL = 0, COLOR = 1, SCALAR = 2, FUNCTION = 4, GENERIC = 5, SAMPLE = 6, COORDINATE = 7 };

inline std::string narrow(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

// The recorded element as the scene checker reads it from a scene file.
inline PbrMaterialInfo graphOf(const IDatasmithUEPbrMaterialElement& element) {
    PbrMaterialInfo g;
    g.name = narrow(element.name());
    g.parentLabel = narrow(element.parentLabel());
    g.hasBlendMode = element.hasBlendMode();
    g.blendMode = element.blendMode();
    g.hasTwoSided = element.hasTwoSided();
    g.twoSided = element.twoSided();
    for (const auto& e : element.expressions()) {
        ExpressionInfo x;
        x.index = e->index();
        x.kind = static_cast<int>(e->kind());
        x.name = narrow(e->name());
        x.function = narrow(e->functionPath());
        x.generic = narrow(e->expressionName());
        x.texture = narrow(e->textureName());
        x.boolValue = e->boolValue();
        x.scalar = e->scalarValue();
        x.color = {e->colorValue().R, e->colorValue().G, e->colorValue().B, e->colorValue().A};
        x.hasChannel = e->hasCoordinateIndex();
        x.channel = e->coordinateIndex();
        g.expressions.push_back(x);
    }
    for (const auto& c : element.connections()) {
        ConnectionInfo y;
        y.source = c.sourceExpression;
        y.output = c.outputIndex;
        y.target = c.targetExpression;
        y.input = c.targetInput;
        if (c.targetExpression < 0)
            y.materialInput = materialInputName(static_cast<EDatasmithMaterialInput>(c.targetInput));
        g.connections.push_back(y);
    }
    return g;
}

inline std::set<std::string> textureNames(const IDatasmithScene& scene) {
    std::set<std::string> names;
    for (const auto& t : scene.textures())
        names.insert(narrow(t->name()));
    return names;
}

// The outputs a source of the expression's kind may feed.
inline std::set<int> allowedOutputs(const ExpressionInfo& e) {
    if (e.kind == SAMPLE)
        return {0, 2, 3, 4};
    if (e.kind == GENERIC && e.generic == narrow(unreal::EXPRESSION_VERTEX_COLOR))
        return {0, 4};
    if (e.kind == FUNCTION && e.function == narrow(unreal::BREAK_OUT_FLOAT2_COMPONENTS))
        return {0, 1};
    return {0};
}

// Findings of the graph check (empty when sound): every connection names existing expressions
// and an output its source's kind has, one connection per input, no cycle, function paths and
// expression names from the library's constants, and every texture sample a texture of the scene.
inline std::vector<std::string> checkGraph(const PbrMaterialInfo& g, const std::set<std::string>& textures) {
    std::vector<std::string> findings;
    const auto where = [&](const std::string& what) { return g.name + ": " + what; };
    const int n = static_cast<int>(g.expressions.size());
    static const std::set<std::string> functions{narrow(unreal::BREAK_OUT_FLOAT2_COMPONENTS),
                                                 narrow(unreal::MAKE_FLOAT2), narrow(unreal::CUSTOM_ROTATOR)};
    static const std::set<std::string> generics{
        narrow(unreal::EXPRESSION_ADD),          narrow(unreal::EXPRESSION_MULTIPLY),
        narrow(unreal::EXPRESSION_DIVIDE),       narrow(unreal::EXPRESSION_FRAC),
        narrow(unreal::EXPRESSION_VERTEX_COLOR), narrow(unreal::EXPRESSION_STATIC_SWITCH),
        narrow(unreal::EXPRESSION_APPEND_VECTOR)};
    static const std::set<std::string> materialInputs{"BaseColor",     "Metallic", "Roughness",
                                                      "EmissiveColor", "Opacity",  "Normal"};
    for (int i = 0; i < n; ++i) {
        const ExpressionInfo& e = g.expressions[i];
        if (e.index != i)
            findings.push_back(where("expression " + std::to_string(i) + " has index " + std::to_string(e.index)));
        if (e.kind == FUNCTION && functions.count(e.function) == 0)
            findings.push_back(where("unknown function \"" + e.function + "\""));
        if (e.kind == GENERIC && generics.count(e.generic) == 0)
            findings.push_back(where("unknown expression name \"" + e.generic + "\""));
        if (e.kind == SAMPLE && textures.count(e.texture) == 0)
            findings.push_back(
                where("sample \"" + e.name + "\" names texture \"" + e.texture + "\", not in the scene"));
    }
    std::set<std::string> fed;
    std::vector<std::vector<int>> edges(n);
    for (const ConnectionInfo& c : g.connections) {
        const std::string text =
            std::to_string(c.source) + ":" + std::to_string(c.output) + " -> " +
            (c.target >= 0 ? std::to_string(c.target) + ":" + std::to_string(c.input) : c.materialInput);
        if (c.source < 0 || c.source >= n) {
            findings.push_back(where("connection " + text + " from no expression"));
            continue;
        }
        if (allowedOutputs(g.expressions[c.source]).count(c.output) == 0)
            findings.push_back(where("connection " + text + " uses an output its source lacks"));
        if (c.target < 0) {
            if (materialInputs.count(c.materialInput) == 0)
                findings.push_back(where("connection " + text + " to no material input"));
        } else if (c.target >= n || c.input < 0) {
            findings.push_back(where("connection " + text + " to no expression"));
            continue;
        } else {
            edges[c.source].push_back(c.target);
        }
        const std::string input =
            c.target >= 0 ? std::to_string(c.target) + ":" + std::to_string(c.input) : c.materialInput;
        if (!fed.insert(input).second)
            findings.push_back(where("input of " + text + " fed twice"));
    }
    // Depth-first search: 0 unseen, 1 on the path, 2 done.
    std::vector<int> state(n, 0);
    std::function<bool(int)> cyclic = [&](int v) {
        state[v] = 1;
        for (int w : edges[v])
            if (state[w] == 1 || (state[w] == 0 && cyclic(w)))
                return true;
        state[v] = 2;
        return false;
    };
    for (int v = 0; v < n; ++v)
        if (state[v] == 0 && cyclic(v)) {
            findings.push_back(where("the graph has a cycle"));
            break;
        }
    return findings;
}

// Runs the coordinate part of a graph for given UV channel values.
class UVEvaluator {
public:
    using Value = std::vector<double>;

    UVEvaluator(const PbrMaterialInfo& graph, std::map<int, std::array<double, 2>> channels)
        : mGraph(graph), mChannels(std::move(channels)) {}

    // The value reaching the input of the expression (empty when unconnected).
    Value input(int target, int position) const {
        for (const ConnectionInfo& c : mGraph.connections)
            if (c.target == target && c.input == position)
                return output(c.source, c.output);
        return {};
    }

    // What the sample reads at.
    Value coordinates(int sample) const { return input(sample, 0); }

    Value output(int index, int out) const {
        const ExpressionInfo& e = mGraph.expressions.at(index);
        switch (e.kind) {
        case BOOL:
            return {e.boolValue ? 1.0 : 0.0};
        case SCALAR:
            return {e.scalar};
        case COORDINATE: {
            const auto& uv = mChannels.at(e.hasChannel ? e.channel : 0);
            return {uv[0], uv[1]};
        }
        case FUNCTION:
            return function(e, out);
        case GENERIC:
            return generic(e);
        default:
            throw std::logic_error("not a coordinate expression: " + std::to_string(index));
        }
    }

private:
    static Value componentwise(const Value& a, const Value& b, double (*op)(double, double)) {
        if (a.empty() || b.empty())
            throw std::logic_error("an open input");
        const std::size_t size = std::max(a.size(), b.size());
        if (a.size() != b.size() && a.size() != 1 && b.size() != 1)
            throw std::logic_error("operands of different sizes");
        Value r(size);
        for (std::size_t i = 0; i < size; ++i)
            r[i] = op(a[a.size() == 1 ? 0 : i], b[b.size() == 1 ? 0 : i]);
        return r;
    }

    Value generic(const ExpressionInfo& e) const {
        const int i = e.index;
        if (e.generic == "Multiply")
            return componentwise(input(i, 0), input(i, 1), [](double a, double b) { return a * b; });
        if (e.generic == "Add")
            return componentwise(input(i, 0), input(i, 1), [](double a, double b) { return a + b; });
        if (e.generic == "Divide")
            return componentwise(input(i, 0), input(i, 1), [](double a, double b) { return a / b; });
        if (e.generic == "Frac") {
            Value v = input(i, 0);
            for (double& x : v)
                x -= std::floor(x);
            return v;
        }
        if (e.generic == "AppendVector") {
            Value v = input(i, 0);
            const Value w = input(i, 1);
            v.insert(v.end(), w.begin(), w.end());
            return v;
        }
        if (e.generic == "StaticSwitch")
            return input(i, 2).at(0) != 0.0 ? input(i, 0) : input(i, 1);
        throw std::logic_error("not a coordinate expression: " + e.generic);
    }

    Value function(const ExpressionInfo& e, int out) const {
        const int i = e.index;
        if (e.function == narrow(unreal::BREAK_OUT_FLOAT2_COMPONENTS))
            return {input(i, 0).at(out)};
        if (e.function == narrow(unreal::MAKE_FLOAT2))
            return {input(i, 0).at(0), input(i, 1).at(0)};
        if (e.function == narrow(unreal::CUSTOM_ROTATOR)) {
            const Value uv = input(i, 0);
            const double angle = input(i, 2).at(0) * 2.0 * M_PI;
            return {uv.at(0) * std::cos(angle) - uv.at(1) * std::sin(angle),
                    uv.at(0) * std::sin(angle) + uv.at(1) * std::cos(angle)};
        }
        throw std::logic_error("unknown function " + e.function);
    }

    const PbrMaterialInfo& mGraph;
    std::map<int, std::array<double, 2>> mChannels;
};

// The expressions of a kind (and name, when given) in index order.
inline std::vector<const ExpressionInfo*> expressionsOf(const PbrMaterialInfo& g, int kind,
                                                        const std::string& name = {}) {
    std::vector<const ExpressionInfo*> found;
    for (const ExpressionInfo& e : g.expressions)
        if (e.kind == kind && (name.empty() || e.name == name))
            found.push_back(&e);
    return found;
}

// The one expression of the kind and name; std::logic_error unless exactly one.
inline const ExpressionInfo& only(const PbrMaterialInfo& g, int kind, const std::string& name) {
    const auto found = expressionsOf(g, kind, name);
    if (found.size() != 1)
        throw std::logic_error(std::to_string(found.size()) + " expressions named " + name);
    return *found.front();
}

// The connection into the input (target -1: the material input of that name); null without one.
inline const ConnectionInfo* feeding(const PbrMaterialInfo& g, int target, int input,
                                     const std::string& materialInput = {}) {
    for (const ConnectionInfo& c : g.connections)
        if (c.target == target && (target >= 0 ? c.input == input : c.materialInput == materialInput))
            return &c;
    return nullptr;
}

} // namespace unrealtest
