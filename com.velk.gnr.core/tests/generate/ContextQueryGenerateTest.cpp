// Context queries as rules ask them: solids of other initial shapes from an occlusion set, the
// shapes of the own tree in the second derivation pass, labelled shapes compared and counted.
#include "ContextQueryTestSupport.h"

#include "cgaltest/OcclusionOracles.h"
#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"
#include "occlusion/IntraOccluder.h"
#include "occlusion/OcclusionSetImpl.h"
#include "shape/Shape.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/SRLError.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/UnitCube.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using querytest::Box3;
using srbasm::VT;

// An occlusion set is released through its own destroy(), so the default deleter of unique_ptr
// would not do.
struct SetDeleter {
    void operator()(gnr::OcclusionSet* set) const { set->destroy(); }
};
using SetPtr = std::unique_ptr<gnr::OcclusionSet, SetDeleter>;
SetPtr newSet() {
    // Preset to an error, so the message of a failed creation does not show success if create
    // leaves the status alone.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    SetPtr set(gnr::OcclusionSet::create(&status));
    EXPECT_NE(set, nullptr) << status;
    return set;
}

// report(key, <query>(selector[, label])) for a bool query.
void reportQuery(srbasm::Code& c, const char16_t* key, const char* query, const char* selector,
                 const char16_t* label = nullptr) {
    // The key goes on the stack first and stays there under the query's arguments and result,
    // which leaves the string and the bool in the order report takes them.
    c.pushString(key).selector("TargetSelector", selector);
    if (label != nullptr)
        c.pushString(label).builtin(query, "(TargetSelector,S)Z");
    else
        c.builtin(query, "(TargetSelector)Z");
    c.builtin("report", "(S,Z)V");
}
// value must emit code that leaves exactly one number above the key; report then takes both.
void reportFloat(srbasm::Code& c, const char16_t* key, const std::function<void(srbasm::Code&)>& value) {
    c.pushString(key);
    value(c);
    c.builtin("report", "(S,D)V");
}

// Maps each corner of the unit cube to the box corner on the same side. shrink moves every face
// inwards: with 0.01 the range [0, 2] becomes [0.01, 1.99]. Each four-sided face is split into the
// triangles 0 1 2 and 0 2 3, since the oracle works on triangles.
cgaltest::OracleMesh oracleBox(const Box3& b, double shrink = 0.0) {
    cgaltest::OracleMesh m;
    for (const auto& c : util::UNIT_CUBE_VERTICES)
        m.points.push_back({c[0] == 0 ? b[0] + shrink : b[3] - shrink, c[1] == 0 ? b[1] + shrink : b[4] - shrink,
                            c[2] == 0 ? b[2] + shrink : b[5] - shrink});
    for (const auto& f : util::UNIT_CUBE_FACES) {
        for (const int i : {0, 1, 2, 0, 2, 3})
            m.triangles.push_back(static_cast<std::uint32_t>(f[i]));
    }
    return m;
}

// Footprints (x0, z0, x1, z1) on a 0.05 grid, in pairs: every gap and overlap is 5 cm or more.
struct Pair {
    const char* what;
    std::array<double, 4> a, b;
    // True for contact without a shared volume. Overlapping pairs have false here although they
    // count as touching too; the test adds that case itself.
    bool touching;
};
const Pair PAIRS[] = {
    {"apart", {0, 0, 2, 2}, {2.5, 0, 4, 2}, false},
    {"apart by 5 cm", {0, 0, 2, 2}, {2.05, 0.5, 3, 1.5}, false},
    {"face to face", {0, 0, 2, 2}, {2, 0.5, 4, 1.5}, true},
    {"face to face along z", {0, 0, 2, 2}, {0.5, 2, 1.5, 3.5}, true},
    {"overlapping", {0, 0, 2, 2}, {1, 1, 3, 3}, false},
    {"overlapping by 5 cm", {0, 0, 2, 2}, {1.95, 0, 3, 2}, false},
    {"one inside the other", {0, 0, 4, 4}, {1, 1, 2, 2}, false},
};
constexpr double HEIGHT = 3.0;
// Floats near 1e6 are 0.0625 apart, which is more than the 5 cm gaps of the table. The answers can
// be right only if the large offset is handled in double or taken out before floats are used.
constexpr double FAR_X = 1e6;
constexpr double FAR_Z = -1e6;

