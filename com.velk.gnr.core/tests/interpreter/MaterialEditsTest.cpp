/*
 * Runs small methods that call the set built-ins and checks where each edit ends up: in the
 * material edit model, in the colour built-in or in the context's attribute store. FakeModel
 * counts its calls, so an edit answered from the cache shows as a call that did not happen.
 * ScopedModel installs a model for one test and puts the previous one back. On the Ran that
 * runFunction returns, the arrow reaches the run's output and the star reaches its processor.
 */
#include "InterpreterTestSupport.h"

#include "builtins/MaterialEdits.h"
#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrx/SRLError.h"
#include "material/MaterialAttributes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace interptest;
using srbasm::Code;
using srbasm::VT;

namespace {

// A material model that knows "material.opacity" (float) and "material.name" (string), fails
// on "material.bad" and counts what reaches it.
struct FakeModel : srb::MaterialEditModel {
    // The counters are mutable because the model interface is const throughout.
    mutable int floatCalls = 0;
    mutable int stringCalls = 0;
    mutable int listCalls = 0;
    mutable int colorCalls = 0;
    mutable std::vector<std::pair<std::wstring, std::wstring>> pairs;

    // The return value says whether the model took the edit. False sends the name on to the
    // attribute store, which is how material.unknown becomes an ordinary attribute.
    bool setFloat(util::Material&, const std::wstring& key, double) const override {
        ++floatCalls;
        return key == L"material.opacity";
    }
    bool setString(srb::Processor&, util::Material&, const std::wstring& key, const std::wstring&) const override {
        ++stringCalls;
        // The exception is expected to turn into a recorded error that quotes "boom", while the
        // run itself goes on.
        if (key == L"material.bad")
            throw std::runtime_error("boom");
        return key == L"material.name";
    }
    void setFromLists(srb::Processor&, util::Material&, const std::vector<GC::RuleString>& keys,
                      const std::vector<GC::RuleString>& values) const override {
        ++listCalls;
        // Pairs the lists by position, so values must be at least as long as keys.
        for (std::size_t i = 0; i < keys.size(); ++i)
            pairs.emplace_back(*keys[i], *values[i]);
    }
    void setColor(util::Material&, const std::vector<double>&) const override { ++colorCalls; }
    void setOpacity(util::Material&, double) const override {}
    std::shared_ptr<const util::Texture> textureData(srb::Processor&, const std::wstring&) const override {
        return nullptr;
    }
};

// Relies on setMaterialEditModel returning the model it replaces. The model is held by plain
// pointer, so it must outlive this object; the tests declare the model first and the scope after
// it.
class ScopedModel {
public:
    explicit ScopedModel(const srb::MaterialEditModel* model) : mPrevious(srb::setMaterialEditModel(model)) {}
    ~ScopedModel() { srb::setMaterialEditModel(mPrevious); }

private:
    const srb::MaterialEditModel* mPrevious;
};

// A missing method is reported but does not stop here: the run then gets a null method and fails
// with its own error. The processor is returned with the output so that its cache and stacks can
// be inspected afterwards.
Ran runFunction(const Loaded& l, const std::string& name) {
    Ran ran{std::make_unique<srb::Processor>(l.context, false, false), {}};
    const auto* m = l.method("Default$" + name, "()V");
    EXPECT_NE(m, nullptr) << name;
    ran.output = ran.processor->run(l.shape(), m, nullptr, 1);
    return ran;
}

// Pushes the name before the value, matching the parameter order of the built-in, and returns the
// code object so that a call can be chained.
Code& setFloat(Code& c, const std::u16string& name, double value) {
    return c.pushString(name).pushFloat(value).builtin("set", "(S,D)V");
}

Code& setString(Code& c, const std::u16string& name, const std::u16string& value) {
    return c.pushString(name).pushString(value).builtin("set", "(S,S)V");
}

// The handler is a free function without state of its own, so the colour travels through this
// global. It keeps only the last value, and tests clear it before use.
std::wstring gColour;
void recordColour(srb::Processor&, const GC::RuleString& value) {
    gColour = *value;
}

} // namespace

