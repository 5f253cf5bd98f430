// Queries of the geometry and the rule package, each then Leaf():
//     AreaTableHeight --> extrude(geometry.area() / 10 + readFloatTable("h.csv")[0])
//     Q<Query> --> [extrude(10) or projectXZ] t(0, <query>, 0): geometry$ counts and measures,
//         geometry$angle, geometry$uMax/vMax/du, fileExists, readTextFile, readStringTable
#include "ObjRules.h"

#include <optional>

namespace objrules {

// Adds start rules that turn a query's result into geometry, so that the exported mesh shows the
// value: as an extrusion height in AreaTableHeight, as a vertical shift in the Q rules. The Q
// rules share one builder, which takes a preparation step and a query and runs both while the rule
// is being written.
void addQueryRules(srbasm::RuleFile& rules, const srbasm::Method& leaf) {
    operationRule(rules, leaf, "AreaTableHeight", [](Code& c) {
        // The quotient stays on the stack while the table cell is read, and add then joins the
        // two. An area of 200 gives a height of 20 plus the first cell.
        c.builtin("geometry$area", "()D").pushFloat(10).div();
        c.pushString(u"h.csv").builtin("readFloatTable", "(S)FA").pushFloat(0).builtin("_$item", "(FA,D)D");
        c.add().builtin("extrude", "(D)V");
    });
    // Queries lift the geometry by their value: `ops`, then t(0, query, 0) in the scope.
    const auto lifted = [&](const char* name, const std::function<void(Code&)>& ops,
                            const std::function<void(Code&)>& query) {
        // Capturing by reference is fine here because operationRule calls the lambda before it
        // returns.
        operationRule(rules, leaf, name, [&](Code& c) {
            // The preparation comes first, so the query measures the geometry it leaves.
            ops(c);
            c.selector("Scale", "ABS").pushFloat(0).selector("Scale", "ABS");
            // The query must leave exactly one double, which becomes the y distance between the
            // selectors pushed around it.
            query(c);
            c.selector("Scale", "ABS").pushFloat(0).builtin("t", "(Scale,D,Scale,D,Scale,D)V");
        });
    };
    const auto none = [](Code&) {};
    const auto box = [](Code& c) { extrude(c, 10); };
    // The returned lambda outlives this call's parameter, so it copies name instead of referring
    // to it.
    const auto number = [](const char* name) { return [name](Code& c) { c.builtin(name, "()D"); }; };
    const auto truth = [](const char* name, std::optional<double> arg) {
        return [name, arg](Code& c) {
            // This tests whether an argument was given, not its value, so an argument of 0 would
            // still pick the (D)Z signature.
            if (arg)
                c.pushFloat(*arg).builtin(name, "(D)Z");
            else
                c.builtin(name, "()Z");
            // The distance of t is a double, so the boolean has to be converted.
            c.builtin("_$float", "(Z)D");
        };
    };
    lifted("QBoxFaces", box, number("geometry$nFaces"));
    lifted("QBoxVertices", box, number("geometry$nVertices"));
    lifted("QBoxEdges", box, number("geometry$nEdges"));
    lifted("QBoxArea", box, number("geometry$area"));
    lifted("QBoxVolume", box, number("geometry$volume"));
    lifted("QBoxHeight", box, number("geometry$height"));
    lifted("QBoxClosed", box, truth("geometry$isClosedSurface", std::nullopt));
    lifted("QBoxRectangular", box, truth("geometry$isRectangular", 1.0));
    lifted("QLotBoundary", none, number("geometry$boundaryLength"));
    lifted("QLotHoles", none, number("geometry$nHoles"));
    lifted("QLotConcave", none, truth("geometry$isConcave", std::nullopt));
    lifted("QLotPlanar", none, truth("geometry$isPlanar", 0.01));
    // The angle query takes a selector, so the number helper, which calls with no arguments, does
    // not fit.
    lifted("QLotSlope", none,
           [](Code& c) { c.selector("AngleSelector", "maxSlope").builtin("geometry$angle", "(AngleSelector)D"); });
    lifted("QProjectedUMax", projectXZ, number("geometry$uMax"));
    lifted("QProjectedVMax", projectXZ, number("geometry$vMax"));
    lifted("QProjectedDu", projectXZ, [](Code& c) {
        // The 0 names the UV set that projectXZ has just filled.
        c.pushFloat(0).selector("SurfaceParameterization", "uvSpace");
        c.builtin("geometry$du", "(D,SurfaceParameterization)D");
    });
    lifted("QFileExists", none,
           [](Code& c) { c.pushString(u"h.csv").builtin("fileExists", "(S)Z").builtin("_$float", "(Z)D"); });
    lifted("QTextLength", none,
           [](Code& c) { c.pushString(u"note.txt").builtin("readTextFile", "(S)S").builtin("len", "(S)D"); });
    lifted("QTableCells", none,
           [](Code& c) { c.pushString(u"h.csv").builtin("readStringTable", "(S)SA").builtin("size", "(SA)D"); });
}

} // namespace objrules