// Extrudes each footprint to a box and compares the three answers of both partners with an exact
// oracle. Asking from both sides matters because inside is not symmetric: the small box is inside
// the large one, not the other way round.
TEST(ContextQueryGenerate, SolidsOfOtherInitialShapesAnswerAsCGALDoes) {
    srbasm::RuleFile rules;
    auto& c = rules.startRule("Lot").code();
    c.pushFloat(HEIGHT).builtin("extrude", "(D)V");
    reportQuery(c, u"overlaps", "overlaps", "inter");
    reportQuery(c, u"inside", "inside", "inter");
    reportQuery(c, u"touches", "touches", "inter");
    c.ret();
    rules.init().code().ret();
    querytest::Scene scene(rules);
    for (std::size_t k = 0; k < std::size(PAIRS); ++k) {
        // Pairs stand 100 apart and are at most 4 wide, so a box can meet its own partner and no
        // other. Pair k becomes shapes 2k and 2k + 1, which the index below relies on.
        const double x = FAR_X + 100.0 * double(k);
        for (const auto* f : {&PAIRS[k].a, &PAIRS[k].b})
            scene.addFootprint(L"lot", x + (*f)[0], FAR_Z + (*f)[1], x + (*f)[2], FAR_Z + (*f)[3]);
    }
    // A shape with no neighbour in reach, 100 before the first pair. Any hit it reports can come
    // from nothing but its own entry in the set.
    scene.addFootprint(L"alone", FAR_X - 100, FAR_Z, FAR_X - 99, FAR_Z + 1);

    const SetPtr set = newSet();
    const auto handles = scene.fill(*set, 0, scene.pointers.size());
    for (const auto h : handles)
        EXPECT_NE(h, 0u);
    const std::string reference = scene.reportFile(set.get(), handles, 0);
    EXPECT_EQ(scene.reportFile(set.get(), handles, 8), reference); // byte for byte
    const auto values = querytest::reportValues(reference);
    // A key that is absent or reported more than once gives "missing", so the comparison fails
    // with readable text.
    const auto answer = [&](int shape, const char* key) {
        const auto it = values.find({shape, key});
        return it == values.end() || it->second.size() != 1 ? std::string("missing") : it->second[0];
    };
    const auto word = [](bool b) { return std::string(b ? "true" : "false"); };

    for (std::size_t k = 0; k < std::size(PAIRS); ++k) {
        const Pair& p = PAIRS[k];
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(p.what) + (side == 0 ? " a" : " b"));
            const auto& q = side == 0 ? p.a : p.b;
            const auto& o = side == 0 ? p.b : p.a;
            // A footprint is x0, z0, x1, z1 while a box lists its lower corner and then its upper
            // one, so the heights 0 and HEIGHT go in between.
            const Box3 query{q[0], 0, q[1], q[2], HEIGHT, q[3]};
            const Box3 other{o[0], 0, o[1], o[2], HEIGHT, o[3]};
            // Shrunk by 1 cm, so that the 1 mm tolerance cannot decide.
            const bool overlaps = cgaltest::meshesOverlap(oracleBox(query, 0.01), oracleBox(other));
            // The asking box alone is shrunk. Two equal faces, or a face 5 cm away, therefore stay
            // clear of the tolerance, while the other box keeps its true size.
            const bool inside = cgaltest::meshInside(oracleBox(query, 0.01), oracleBox(other));
            const int shape = static_cast<int>(2 * k) + side;
            EXPECT_EQ(answer(shape, "overlaps"), word(overlaps));
            EXPECT_EQ(answer(shape, "inside"), word(inside));
            // Overlapping solids touch as well, so the table's flag only has to add face contact.
            EXPECT_EQ(answer(shape, "touches"), word(overlaps || p.touching));
            if (p.touching) {
                // Checks the table against the oracle: a pair marked as touching must share no
                // volume once one box is shrunk.
                EXPECT_FALSE(overlaps);
            }
        }
    }
    // Its own entry is never seen.
    const int alone = static_cast<int>(2 * std::size(PAIRS));
    // Its index is 14, after the seven pairs. The set holds its entry, and the handle passed with
    // it lets the query leave that entry out.
    EXPECT_EQ(answer(alone, "overlaps"), "false");
    EXPECT_EQ(answer(alone, "inside"), "false");
    EXPECT_EQ(answer(alone, "touches"), "false");
}

