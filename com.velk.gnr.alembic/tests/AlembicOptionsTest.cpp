// The option table's reader, the options validator and the name preparator's legalize.
#include "AlembicInfoCheck.h"

#include "AlembicEncoderFactory.h"
#include "AlembicNamePreparator.h"
#include "AlembicOptions.h"
#include "AlembicOptionsValidator.h"

#include "common/EncoderOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/OptionStates.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Builder = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;
using Map = gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>;
using abctest::Value;

// Runs the edit on a new builder and returns the finished map. Builder and map arrive as raw
// pointers and go straight into an ObjectPtr, so neither is left without an owner.
Map mapOf(const std::function<void(gnr::AttributeMapBuilder&)>& edit) {
    Builder builder(gnr::AttributeMapBuilder::create());
    edit(*builder);
    return Map(builder->createAttributeMap());
}

// Option states over the encoder's keys, as the runtime keeps them.
class RecordingStates : public gnrx::OptionStates {
public:
    // Takes its keys from the expectation table, in table order, and not from the encoder, so an
    // option the table lacks is unknown here.
    RecordingStates() {
        for (const auto& row : abctest::optionTable()) {
            mKeys.push_back(row.key);
            states[row.key] = ENABLED;
        }
    }
    const std::vector<std::wstring>& getKeys() const override { return mKeys; }
    // An unknown key throws instead of returning some default state, so a misspelt key cannot go
    // unnoticed.
    State getState(const std::wstring& key) const override {
        const auto it = states.find(key);
        if (it == states.end())
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
        return it->second;
    }
    // The key is checked before anything is stored. Without that, operator[] would quietly add the
    // unknown key to the map.
    void setState(const std::wstring& key, State state) override {
        if (states.count(key) == 0)
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
        states[key] = state;
        // Records the call even when the state does not change, so the test can check the order
        // and number of calls.
        calls.push_back(key);
    }
    // Open to the test, which presets the states directly; going through setState would add those
    // presets to the recorded calls.
    std::map<std::wstring, State> states;
    std::vector<std::wstring> calls;

private:
    std::vector<std::wstring> mKeys;
};

TEST(AlembicOptions, TheReaderReadsTheKeysTypesAndDefaultsTheInfoDeclares) {
    const common::EncoderInfoPtr info = alembic::createEncoderInfo();
    const std::span<const common::OptionRow> rows = alembic::AlembicOptions::rows();
    // Has to hold before the loop, which walks both lists with one index. It also requires the
    // same order in both, not just the same keys.
    ASSERT_EQ(rows.size(), abctest::optionTable().size());
    Builder empty(gnr::AttributeMapBuilder::create());
    const Map none(empty->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    // Validating a map without entries fills in the defaults. The result comes back through a raw
    // pointer, so success is asserted before the ObjectPtr below takes it over.
    ASSERT_EQ(info->createValidatedOptionsAndStates(none.get(), &validated), gnr::STATUS_OK);
    const Map defaults(validated);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& expected = abctest::optionTable()[i];
        SCOPED_TRACE(std::string(expected.key.begin(), expected.key.end()));
        EXPECT_EQ(rows[i].key, expected.key);
        EXPECT_EQ(info->getOptionType(rows[i].key.c_str()), expected.type);
    }
    // The struct read from the info's defaults equals the struct of no options at all.
    EXPECT_EQ(alembic::AlembicOptions::read(defaults.get()), alembic::AlembicOptions::read(nullptr));
    // A null map stands for no options at all, so every field below is the reader's own default
    // and not one taken from the info.
    const alembic::AlembicOptions o = alembic::AlembicOptions::read(nullptr);
    EXPECT_TRUE(o.errorFallback);
    EXPECT_EQ(o.baseName, L"base_name");
    EXPECT_EQ(o.cellSize, 1000);
    // Enumerated options are integers in this struct, while the attribute map holds their names,
    // such as NONE or OVERWRITE in the validator's cases.
    EXPECT_EQ(o.localOffset, 0);
    EXPECT_EQ(o.globalOffset, (common::Point3{0, 0, 0}));
    EXPECT_EQ(o.facesWithHoles, 1);
    EXPECT_EQ(o.maxAtlasDim, 11);
    EXPECT_TRUE(o.atlasAddWrapBorder);
    EXPECT_EQ(o.shapeNameDelimiter, L"_");
    EXPECT_EQ(o.existingFiles, 0);
    EXPECT_FALSE(o.writeLog);
    // The offered faces-with-holes enumeration lacks PASS.
    EXPECT_LT(common::getFacesWithHolesNoPassEnum().getIdByValue(L"PASS"), 0);
}

// One run of the validator. Only the keys listed in values and states are checked, so an empty map
// means that nothing is claimed about that side.
struct ValidatorCase {
    const char* name;
    // Applied twice per case, to the input map and to the builder, so it must give the same result
    // on each call.
    std::function<void(gnr::AttributeMapBuilder&)> edit;
    std::map<std::wstring, Value> values;
    std::map<std::wstring, gnrx::OptionStates::State> states;
};