TEST(MaterialEditsTest, FloatSetUsesTheCacheAndFallsThroughForUnknownNames) {
    srbasm::RuleFile rf;
    addLot(rf);
    {
        // Four sets reach the built-in: 0.5 is new, the second 0.5 repeats it, 0.25 is a new value
        // for the same name, and material.unknown is a name that the model declines. That makes
        // three model calls.
        Code& c = rf.function("twice", {}, {VT::Void}).code();
        setFloat(c, u"material.opacity", 0.5);
        setFloat(c, u"material.opacity", 0.5);
        setFloat(c, u"material.opacity", 0.25);
        setFloat(c, u"material.unknown", 2).ret();
    }
    const Loaded l = load(rf);
    const FakeModel model;
    const ScopedModel scoped(&model);
    const auto p = runFunction(l, "twice");
    ASSERT_EQ(p->error, 0) << errorText(p);
    EXPECT_EQ(model.floatCalls, 3); // the second 0.5 was a cache hit
    const auto& store = l.context->attributeStore;
    // A name that the model accepted must not appear in the attribute store as well.
    EXPECT_EQ(store.getType(L"material.opacity"), core::AttributeStore::NONE);
    // Stops on a mismatch, because the value lookup below makes sense only for a float attribute.
    ASSERT_EQ(store.getType(L"material.unknown"), core::AttributeStore::FLOAT);
    EXPECT_EQ(store.getFloatValue(store.lookup(p->result->attrIndexSet, L"material.unknown")), 2.0);
    EXPECT_EQ((*p).runCache->materialSetCache->floatEdits.size(), 2u);
}

TEST(MaterialEditsTest, StringSetErrorsColourAndReadOnlyNames) {
    srbasm::RuleFile rf;
    addLot(rf);
    {
        Code& c = rf.function("strings", {}, {VT::Void}).code();
        // Placed first on purpose of order: the sets after it still have to take effect, which
        // shows that the exception ended one edit and not the run.
        setString(c, u"material.bad", u"x");
        setString(c, u"material.name", u"brick");
        setString(c, u"material.name", u"brick");
        setString(c, u"material.color.rgb", u"#ff0000");
        setString(c, u"material.other", u"y").ret();
    }
    {
        Code& c = rf.function("colour", {}, {VT::Void}).code();
        setString(c, u"material.color.rgb", u"#00ff00").ret();
    }
    const Loaded l = load(rf);
    const FakeModel model;
    const ScopedModel scoped(&model);
    gColour.clear();
    {
        // The replacement lasts for this block only. The next block needs the same built-in
        // without a handler.
        const gnrtest::ScopedBuiltinHandler<srb::builtinId("color", "(S)V")> colour(&recordColour);
        const auto p = runFunction(l, "strings");
        ASSERT_EQ(p->error, 0) << errorText(p);
        ASSERT_EQ(p->record.srlErrors.size(), 1u);
        EXPECT_EQ(p->record.srlErrors[0]->level, 0);
        EXPECT_EQ(
            p->record.srlErrors[0]->message,
            L"[Method: 'Default$strings'] set(): Can not set material string attribute material.bad to 'x' (boom)");
        EXPECT_EQ(gColour, L"#ff0000");
        EXPECT_EQ(model.stringCalls, 4); // bad, name, color.rgb, other: the second name was a hit
        const auto& store = l.context->attributeStore;
        // The model declined both remaining names, but they part ways: material.other becomes a
        // string attribute, while material.color.rgb goes to the colour built-in and leaves no
        // attribute.
        EXPECT_EQ(store.getType(L"material.other"), core::AttributeStore::STRING);
        EXPECT_EQ(store.getType(L"material.color.rgb"), core::AttributeStore::NONE);
    }
    {
        // With the colour handler removed, the forwarded set fails the whole run. Two texts
        // result: the run's error names the colour built-in, and the recorded one names the method
        // and set().
        const gnrtest::ScopedBuiltinRemoval removed(srb::builtinId("color", "(S)V"));
        const auto p = runFunction(l, "colour");
        EXPECT_EQ(errorText(p), L"Built-in color(Ljava/lang/String;)V (id 34) is not yet built.");
        ASSERT_EQ(p->record.srlErrors.size(), 1u);
        EXPECT_EQ(p->record.srlErrors[0]->message,
                  L"[Method: 'Default$colour'] set(): built-in 34 (Ljava/lang/String;)V "
                  L"is not yet built, aborting operation.");
    }
}