// Box scenes: an occluder [0, 2]^3 and a query box, asked over every selector.
struct BoxCase {
    const char* what;
    Box3 query;
    bool inside, overlaps, touches;
    // Smallest distance to the occluder, 0 as soon as the boxes meet or overlap.
    double distance;
};
// inside asks whether the query lies in the occluder, so a query that surrounds it has false there
// but still overlaps. The last box leaves gaps of 1 in x and 1 in y and none in z, which gives a
// distance of sqrt(2).
const BoxCase BOX_CASES[] = {
    {"within", {0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, true, true, true, 0.0},
    {"half in", {1, 1, 1, 3, 3, 3}, false, true, true, 0.0},
    {"deeply around", {-1, -1, -1, 3, 3, 3}, false, true, true, 0.0},
    {"face to face", {2, 0, 0, 3, 2, 2}, false, false, true, 0.0},
    {"face to face, shifted", {2, 1, 1, 3, 3, 3}, false, false, true, 0.0},
    {"apart", {2.5, 0, 0, 3, 2, 2}, false, false, false, 0.5},
    {"apart diagonally", {3, 3, 0, 4, 4, 1}, false, false, false, std::sqrt(2.0)},
};

// The queries of a box scene on the current shape.
void reportBoxQueries(srbasm::Code& c, const char* selector) {
    // The same three questions with the given selector, then overlaps again over "all", which must
    // agree because the scenes have no occluder of the other kind. The distance is asked by label,
    // so a scene has to label its occluder "occ".
    reportQuery(c, u"overlaps", "overlaps", selector);
    reportQuery(c, u"inside", "inside", selector);
    reportQuery(c, u"touches", "touches", selector);
    reportQuery(c, u"overlapsAll", "overlaps", "all");
    reportFloat(c, u"distance", [selector](srbasm::Code& k) {
        k.selector("TargetSelector", selector).pushString(u"occ").builtin("minimumDistance", "(TargetSelector,S)D");
    });
}

// Moves the scope to the lower corner and then sets its size, in absolute units and relative to
// the current scope. The box {1, 1, 1, 3, 3, 3} becomes a move by 1, 1, 1 and a size of 2, 2, 2.
void scopeTo(srbasm::Code& c, const Box3& b) {
    c.selector("Scale", "ABS")
        .pushFloat(b[0])
        .selector("Scale", "ABS")
        .pushFloat(b[1])
        .selector("Scale", "ABS")
        .pushFloat(b[2])
        .builtin("t", "(Scale,D,Scale,D,Scale,D)V");
    c.selector("Scale", "ABS")
        .pushFloat(b[3] - b[0])
        .selector("Scale", "ABS")
        .pushFloat(b[4] - b[1])
        .selector("Scale", "ABS")
        .pushFloat(b[5] - b[2])
        .builtin("s", "(Scale,D,Scale,D,Scale,D)V");
}

double number(const std::wstring& text) {
    const std::string narrow(text.begin(), text.end());
    // from_chars leaves value alone when there is no number, so a text such as "missing" stays NaN
    // and fails EXPECT_NEAR.
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return value;
}

// Expects each key reported exactly once. overlapsAll is held to the same answer as overlaps,
// since widening the selector must change nothing here.
void expectBoxAnswers(const std::map<std::wstring, std::vector<std::wstring>>& reports, const BoxCase& c) {
    const auto one = [&](const wchar_t* key) {
        const auto it = reports.find(key);
        return it == reports.end() || it->second.size() != 1 ? std::wstring(L"missing") : it->second[0];
    };
    const auto word = [](bool b) { return std::wstring(b ? L"true" : L"false"); };
    EXPECT_EQ(one(L"overlaps"), word(c.overlaps));
    EXPECT_EQ(one(L"inside"), word(c.inside));
    EXPECT_EQ(one(L"touches"), word(c.touches));
    EXPECT_EQ(one(L"overlapsAll"), word(c.overlaps));
    EXPECT_NEAR(number(one(L"distance")), c.distance, 1e-4);
}

TEST(ContextQueryGenerate, BoxesOfOtherInitialShapesFollowTheBoxRules) {
    for (const BoxCase& bc : BOX_CASES) {
        SCOPED_TRACE(bc.what);
        srbasm::RuleFile rules;
        auto& c = rules.startRule("Lot").code();
        // Both shapes run this rule and take the label, but just the occluder is put in the set,
        // so the distance below is measured to that box.
        c.pushString(u"occ").builtin("label", "(S)V");
        reportBoxQueries(c, "inter");
        c.ret();
        rules.init().code().ret();
        querytest::Scene scene(rules);
        const double x = 5000, z = -300;
        // Shifts in x and z and leaves the height, so the boxes are tested away from the world
        // origin with their relative position unchanged.
        const auto at = [&](const Box3& b) { return Box3{b[0] + x, b[1], b[2] + z, b[3] + x, b[4], b[5] + z}; };
        scene.addBox(L"occluder", at({0, 0, 0, 2, 2, 2}));
        scene.addBox(L"query", at(bc.query));
        const SetPtr set = newSet();
        // Adds shape 0 alone. The query gets handle 0, which stands for no entry of its own, and
        // its answers are read from trees[1].
        auto handles = scene.fill(*set, 0, 1);
        handles.push_back(0);
        const auto trees = scene.trees(set.get(), handles, 0);
        expectBoxAnswers(querytest::treeReports(*trees[1]), bc);
    }
}

// Lot (the unit box) labels itself "lot" and makes Occ, [0, 2]^3 labelled "occ", and Q, the query
// box, which asks intra questions.
void intraBoxRules(srbasm::RuleFile& rules, const Box3& query, const char* selector, bool lotAsks = false) {
    // The rules are created before their code is written because Lot's code refers to the other
    // two as successors.
    auto& occ = rules.rule("Occ");
    auto& q = rules.rule("Q");
    auto& lot = rules.startRule("Lot");
    auto& c = lot.code();
    c.pushString(u"lot").builtin("label", "(S)V");
    // Placed before the successors, so that Lot itself is a shape that asks, above Occ and Q in
    // the tree.
    if (lotAsks)
        reportQuery(c, u"lotOverlaps", "overlaps", "intra");
    c.successor(occ).successor(q).ret();
    auto& co = occ.code();
    // The box is relative to the scope inherited from Lot, so wherever the lot stands, Occ and Q
    // keep the relative position the box case describes.
    scopeTo(co, {0, 0, 0, 2, 2, 2});
    co.pushString(u"occ").builtin("label", "(S)V").ret();
    auto& cq = q.code();
    scopeTo(cq, query);
    // Labelled before the questions, so that seesSelf has an entry of its own that must be left
    // out.
    cq.pushString(u"self").builtin("label", "(S)V");
    reportBoxQueries(cq, selector);
    reportQuery(cq, u"seesSelf", "overlaps", "intra", u"self");
    reportQuery(cq, u"seesLot", "overlaps", "intra", u"lot");
    reportQuery(cq, u"seesOcc", "overlaps", "intra", u"occ");
    cq.ret();
    rules.init().code().ret();
}

// Asks the box cases inside one tree. In the first pass no occluder of the own tree exists yet, so
// the expected answers can come only from deriving the asking shape again.
TEST(ContextQueryGenerate, ShapesOfTheOwnTreeAnswerInTheSecondPass) {
    for (const char* selector : {"intra", "all"}) {
        for (const BoxCase& bc : BOX_CASES) {
            SCOPED_TRACE(std::string(selector) + " " + bc.what);
            srbasm::RuleFile rules;
            intraBoxRules(rules, bc.query, selector);
            querytest::Scene scene(rules);
            // The unit box, from which both children start. It lies within Occ and so would
            // overlap a query box there if its label were visible.
            scene.addBox(L"lot", {700, 0, 300, 701, 1, 301});
            const auto trees = scene.trees(nullptr, {}, 0);
            const auto reports = querytest::treeReports(*trees[0]);
            expectBoxAnswers(reports, bc);
            // The shape recorded by the sibling's rule is seen, the one recorded by the parent's
            // (the unit box, inside Occ) is not.
            EXPECT_EQ(reports.at(L"seesOcc"), std::vector<std::wstring>{bc.overlaps ? L"true" : L"false"});
            EXPECT_EQ(reports.at(L"seesLot"), std::vector<std::wstring>{L"false"});
            // Its own label is hidden: Q has a child (its leaf).
            EXPECT_EQ(reports.at(L"seesSelf"), std::vector<std::wstring>{L"false"});
            // The distance query finds its label in the pass that counts, so no warning about it
            // may remain in the tree.
            EXPECT_TRUE(querytest::treeMessages(*trees[0]).empty());
        }
    }
}

TEST(ContextQueryGenerate, OnlyTheAskingAncestorIsDerivedAgainAndTreesDoNotDependOnWorkers) {
    srbasm::RuleFile rules;
    // Case 1 is "half in", which overlaps in the test above. The false answers below are therefore
    // due to Lot asking and not to where the boxes are.
    intraBoxRules(rules, BOX_CASES[1].query, "intra", true);
    querytest::Scene scene(rules);
    // Four lots of the same rules 10 apart give the workers several trees to derive at once; each
    // is compared with its serial twin.
    for (int i = 0; i < 4; ++i)
        scene.addBox(L"lot", {700.0 + 10 * i, 0, 300, 701.0 + 10 * i, 1, 301});
    const auto serial = scene.trees(nullptr, {}, 0);
    const auto parallel = scene.trees(nullptr, {}, 8);
    for (std::size_t i = 0; i < serial.size(); ++i) {
        const auto reports = querytest::treeReports(*serial[i]);
        // Only Lot is derived again, with its whole former subtree switched off: Q, derived
        // once more inside it, sees nothing either; and there is one Q, not two.
        EXPECT_EQ(reports.at(L"lotOverlaps"), std::vector<std::wstring>{L"false"});
        EXPECT_EQ(reports.at(L"overlaps"), std::vector<std::wstring>{L"false"});
        EXPECT_EQ(reports.at(L"seesOcc"), std::vector<std::wstring>{L"false"});
        // The whole trees are compared as text, so a difference outside the reported values is
        // noticed too.
        EXPECT_EQ(gentest::describe(*serial[i]), gentest::describe(*parallel[i]));
    }
}

TEST(ContextQueryGenerate, DisabledIntraOcclusionAnswersFalseAndDerivesOnce) {
    srbasm::RuleFile rules;
    // Case 0 lies within the occluder and would answer true with the queries enabled, so a false
    // answer shows that the attribute took effect.
    intraBoxRules(rules, BOX_CASES[0].query, "intra");
    querytest::Scene scene(rules);
    scene.addBox(L"lot", {700, 0, 300, 701, 1, 301},
                 [](gnr::AttributeMapBuilder& a) { a.setBool(L"/srlenv/occlDisableIntra", true); });
    const auto trees = scene.trees(nullptr, {}, 0);
    const auto reports = querytest::treeReports(*trees[0]);
    EXPECT_EQ(reports.at(L"overlaps"), std::vector<std::wstring>{L"false"});
    EXPECT_EQ(reports.at(L"overlapsAll"), std::vector<std::wstring>{L"false"});
    // No shape is noted as having asked its own tree, which is what a second derivation would
    // start from.
    EXPECT_TRUE(trees[0]->intraOcclusionQueryIds.empty());
}

TEST(ContextQueryGenerate, LabelledHeightsAndAreasCompareAndCount) {
    srbasm::RuleFile rules;
    auto& c = rules.startRule("Lot").code();
    c.pushString(u"h").builtin("label", "(S)V");
    // Each comparison returns how many labelled shapes beat the asking one in that respect, so 0
    // means that none does.
    const auto compare = [&c](const char16_t* key, const char* comparison) {
        reportFloat(c, key, [comparison](srbasm::Code& k) {
            k.selector("TargetSelector", "inter")
                .pushString(u"h")
                .selector("ComparisonSelector", comparison)
                .builtin("contextCompare", "(TargetSelector,S,ComparisonSelector)D");
        });
    };
    compare(u"highest", "world$highest");
    compare(u"lowest", "world$lowest");
    compare(u"largest", "area$largest");
    compare(u"smallest", "area$smallest");
    reportFloat(c, u"count", [](srbasm::Code& k) {
        k.selector("TargetSelector", "inter").pushString(u"h").builtin("contextCount", "(TargetSelector,S)D");
    });
    c.ret();
    rules.init().code().ret();
    querytest::Scene scene(rules);
    // The fourth is 0.5 mm below the third. It shows that such a height difference is treated as
    // equal while the areas, 13.998 and 14, still differ: its row has 0 for highest and 1 for
    // largest.
    const double heights[] = {1, 2, 3, 2.9995, 3};
    for (int i = 0; i < 5; ++i) {
        const double x = 2000.0 + 3 * i;
        scene.addBox(L"h", {x, 0, 40, x + 1, heights[i], 41}, [i](gnr::AttributeMapBuilder& a) {
            // The last shape may not ask about other initial shapes, so its row is 0 throughout
            // although its height would give hits.
            if (i == 4)
                a.setBool(L"/srlenv/occlDisableInter", true);
        });
    }
    const SetPtr set = newSet();
    // The first three shapes are entries of the set and are left out of their own counts, which
    // gives 2. The fourth only asks and counts all three; handle 0 marks a shape without an entry.
    auto handles = scene.fill(*set, 0, 3);
    handles.insert(handles.end(), {0, 0});
    const auto trees = scene.trees(set.get(), handles, 0);
    // Areas 2 + 4 h: 6, 10, 14 in the set; 13.998 for the shape just below the highest.
    const std::vector<std::vector<std::wstring>> expected = {
        // highest, lowest, largest, smallest, count
        // (every box stands on y = 0: none is lower than another)
        {L"2", L"0", L"2", L"0", L"2"}, {L"1", L"0", L"1", L"1", L"2"}, {L"0", L"0", L"0", L"2", L"2"},
        {L"0", L"0", L"1", L"2", L"3"}, {L"0", L"0", L"0", L"0", L"0"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto reports = querytest::treeReports(*trees[i]);
        const wchar_t* keys[] = {L"highest", L"lowest", L"largest", L"smallest", L"count"};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(reports.at(keys[k]), std::vector<std::wstring>{expected[i][k]}) << keys[k];
    }
}

TEST(ContextQueryGenerate, OccludersAreClosedLeavesAndLabelledShapes) {
    srbasm::RuleFile rules;
    // Empty by default, so a shape gets a label only if its initial attributes set one; an empty
    // label records nothing.
    rules.attr("lbl", {VT::Str}).code().pushString(u"").ret();
    auto& c = rules.startRule("Lot").code();
    c.readAttr("lbl", {VT::Str}).builtin("label", "(S)V");
    reportQuery(c, u"overlaps", "overlaps", "inter");
    reportFloat(c, u"count", [](srbasm::Code& k) {
        k.selector("TargetSelector", "inter").pushString(u"x").builtin("contextCount", "(TargetSelector,S)D");
    });
    c.ret();
    rules.init().code().ret();
    querytest::Scene scene(rules);
    const auto labelled = [](gnr::AttributeMapBuilder& a) { a.setString(L"lbl", L"x"); };
    // A tetrahedron at x = 0 and its three sides without the base at x = 10 and 20.
    const auto tetra = [](double x) { return std::vector<double>{x, 0, 0, x + 2, 0, 0, x, 0, 2, x, 2, 0}; };
    // Vertices 0, 1 and 2 lie on the ground and 3 is the tip. The first triangle, 0 2 1, is the
    // base; the next two shapes leave it out, so their lower edges belong to one face each and the
    // mesh is open.
    scene.add(L"tetrahedron", tetra(0), {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}, {3, 3, 3, 3});
    scene.add(L"three sides", tetra(10), {0, 1, 3, 0, 3, 2, 1, 2, 3}, {3, 3, 3});
    scene.add(L"three sides, labelled", tetra(20), {0, 1, 3, 0, 3, 2, 1, 2, 3}, {3, 3, 3}, labelled);
    scene.addFootprint(L"quad, labelled", 30, 0, 32, 2, 1, labelled);
    scene.addFootprint(L"quad", 40, 0, 42, 2, 1);
    const SetPtr set = newSet();
    const auto handles = scene.fill(*set, 0, 5);
    // A shape gets an entry if it is closed or labelled. The open sides and the quad without a
    // label get handle 0, while the same shapes with a label are entered.
    EXPECT_NE(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);
    EXPECT_NE(handles[2], 0u);
    EXPECT_NE(handles[3], 0u);
    EXPECT_EQ(handles[4], 0u);

    // Queries: a box in the tetrahedron, one through the labelled quad, one through the open sides.
    scene.addBox(L"in tetrahedron", {0.1, 0.1, 0.1, 0.4, 0.4, 0.4});
    scene.addBox(L"through quad", {30.5, 0.5, 0.5, 31.5, 1.5, 1.5});
    scene.addBox(L"through sides", {10.1, 0.1, 0.1, 10.4, 0.4, 0.4});
    std::vector<gnr::OcclusionSet::Handle> all = handles;
    // The three query boxes were added after the set was filled, so they have no entries and take
    // handle 0.
    all.insert(all.end(), {0, 0, 0});
    const auto trees = scene.trees(set.get(), all, 0);
    const auto reportOf = [&](std::size_t i, const wchar_t* key) { return querytest::treeReports(*trees[i]).at(key); };
    // The tetrahedron is closed and overlaps as a solid. The labelled quad has an entry but no
    // volume, so the box through it answers false, and the box at the open sides without a label
    // finds no entry there.
    EXPECT_EQ(reportOf(5, L"overlaps"), std::vector<std::wstring>{L"true"});
    EXPECT_EQ(reportOf(6, L"overlaps"), std::vector<std::wstring>{L"false"});
    EXPECT_EQ(reportOf(7, L"overlaps"), std::vector<std::wstring>{L"false"});
    // The labelled sides and the labelled quad, found by label wherever they stand. The quad
    // itself asks in the next line and is left with one.
    EXPECT_EQ(reportOf(6, L"count"), std::vector<std::wstring>{L"2"});
    EXPECT_EQ(reportOf(3, L"count"), std::vector<std::wstring>{L"1"}); // not its own entry
}

// A processor on the start shape of a derivation context of the scene's first shape.
class ProcessorQueries : public testing::Test {
protected:
    // Empty rules suffice, since the tests call the processor directly. The rest waits for start,
    // so that each test can choose attributes first.
    void SetUp() override {
        rules.startRule("Lot").code().ret();
        rules.init().code().ret();
    }
    // Builds a chain in which each part uses the one before it: scene, generate context,
    // derivation context, processor, shape. Must be called before the other helpers, which use the
    // context or the processor.
    void start(const std::function<void(gnr::AttributeMapBuilder&)>& attributes = {}) {
        scene = std::make_unique<querytest::Scene>(rules);
        scene->addBox(L"box", {100, 0, 100, 101, 1, 101}, attributes);
        core::GenerateOptions options;
        // The inner list is empty: this shape has no occlusion sets, so questions about other
        // initial shapes find nothing.
        generate = std::make_unique<core::GenerateContextImpl>(
            scene->pointers.data(), nullptr, 1, &scene->callbacks, scene->cache.get(),
            std::vector<std::vector<const gnr::OcclusionSet*>>(1), options);
        context = generate->getDerivationContext(0);
        processor = std::make_unique<srb::Processor>(context, false, false);
        // A copy, so a test can change its scope or rotation without touching the context's
        // initial shape. The processor works on this object by pointer and sees such changes.
        shape = std::make_unique<core::Shape>(*context->initialShape);
        processor->pushShape(shape.get());
    }
    // Each message becomes its level, a blank and the text. In the tests below level 0 marks
    // errors and level 1 warnings.
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> out;
        for (const auto& e : processor->out().record.srlErrors)
            out.push_back(std::to_wstring(e->level) + L" " + e->message);
        return out;
    }
    // An intra-occluder holding labelled boxes (unit cube scaled to each).
    void installBoxes(const std::vector<Box3>& boxes, const std::wstring& label) {
        // Handed to the context at the end, where it replaces an occluder installed earlier. The
        // processor was built before that and still finds it, because it asks through the context.
        auto occluder = std::make_unique<core::IntraOccluder>(std::array<float, 3>{0, 0, 0}, 10.0f);
        const auto shared = std::make_shared<const std::wstring>(label);
        std::uint64_t id = 2;
        for (const Box3& b : boxes) {
            std::vector<util::Vector3f> v;
            for (const auto& c : util::UNIT_CUBE_VERTICES)
                v.push_back(
                    {float(c[0] == 0 ? b[0] : b[3]), float(c[1] == 0 ? b[1] : b[4]), float(c[2] == 0 ? b[2] : b[5])});
            std::vector<util::Mesh::Polygon> faces;
            for (const auto& f : util::UNIT_CUBE_FACES)
                faces.emplace_back(std::vector<std::uint32_t>(f.begin(), f.end()));
            // The occluder receives bare pointers, so the fixture keeps the meshes alive. Each is
            // allocated separately, so growing this vector does not move them.
            meshes.push_back(std::make_unique<util::Mesh>("box", v, faces));
            util::Matrixf scope = util::Matrixf::identity();
            for (int a = 0; a < 3; ++a) {
                // Elements 0, 5 and 10 hold the sizes and 12, 13 and 14 the lower corner. For {5,
                // 0, 0, 6, 1, 1} that is a size of 1, 1, 1 at 5, 0, 0, so the unit cube maps onto
                // the box.
                scope.m[5 * a] = float(b[3 + a] - b[a]);
                scope.m[12 + a] = float(b[a]);
            }
            occluder->addShape(id++, {meshes.back().get()}, util::Matrixf::identity(), scope, 1.0, shared);
        }
        context->intraOccluder = std::move(occluder);
    }

    // Declared in the order in which start builds them. Members are destroyed in reverse, so the
    // processor goes before the context, the generate context and the scene it relies on.
    srbasm::RuleFile rules;
    std::unique_ptr<querytest::Scene> scene;
    std::unique_ptr<core::GenerateContextImpl> generate;
    std::shared_ptr<core::DerivationContext> context;
    std::unique_ptr<srb::Processor> processor;
    std::unique_ptr<core::Shape> shape;
    std::vector<std::unique_ptr<util::Mesh>> meshes;
};

GC::RuleString str(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}
constexpr double INF = std::numeric_limits<double>::infinity();

// Infinity is the answer in each case without a distance, but only the empty label is worth a
// warning. Selector 1 asks the other initial shapes and 2 the own tree.
TEST_F(ProcessorQueries, MinimumDistanceWarnsForAnEmptyLabelAndIsSilentForAnUnknownOne) {
    start();
    installBoxes({{5, 0, 0, 6, 1, 1}}, L"x");
    EXPECT_EQ(processor->minimumDistance(0, str(L"")), INF);
    EXPECT_EQ(messages(), std::vector<std::wstring>{
                              L"1 Processor::minimumDistance(): Empty label encountered, returning infinity."});
    EXPECT_EQ(processor->minimumDistance(0, str(L"nobody")), INF);
    // Still the one warning from the empty label: the unknown label added none.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_GT(processor->minimumDistance(2, str(L"x")), 0.0);
    EXPECT_EQ(processor->minimumDistance(1, str(L"x")), INF); // inter only: no sets
    EXPECT_EQ(processor->minimumDistance(3, str(L"x")), INF); // no such selector
    EXPECT_EQ(messages().size(), 1u);
}

// Reports a failed distance by a negative value, which a real set of boxes would not give. The
// other questions have harmless answers, as the test does not ask them.
class FailingOccluder final : public core::Occluder {
public:
    bool inside(util::TriangleMesh&, const core::OcclusionOrigin&, double, std::uint64_t,
                const std::wstring&) const override {
        return false;
    }
    bool overlaps(util::TriangleMesh&, bool, const core::OcclusionOrigin&, double, std::uint64_t,
                  const std::wstring&) const override {
        return false;
    }
    bool touches(util::TriangleMesh&, const core::OcclusionOrigin&, double, std::uint64_t,
                 const std::wstring&) const override {
        return false;
    }
    double minimumDistance(const util::Matrixf&, const core::OcclusionOrigin&, std::uint64_t,
                           const std::wstring&) const override {
        return -1.0;
    }
    void collectByLabel(std::vector<double>&, std::uint64_t, const std::wstring&) const override {}
    void collectForCompare(std::vector<double>&, unsigned, bool, const core::OcclusionOrigin&, std::uint64_t,
                           const std::wstring&) const override {}
    std::uint64_t countByLabel(std::uint64_t, const std::wstring&) const override { return 0; }
};

TEST_F(ProcessorQueries, AFailedOrNaNDistanceIsAnErrorAndInfinity) {
    start();
    // Takes the place of the real occluder in the context, so the processor's handling of the
    // failure is tested without a broken mesh.
    context->intraOccluder = std::make_unique<FailingOccluder>();
    const std::wstring error = L"0 Processor::minimumDistance(): Error in computation, returning infinity.";
    EXPECT_EQ(processor->minimumDistance(2, str(L"x")), INF);
    EXPECT_EQ(messages(), std::vector<std::wstring>{error});

    installBoxes({{5, 0, 0, 6, 1, 1}}, L"x");
    // Makes the distance computation itself yield NaN, with a working occluder. Comparisons with
    // NaN are false, so a check for negative values alone would let it through.
    shape->scopeSize.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(processor->minimumDistance(2, str(L"x")), INF);
    // Messages add up over the test: the first error comes from the failing occluder, the second
    // from the NaN.
    EXPECT_EQ(messages(), (std::vector<std::wstring>{error, error}));
}

TEST_F(ProcessorQueries, ComparisonsOutsideTheTableActAsTheirNeighbours) {
    start();
    // West of, east of, above and larger than the shape in different numbers.
    installBoxes({{-10, 0, 0, -9, 1, 1}, {-20, 0, 0, -19, 1, 1}, {50, 0, 0, 51, 5, 1}}, L"x");
    // Comparisons are passed as numbers here; 3 and 7 are the neighbours that the numbers outside
    // the table must act as.
    const double west = processor->contextCompare(2, str(L"x"), 3);
    const double smallest = processor->contextCompare(2, str(L"x"), 7);
    // The two counts must differ, or the equalities below would hold whichever neighbour had been
    // chosen.
    EXPECT_NE(west, smallest);
    EXPECT_EQ(processor->contextCompare(2, str(L"x"), -1), west);
    EXPECT_EQ(processor->contextCompare(2, str(L"x"), 9), smallest);
    // An empty label is no match for anything: the result is 0 and each of the two calls leaves
    // its own warning.
    EXPECT_EQ(processor->contextCompare(2, str(L""), 3), 0.0);
    EXPECT_EQ(processor->contextCount(2, str(L"")), 0.0);
    EXPECT_EQ(messages(),
              (std::vector<std::wstring>{L"1 Processor::contextCompare(): Empty label encountered, returning 0.",
                                         L"1 Processor::contextCount(): Empty label encountered, returning 0."}));
}

TEST_F(ProcessorQueries, AFullTurnOfThePivotAnswersAsNoTurn) {
    start();
    // The first box surrounds the shape, so inside and overlaps are true. The second is there for
    // the distance and the comparison.
    installBoxes({{-5, -5, -5, 5, 5, 5}, {20, 0, 0, 21, 1, 1}}, L"x");
    const auto answers = [this] {
        return std::vector<double>{double(processor->inside(2, str(L"x"))), double(processor->overlaps(2, nullptr)),
                                   double(processor->touches(2, nullptr)), processor->minimumDistance(2, str(L"x")),
                                   processor->contextCompare(2, str(L"x"), 2)};
    };
    const std::vector<double> still = answers();
    EXPECT_EQ(still[0], 1.0);
    EXPECT_EQ(still[1], 1.0);
    // Turns the same shape that the processor already holds. The sine of a full turn is not
    // exactly 0 in floating point, so the second answers are compared with a tolerance of 1e-5.
    shape->pivotRotation = {0, 0, 360};
    const std::vector<double> turned = answers();
    for (std::size_t i = 0; i < still.size(); ++i)
        EXPECT_NEAR(turned[i], still[i], 1e-5) << i;
    // The answers are repeated on one shape, and its triangulation is kept for them.
    EXPECT_TRUE(processor->hasCachedTriangulator());
}

TEST_F(ProcessorQueries, LabelRecordsShapesWithPrimitivesOnly) {
    start();
    processor->label(str(L""));
    EXPECT_EQ(messages(), std::vector<std::wstring>{L"1 Processor::label(): Empty label encountered, nothing done."});
    EXPECT_TRUE(processor->out().occluders.empty());
    processor->label(str(L"a"));
    // The warning for the empty label came without an entry, so this one belongs to the label "a".
    ASSERT_EQ(processor->out().occluders.size(), 1u);

    // Copies the shape and swaps in a mesh without faces. Once pushed it is the shape that label
    // works on.
    core::Shape empty(*shape);
    empty.setGeometry(util::GeometryPtr(new util::Geometry("empty", std::make_unique<util::Mesh>("empty"))));
    processor->pushShape(&empty);
    processor->label(str(L"b"));
    EXPECT_EQ(processor->out().occluders.size(), 1u);
    // A shape without primitives is passed over silently: no new entry, and still just the first
    // warning.
    EXPECT_EQ(messages().size(), 1u);
}

// With intra queries disabled and no sets there is nothing to ask. The answer must then be false
// before the shape is triangulated, which is the costly step.
TEST_F(ProcessorQueries, DisabledIntraOcclusionWithoutSetsTriangulatesNothing) {
    start([](gnr::AttributeMapBuilder& a) { a.setBool(L"/srlenv/occlDisableIntra", true); });
    EXPECT_FALSE(processor->overlaps(0, nullptr));
    EXPECT_FALSE(processor->touches(0, nullptr));
    EXPECT_FALSE(processor->inside(2, nullptr));
    // A disabled question must not mark the run, or the shape would be derived a second time for
    // nothing.
    EXPECT_FALSE(processor->out().intraOcclusionQuery);
    EXPECT_FALSE(processor->hasCachedTriangulator());
}

// In the first pass there is no occluder of the own tree yet, so the mark cannot depend on finding
// one: it is what asks for the second pass.
TEST_F(ProcessorQueries, IntraQuestionsMarkTheRunEvenWithoutAnOccluder) {
    start();
    EXPECT_FALSE(processor->overlaps(1, nullptr));
    // Selector 1 concerns other initial shapes only and leaves the mark unset; selector 2 sets it.
    EXPECT_FALSE(processor->out().intraOcclusionQuery);
    EXPECT_FALSE(processor->overlaps(2, nullptr));
    EXPECT_TRUE(processor->out().intraOcclusionQuery);
    // The question was noted but there was nothing to test against, so no triangulation was made.
    EXPECT_FALSE(processor->hasCachedTriangulator());
}

TEST(ContextQueryConcurrency, WorkersQueryASetWhileAnotherCallAddsToIt) {
    srbasm::RuleFile rules;
    auto& c = rules.startRule("Lot").code();
    c.pushFloat(HEIGHT).builtin("extrude", "(D)V");
    reportQuery(c, u"overlaps", "overlaps", "inter");
    c.ret();
    rules.init().code().ret();
    querytest::Scene first(rules), second(rules), queries(rules);
    // Each query covers [2, 6] in x and z beside [0, 4] of its partner and so overlaps it by 2 by
    // 2. The second scene lies at z = 100 and reaches no query, so the answers are the same
    // however far the adding has got.
    for (int i = 0; i < 40; ++i) {
        first.addFootprint(L"a", 10.0 * i, 0, 10.0 * i + 4, 4);
        second.addFootprint(L"b", 10.0 * i, 100, 10.0 * i + 4, 104);
        queries.addFootprint(L"q", 10.0 * i + 2, 2, 10.0 * i + 6, 6);
    }
    const SetPtr set = newSet();
    // Done before the thread starts, so the entries that the queries depend on are already in the
    // set.
    const auto handles = first.fill(*set, 0, first.pointers.size());
    // Fills the same set from another thread, itself with four workers, while the 16 workers below
    // are asking it.
    std::thread adder([&] { second.fill(*set, 0, second.pointers.size(), 4); });
    const auto trees = queries.trees(set.get(), {}, 16);
    // Joined before the entries are counted: without it the count could be taken too early, and
    // destroying a running std::thread ends the program.
    adder.join();
    for (const auto& tree : trees)
        EXPECT_EQ(querytest::treeReports(*tree).at(L"overlaps"), std::vector<std::wstring>{L"true"});
    const auto& occluder = dynamic_cast<const core::OcclusionSetImpl*>(set.get())->getInterOccluder();
    // 40 entries from each scene. The queries were not added, and none was lost to the concurrent
    // adding.
    EXPECT_EQ(occluder.entryCount(), 80u);
}

} // namespace