TEST(AlembicOptionsValidator, CorrectsValuesAndSetsStates) {
    using S = gnrx::OptionStates;
    // Numbers outside their range move to the nearest limit: 40000 becomes 32768, -5 becomes 0,
    // and the atlas dimensions 2 and 17 become 4 and 16. A value of the wrong type or an unknown
    // enumerant falls back to the default instead, and case counts: skip is not SKIP.
    // triangulateMeshes decides the state of facesWithHoles, and createTextureAtlases that of the
    // two atlas options.
    const std::vector<ValidatorCase> cases{
        {"nothing given",
         [](gnr::AttributeMapBuilder&) {},
         {{L"cellSize", 1000},
          {L"localOffset", std::wstring(L"NONE")},
          {L"facesWithHoles", std::wstring(L"TRIANGULATE_FACES_WITH_HOLES")},
          {L"existingFiles", std::wstring(L"OVERWRITE")},
          {L"maxAtlasDim", 11}},
         {{L"facesWithHoles", S::ENABLED}, {L"maxAtlasDim", S::DISABLED}, {L"atlasAddWrapBorder", S::DISABLED}}},
        {"cell size above the range",
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"cellSize", 40000); },
         {{L"cellSize", 32768}},
         {}},
        {"cell size below the range",
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"cellSize", -5); },
         {{L"cellSize", 0}},
         {}},
        {"cell size of another type",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"cellSize", L"x"); },
         {{L"cellSize", 1000}},
         {}},
        {"atlas dimension below the range",
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 2); },
         {{L"maxAtlasDim", 4}},
         {}},
        {"atlas dimension above the range",
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 17); },
         {{L"maxAtlasDim", 16}},
         {}},
        {"no offset enumerant",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"localOffset", L"nope"); },
         {{L"localOffset", std::wstring(L"NONE")}},
         {}},
        {"an offset enumerant",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"localOffset", L"SHAPE_CENTROID"); },
         {{L"localOffset", std::wstring(L"SHAPE_CENTROID")}},
         {}},
        {"PASS is not offered",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         {{L"facesWithHoles", std::wstring(L"TRIANGULATE_FACES_WITH_HOLES")}},
         {}},
        {"holes kept",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"DISCARD_HOLES"); },
         {{L"facesWithHoles", std::wstring(L"DISCARD_HOLES")}},
         {}},
        {"no existing-files enumerant",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"skip"); },
         {{L"existingFiles", std::wstring(L"OVERWRITE")}},
         {}},
        {"skip",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"SKIP"); },
         {{L"existingFiles", std::wstring(L"SKIP")}},
         {}},
        {"triangulated",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {},
         {{L"facesWithHoles", S::DISABLED}}},
        {"not triangulated",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", false); },
         {},
         {{L"facesWithHoles", S::ENABLED}}},
        {"atlases",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"maxAtlasDim", S::ENABLED}, {L"atlasAddWrapBorder", S::ENABLED}}},
        {"no atlases",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", false); },
         {},
         {{L"maxAtlasDim", S::DISABLED}, {L"atlasAddWrapBorder", S::DISABLED}}},
    };
    // One validator serves all cases, so a result must not depend on the options validated before.
    AlembicOptionsValidator validator;
    for (const ValidatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the check at the end of the loop sees only this case's
        // messages. Corrections are expected to be silent.
        gnrtest::ScopedLogRecorder log;
        Map in = mapOf(c.edit);
        Builder builder(gnr::AttributeMapBuilder::create());
        c.edit(*builder); // the builder holds the options being validated, as the runtime's does
        auto recording = std::make_shared<RecordingStates>();
        // Every state starts HIDDEN, so that each state the validator sets shows.
        for (auto& [key, state] : recording->states)
            state = gnrx::OptionStates::HIDDEN;
        // The validator gets the interface pointer; recording still points to the same object and
        // gives access to the recorded calls.
        std::shared_ptr<gnrx::OptionStates> states = recording;
        validator.validate(in, builder, states);
        // Built only after validate, because the corrections go into the builder; the input map
        // keeps the values as given.
        const Map out(builder->createAttributeMap());
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(abctest::valueOf(*out, key), value) << std::string(key.begin(), key.end());
        for (const auto& [key, state] : c.states)
            EXPECT_EQ(recording->states.at(key), state) << std::string(key.begin(), key.end());
        // facesWithHoles, then maxAtlasDim, then atlasAddWrapBorder; nothing else.
        EXPECT_EQ(recording->calls,
                  (std::vector<std::wstring>{L"facesWithHoles", L"maxAtlasDim", L"atlasAddWrapBorder"}));
        EXPECT_TRUE(log.records.empty());
    }
}

TEST(AlembicNamePreparator, Legalize) {
    // The kind selects the word used when nothing usable is left of a name: both an empty name and
    // a lone dot become shape for kind 2. The dot inside wall.png. turns into an underscore and
    // the one at the end disappears. A letter outside ASCII becomes an underscore as well, while
    // kind 6 leaves slash and space alone.
    const struct {
        std::wstring name;
        std::uint32_t kind;
        std::wstring expected;
    } cases[] = {
        {L"", 0, L"material"},   {L"", 1, L"mesh"},
        {L"", 2, L"shape"},      {L"", 3, L"group"},
        {L"", 4, L"texture"},    {L"wall.png.", 0, L"wall_png"},
        {L"a b-c", 2, L"a_b_c"}, {L"\u00e4rger", 2, L"_rger"},
        {L".", 2, L"shape"},     {L"a/b", 6, L"a/b"},
        {L"a b", 6, L"a b"},
    };
    AlembicNamePreparator preparator;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()) + " " + std::to_string(c.kind));
        // legalize changes the string in place, so it works on a copy of the constant table entry.
        std::wstring name = c.name;
        preparator.legalize(name, c.kind);
        EXPECT_EQ(name, c.expected);
    }
    // Files keep the base's legalization.
    std::wstring file = L"a b.abc";
    // The expected text is not spelled out but produced by the base class from the same input,
    // with underscores as its two arguments. A change in the base's rules therefore does not break
    // this check; an override for kind 5 that differs from the base does.
    std::wstring base = file;
    gnrx::AsciiFileNamePreparator(L"_", L"_").legalize(base, 5);
    preparator.legalize(file, 5);
    EXPECT_EQ(file, base);
}

} // namespace