TEST(MaterialEditsTest, AttributeListsWarnOnceForAnOddCount) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("empty", {}, {VT::Void}).code().ret();
    const Loaded l = load(rf);
    const FakeModel model;
    const ScopedModel scoped(&model);
    const auto p = runFunction(l, "empty");
    ASSERT_EQ(p->error, 0);
    // Edits made after the run work on its result shape and record into a fresh output.
    srb::Processor& q = *p;
    // Pushes a plain pointer to the shape owned by the run's output, so p has to stay alive while
    // q is used.
    q.pushShape(p->result.get());
    const auto s = [](const wchar_t* t) { return std::make_shared<const std::wstring>(t); };
    // Three entries form one pair of name and value plus a name without a value, which is dropped
    // with a warning.
    const std::vector<GC::RuleString> entries{s(L"material.name"), s(L"brick"), s(L"material.shader")};
    q.setMaterialAttributes(entries);
    q.setMaterialAttributes(entries);
    // The second, identical call adds neither a warning nor a model call.
    ASSERT_EQ(q.out().record.srlErrors.size(), 1u);
    EXPECT_EQ(q.out().record.srlErrors[0]->level, 1);
    EXPECT_EQ(q.out().record.srlErrors[0]->message,
              L"material has illegal size 3, should be multiple of 2 - ignoring last entry.");
    EXPECT_EQ(model.listCalls, 1);
    EXPECT_EQ(model.pairs, (std::vector<std::pair<std::wstring, std::wstring>>{{L"material.name", L"brick"}}));

    q.setMaterialColor({1, 0, 0});
    q.setMaterialColor({1, 0, 0});
    EXPECT_EQ(model.colorCalls, 1);

    // Static, so that the lambda can count without a capture. The assignment below resets it in
    // case the test is repeated in one process.
    static int setterCalls = 0;
    setterCalls = 0;
    const srb::Processor::MaterialTextureSetter setter =
        [](util::Material&, const std::shared_ptr<const util::Texture>&, const std::wstring&) { ++setterCalls; };
    q.setMaterialTexture(L"material.bumpmap", L"a.png", setter);
    q.setMaterialTexture(L"material.bumpmap", L"a.png", setter);
    q.setMaterialTexture(L"material.bumpmap", L"b.png", setter);
    // The second a.png is a repeat; b.png is a new value for the same key and reaches the setter
    // again. FakeModel returns no texture data, and the setter is called all the same.
    EXPECT_EQ(setterCalls, 2);
}

TEST(MaterialEditsTest, WithoutAnInstalledModelTheBuiltInOneSetsTheMaterial) {
    core::defineBuiltinShader();
    srbasm::RuleFile rf;
    addLot(rf);
    {
        Code& c = rf.function("red", {}, {VT::Void}).code();
        setFloat(c, u"material.color.r", 0.25);
        setString(c, u"material.name", u"brick");
        setString(c, u"material.color.rgb", u"#ff0000").ret();
    }
    const Loaded l = load(rf);
    // A null model selects the built-in one, as the next check confirms.
    const ScopedModel none(nullptr);
    EXPECT_EQ(srb::materialEditModel(), &srb::builtinMaterialEditModel());
    gColour.clear();
    const gnrtest::ScopedBuiltinHandler<srb::builtinId("color", "(S)V")> colour(&recordColour);
    const auto p = runFunction(l, "red");
    ASSERT_EQ(p->error, 0) << errorText(p);
    EXPECT_EQ(p->result->material.color_r(), 0.25);
    EXPECT_EQ(*p->result->material.findString(core::builtinShaderKeyIndex()[21]), L"brick");
    EXPECT_EQ(gColour, L"#ff0000"); // no string setter: the colour operation
    EXPECT_TRUE(p->record.srlErrors.empty());
    const auto& store = l.context->attributeStore;
    // All three names were taken by the material or the colour built-in, so none may have become
    // an attribute.
    for (const wchar_t* name : {L"material.color.r", L"material.name", L"material.color.rgb"})
        EXPECT_EQ(store.getType(name), core::AttributeStore::NONE);
}
