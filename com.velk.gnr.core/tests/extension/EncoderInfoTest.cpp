/*
 * Tests encoder infos and the builder that makes them: defaults, getters with their status, misuse
 * of the builder, validation of options and the life of copies. The builder collects values into a
 * prototype, and create hands out an info that the caller must destroy. Validation completes the
 * caller's options from the defaults, lets the validator correct them and returns new maps for
 * values and states. The order of builder calls matters: annotations need their keys to exist, and
 * a validator set before the default options already takes part in forming the initial states.
 */
#include "ExtensionTestSupport.h"

#include "extension/EncoderInfoImpl.h"

#include "gnr/AttributeMap.h"
#include "gnrx/AnnotationBuilder.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using exttest::makeMap;

namespace {

// Disables "b" and rewrites "c", as a codec's validator completes its options.
class DisablingValidator : public gnrx::EncodeOptionsValidator {
public:
    // The options are read from one object and corrected through another, so the validator still
    // sees "c-default" while it replaces that value in the builder.
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override {
        // The null check comes first because a std::wstring must not be built from a null pointer.
        seenC = options->getString(L"c") != nullptr ? options->getString(L"c") : L"";
        states->setState(L"b", gnrx::OptionStates::DISABLED);
        builder->setString(L"c", L"rewritten");
    }
    // Keeps the value from the latest call, so the test can tell what the validator was shown.
    std::wstring seenC;
};

// Changes an option before it throws, so a test can see that the half-finished result is not
// handed out.
class ThrowingValidator : public gnrx::EncodeOptionsValidator {
public:
    explicit ThrowingValidator(bool statusException) : mStatusException(statusException) {}
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>&,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>&) override {
        builder->setString(L"c", L"half-done");
        if (mStatusException)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "bad option");
        throw std::runtime_error("validator broke");
    }

private:
    bool mStatusException;
};

// Makes a new map on each call. The tests pass it to a builder and do not destroy it themselves.
const gnr::AttributeMap* defaultsABC() {
    return makeMap([](gnr::AttributeMapBuilder& b) {
        b.setFloat(L"a", 1.0);
        b.setBool(L"b", true);
        b.setString(L"c", L"c-default");
    });
}

using InfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;
using MapPtr = std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer>;

// Gives access to the states, the validator and the key checks of the implementation class. The
// cast is to a reference, so another class behind the interface would throw std::bad_cast instead
// of giving null.
const core::EncoderInfoImpl& impl(const InfoPtr& info) {
    return dynamic_cast<const core::EncoderInfoImpl&>(*info);
}

} // namespace

TEST(EncoderInfo, NewInfoHasItsDefaults) {
    gnrx::EncoderInfoBuilder builder;
    InfoPtr info(builder.create());
    gnr::Status status = gnr::STATUS_OK;

    // An unset ID answers an empty string, not null, and it is the status that tells the caller it
    // was never given.
    EXPECT_STREQ(info->getID(&status), L"");
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    info->getName(&status);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(info->getMerit(&status), 1000.0);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(info->getType(&status), gnr::CT_UNDEFINED);
    // Empty extensions are a valid answer with STATUS_OK, unlike an empty ID or name.
    EXPECT_STREQ(info->getExtensions(&status), L"");
    EXPECT_EQ(status, gnr::STATUS_OK);

    // Starts at 99 so that the zero below must have been written by the call.
    size_t count = 99;
    EXPECT_EQ(info->getIconLines(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // Without a place for the count the result could not be used, so the call is refused.
    EXPECT_EQ(info->getIconLines(nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);

    count = 99;
    info->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 0u);
    count = 99;
    info->getInitialShapeAttributeKeys(&count);
    EXPECT_EQ(count, 0u);
}

TEST(EncoderInfo, GettersAnswerWithTheirStatus) {
    gnrx::EncoderInfoBuilder builder;
    builder.setID(L"com.test.Enc");
    builder.setType(gnr::CT_GEOMETRY);
    builder.setMerit(5.5);
    builder.setIcon("icon-1");
    builder.setIcon(nullptr); // keeps the icon
    builder.setIcon("icon-2");
    // Set before the annotation below, which refers to the key "a".
    builder.setDefaultOptions(defaultsABC());
    builder.setInitialShapeAttributes(makeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"/enc/name", L"x"); }));
    builder.addAnnotation(L"a", gnrx::AnnotationBuilder::createAnnotation(L"@Hidden"));
    InfoPtr info(builder.create());

    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_STREQ(info->getID(&status), L"com.test.Enc");
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(info->getMerit(), 5.5);

    size_t count = 0;
    const char* const* icons = info->getIconLines(&count, &status);
    // Two icons were set and one line remains: a later icon replaces the earlier one, and null
    // changes nothing.
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(icons[0], "icon-2");

    struct TypeCase {
        const wchar_t* key;
        gnr::Attributable::PrimitiveType type;
        gnr::Status status;
    };
    // The "/enc/" prefix decides which map is asked. The key "name" is therefore looked up among
    // the options and "/enc/a" among the shape attributes, and neither is found there.
    const TypeCase typeCases[] = {
        {L"a", gnr::Attributable::PT_FLOAT, gnr::STATUS_OK},
        {L"c", gnr::Attributable::PT_STRING, gnr::STATUS_OK},
        {L"/enc/name", gnr::Attributable::PT_STRING, gnr::STATUS_OK},
        {L"name", gnr::Attributable::PT_UNDEFINED, gnr::STATUS_KEY_NOT_FOUND},   // only under "/enc/"
        {L"/enc/a", gnr::Attributable::PT_UNDEFINED, gnr::STATUS_KEY_NOT_FOUND}, // asked of the attributes
    };
    for (const auto& c : typeCases) {
        EXPECT_EQ(info->getOptionType(c.key, &status), c.type) << c.key;
        EXPECT_EQ(status, c.status) << c.key;
    }
    // The type of "b" comes from the default value true.
    EXPECT_EQ(impl(info).getKeyType(L"b"), gnr::Attributable::PT_BOOL);

    EXPECT_EQ(info->getAnnotationCount(L"a", &status), 1u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The option "b" exists but has no annotations, which is reported as KEY_NOT_FOUND with a
    // count of 0.
    EXPECT_EQ(info->getAnnotationCount(L"b", &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_KEY_NOT_FOUND);
    EXPECT_NE(info->getAnnotation(L"a", 0, &status), nullptr);
    // One annotation means that index 0 is the last. An index past the end gives ILLEGAL_VALUE, so
    // it can be told from a key without annotations.
    EXPECT_EQ(info->getAnnotation(L"a", 1, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(info->getAnnotation(L"b", 0, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_KEY_NOT_FOUND);
}

TEST(EncoderInfoBuilder, MisuseThrowsWithItsText) {
    gnrx::EncoderInfoBuilder builder;
    try {
        builder.setDefaultOptions(nullptr);
        // Reached if nothing was thrown. FAIL records the failure and returns from the test; it
        // does not throw, so the handler below cannot swallow it.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "default options must not be null");
    }
    // One extension without the leading dot and one that is empty, where there is no first
    // character to look at.
    for (const wchar_t* extension : {L"obj", L""}) {
        try {
            builder.setExtension(extension);
            FAIL() << extension;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "file extension must begin with a '.'");
        }
    }

    // Gives the builder keys to search, so the refusal below is due to the unknown key and not to
    // an empty map.
    builder.setDefaultOptions(defaultsABC());
    try {
        builder.addAnnotation(L"gr\u00fcn", gnrx::AnnotationBuilder::createAnnotation(L"@Hidden"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The wide key appears as UTF-8 in the message: U+00FC becomes the bytes C3 BC. The letter
        // n can follow the escape directly because it is not a hexadecimal digit.
        EXPECT_STREQ(e.what(), "cannot annotate key 'gr\xC3\xBCn', it was not found in the options nor in the "
                               "initial shape attributes.");
    }
    // Annotations refer to keys of either map.
    builder.setInitialShapeAttributes(makeMap([](gnr::AttributeMapBuilder& b) { b.setBool(L"/enc/flag", true); }));
    // Accepted because the key is now among the initial shape attributes; the next line uses one
    // from the default options.
    EXPECT_NO_THROW(builder.addAnnotation(L"/enc/flag", gnrx::AnnotationBuilder::createAnnotation(L"@Hidden")));
    EXPECT_NO_THROW(builder.addAnnotation(L"c", gnrx::AnnotationBuilder::createAnnotation(L"@Hidden")));
}

TEST(EncoderInfoBuilder, ReservedKeyPrefixIsRefusedAfterAnErrorLine) {
    exttest::RecordingHandler log;
    gnrx::EncoderInfoBuilder builder;
    // Valid defaults first, so the end of the test can tell which parts a refused call has
    // replaced and which it has left.
    builder.setDefaultOptions(defaultsABC());

    try {
        // Option keys must not begin with "/enc/", while shape attribute keys must. The exception
        // leaves the call after the map was stored but before the option states are renewed.
        builder.setDefaultOptions(makeMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/enc/x", 1); }));
        FAIL();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_KEY_NOT_SUPPORTED);
    }
    try {
        builder.setInitialShapeAttributes(makeMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"name", 1); }));
        FAIL();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_KEY_NOT_SUPPORTED);
    }
    const std::vector<std::wstring> expected = {L"encoder option key '/enc/x' must not start with /enc/",
                                                L"initial shape attribute key 'name' must start with /enc/"};
    // Each refusal logs one line that names the key, in the order of the two calls.
    EXPECT_EQ(log.lines(gnr::LOG_ERROR), expected);

    // Both maps stay stored; the option states are still those of the earlier defaults.
    InfoPtr info(builder.create());
    size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    EXPECT_EQ(exttest::keysOf(keys, count), std::vector<std::wstring>{L"/enc/x"});
    keys = info->getInitialShapeAttributeKeys(&count);
    EXPECT_EQ(exttest::keysOf(keys, count), std::vector<std::wstring>{L"name"});
    // The states still describe a, b and c although the stored options now hold just "/enc/x", so
    // the two do not belong together after a refused call.
    EXPECT_EQ(impl(info).optionStates()->getKeys(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(EncoderInfo, ValidationCompletesCorrectsAndReportsStates) {
    // Kept in a local pointer as well, so that seenC can be read after the validation.
    auto validator = std::make_shared<DisablingValidator>();
    gnrx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(defaultsABC());
    builder.setValidator(validator); // after the defaults: all options start ENABLED
    InfoPtr info(builder.create());

    MapPtr options(makeMap([](gnr::AttributeMapBuilder& b) {
        b.setFloat(L"a", 2.0);
        b.setString(L"b", L"oops"); // mistyped: keeps the caller's type
        b.setInt(L"x", 7);          // unknown: dropped
    }));
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(options.get(), &validated, &states), gnr::STATUS_OK);
    // The caller owns both result maps. Handing them to smart pointers before the first check
    // frees them on each way out of the test.
    MapPtr validatedOwner(validated), statesOwner(states);

    // The result has exactly the keys of the defaults: "x" is dropped and "c", which the caller
    // left out, is filled in.
    EXPECT_EQ(exttest::keySet(*validated), (std::set<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(validated->getFloat(L"a"), 2.0);
    EXPECT_EQ(validated->getType(L"b"), gnr::Attributable::PT_STRING);
    // The default for "b" is a bool, yet the caller's string survives: validation does not convert
    // or replace a value of the wrong type.
    EXPECT_STREQ(validated->getString(L"b"), L"oops");
    EXPECT_STREQ(validated->getString(L"c"), L"rewritten");
    EXPECT_EQ(validator->seenC, L"c-default"); // the snapshot holds the completed options

    EXPECT_EQ(exttest::keySet(*states), (std::set<std::wstring>{L"a", L"b", L"c"}));
    // The states are returned as a string map under the plain option keys, without the "_state"
    // ending used in the XML.
    EXPECT_STREQ(states->getString(L"a"), L"ENABLED");
    EXPECT_STREQ(states->getString(L"b"), L"DISABLED");
    EXPECT_STREQ(states->getString(L"c"), L"ENABLED");

    // The info's own states never change through validation.
    EXPECT_EQ(impl(info).optionStates()->getState(L"b"), gnrx::OptionStates::ENABLED);

    // A null options map starts from the defaults; the state out-pointer may be null.
    const gnr::AttributeMap* fromDefaults = nullptr;
    // The validator also runs on plain defaults, which is why "c" comes back rewritten below.
    ASSERT_EQ(info->createValidatedOptionsAndStates(nullptr, &fromDefaults, nullptr), gnr::STATUS_OK);
    MapPtr fromDefaultsOwner(fromDefaults);
    EXPECT_EQ(fromDefaults->getFloat(L"a"), 1.0);
    EXPECT_TRUE(fromDefaults->getBool(L"b"));
    EXPECT_STREQ(fromDefaults->getString(L"c"), L"rewritten");
}

TEST(EncoderInfo, ValidationWithoutValidatorGivesTheDefaultsForNull) {
    gnrx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(defaultsABC());
    InfoPtr info(builder.create());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(nullptr, &validated, &states), gnr::STATUS_OK);
    MapPtr validatedOwner(validated), statesOwner(states);
    // With no validator and no options given, the result equals the defaults and the option stays
    // ENABLED.
    EXPECT_EQ(validated->getFloat(L"a"), 1.0);
    EXPECT_TRUE(validated->getBool(L"b"));
    EXPECT_STREQ(validated->getString(L"c"), L"c-default");
    EXPECT_STREQ(states->getString(L"b"), L"ENABLED");

    // Nowhere to put the result: refused before any work.
    EXPECT_EQ(info->createValidatedOptionsAndStates(nullptr, nullptr, nullptr), gnr::STATUS_ILLEGAL_VALUE);
}

TEST(EncoderInfo, ValidatorSetBeforeTheDefaultsShapesTheInitialStates) {
    gnrx::EncoderInfoBuilder builder;
    // Set before the defaults on purpose: setDefaultOptions then runs the validator once to find
    // the initial states.
    builder.setValidator(std::make_shared<DisablingValidator>());
    builder.setDefaultOptions(defaultsABC());
    InfoPtr info(builder.create());
    // No validation was requested on this info, so DISABLED can only come from the run inside
    // setDefaultOptions.
    EXPECT_EQ(impl(info).optionStates()->getState(L"b"), gnrx::OptionStates::DISABLED);
    size_t count = 0;
    info->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 3u);
    // Its corrections to the values were discarded.
    const gnr::AttributeMap* validated = nullptr;
    // Removing the validator lets the stored defaults be seen as they are; with it, "c" would be
    // rewritten on each validation.
    builder.setValidator(nullptr);
    InfoPtr plain(builder.create());
    ASSERT_EQ(plain->createValidatedOptionsAndStates(nullptr, &validated, nullptr), gnr::STATUS_OK);
    MapPtr owner(validated);
    EXPECT_STREQ(validated->getString(L"c"), L"c-default");
}

// No exception may cross the interface. A StatusException keeps its own status, any other standard
// exception becomes UNSPECIFIED_ERROR, and both leave a line in the log.
TEST(EncoderInfo, ThrowingValidatorBecomesTheStatus) {
    struct Case {
        bool statusException;
        gnr::Status expected;
        std::wstring logged;
    };
    // The logged text of a StatusException puts the description of its status before the message,
    // as in "Illegal value. bad option"; a runtime_error shows its message alone.
    const Case cases[] = {
        {true, gnr::STATUS_ILLEGAL_VALUE,
         L"EncoderInfoImpl::createValidatedOptionsAndStates failed, exception caught: 'Illegal value. bad option'"},
        {false, gnr::STATUS_UNSPECIFIED_ERROR,
         L"EncoderInfoImpl::createValidatedOptionsAndStates failed, exception caught: 'validator broke'"},
    };
    for (const auto& c : cases) {
        exttest::RecordingHandler log;
        gnrx::EncoderInfoBuilder builder;
        builder.setDefaultOptions(defaultsABC());
        // Set after the defaults, since setDefaultOptions would otherwise run it and meet the
        // exception while the builder is still being filled.
        builder.setValidator(std::make_shared<ThrowingValidator>(c.statusException));
        InfoPtr info(builder.create());
        const gnr::AttributeMap* validated = nullptr;
        const gnr::AttributeMap* states = nullptr;
        EXPECT_EQ(info->createValidatedOptionsAndStates(nullptr, &validated, &states), c.expected);
        // The validator had already written "half-done", but the caller's pointers stay null, so
        // there is nothing to use or destroy after a failure.
        EXPECT_EQ(validated, nullptr);
        EXPECT_EQ(states, nullptr);
        const auto errors = log.lines(gnr::LOG_ERROR);
        // front() on an empty list is undefined, so the test ends here if nothing was logged.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), c.logged);
    }
}

TEST(EncoderInfo, OptionKeysMatchOnlyTheExactKeySet) {
    gnrx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(defaultsABC());
    InfoPtr info(builder.create());
    const auto& encoderInfo = impl(info);

    // The same three keys in another order and all as int, though the defaults are a float, a bool
    // and a string: only the set of names counts.
    MapPtr exact(makeMap([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"c", 1); // types do not matter
        b.setInt(L"a", 1);
        b.setInt(L"b", 1);
    }));
    // Contains each required key and one more, so a check that merely looked for the required keys
    // would wrongly accept it.
    MapPtr extra(makeMap([](gnr::AttributeMapBuilder& b) {
        for (const wchar_t* key : {L"a", L"b", L"c", L"x"})
            b.setInt(key, 1);
    }));
    MapPtr missing(makeMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"a", 1); }));

    // Starts recording after the maps and the info exist, so the debug lines come from the
    // comparisons alone.
    exttest::RecordingHandler log;
    EXPECT_TRUE(encoderInfo.optionKeysMatch(exact.get()));
    EXPECT_TRUE(log.lines(gnr::LOG_DEBUG).empty());
    // Null is a mismatch too, but it logs nothing: the expected lines below hold two reports, for
    // the missing and the extra map.
    EXPECT_FALSE(encoderInfo.optionKeysMatch(nullptr));
    EXPECT_FALSE(encoderInfo.optionKeysMatch(missing.get()));
    EXPECT_FALSE(encoderInfo.optionKeysMatch(extra.get()));

    const std::vector<std::wstring> expected = {L"Encoder option keys do not match required key set!",
                                                L"Expected keys:",
                                                L"a",
                                                L"b",
                                                L"c",
                                                L"Current keys:",
                                                L"a", // the missing map
                                                L"Encoder option keys do not match required key set!",
                                                L"Expected keys:",
                                                L"a",
                                                L"b",
                                                L"c",
                                                L"Current keys:",
                                                L"a",
                                                L"b",
                                                L"c",
                                                L"x"};
    // Compares the lines in order, so the two calls above may not be swapped. The keys are listed
    // in ascending order within each report.
    EXPECT_EQ(log.lines(gnr::LOG_DEBUG), expected);
}

TEST(EncoderInfo, CopiesOutliveTheirSource) {
    auto validator = std::make_shared<DisablingValidator>();
    // Held by a pointer so that the builder can be destroyed in the middle of the test, while the
    // infos it made live on.
    auto builder = std::make_unique<gnrx::EncoderInfoBuilder>();
    builder->setID(L"com.test.Enc");
    builder->setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".a", L".b"}));
    builder->setIcon("icon");
    builder->setDefaultOptions(defaultsABC());
    builder->setValidator(validator);
    builder->addAnnotation(L"a", gnrx::AnnotationBuilder::createAnnotation(L"@Order", L"", 2.5));
    InfoPtr first(builder->create());
    // Hands out an info and empties the builder; the first info, made earlier, must not notice.
    InfoPtr second(builder->createAndReset());
    builder.reset(); // destroys the prototype and its maps and annotations

    // Option states and validator are shared; everything else is the copy's own.
    EXPECT_EQ(impl(first).optionStates(), impl(second).optionStates());
    // The info refers to the very validator that was set, not to a copy of it.
    EXPECT_EQ(impl(first).validator(), validator);

    // A copy of a copy. Its source is destroyed on the next line, so what the loop reads from the
    // third info has to be its own or shared.
    InfoPtr third(new core::EncoderInfoImpl(impl(second)));
    second.reset();
    for (const InfoPtr* info : {&first, &third}) {
        EXPECT_STREQ((*info)->getID(), L"com.test.Enc");
        EXPECT_STREQ((*info)->getExtensions(), L".a;.b;");
        size_t count = 0;
        EXPECT_STREQ((*info)->getIconLines(&count)[0], "icon");
        (*info)->getDefaultOptionKeys(&count);
        EXPECT_EQ(count, 3u);
        const gnr::Annotation* order = (*info)->getAnnotation(L"a", 0);
        // Stops before the annotation is dereferenced below.
        ASSERT_NE(order, nullptr);
        EXPECT_STREQ(order->getName(), L"@Order");
        EXPECT_EQ(order->getArgument(0)->getFloat(), 2.5);
    }
    // Equal content but different objects: each info destroys its own annotations, so a shared one
    // would be released twice.
    EXPECT_NE(first->getAnnotation(L"a", 0), third->getAnnotation(L"a", 0));
}

TEST(EncoderInfoBuilder, CreateAndResetStartsAfresh) {
    gnrx::EncoderInfoBuilder builder;
    builder.setID(L"id");
    builder.setMerit(3.0);
    builder.setDefaultOptions(defaultsABC());
    // The reset must reach the plain fields, the maps and the option states alike; the second info
    // shows one of each.
    InfoPtr first(builder.createAndReset());
    InfoPtr second(builder.create());
    EXPECT_STREQ(first->getID(), L"id");
    EXPECT_STREQ(second->getID(), L"");
    EXPECT_EQ(second->getMerit(), 1000.0);
    // Set to a value other than the expected one, so an untouched count would be noticed.
    size_t count = 99;
    second->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 0u);
    // States left over from the old defaults would name options that the new info does not have.
    EXPECT_TRUE(impl(second).optionStates()->getKeys().empty());
}

TEST(OptionStates, KeysAreFixed) {
    gnrx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(defaultsABC());
    InfoPtr info(builder.create());
    // Binds to the shared states of the info itself, not to the working copy that a validation
    // would use.
    const auto& states = impl(info).optionStates();
    try {
        // The keys were fixed when the defaults were set. Reading an unknown one throws instead of
        // answering some default state.
        states->getState(L"x");
        FAIL();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_KEY_NOT_FOUND);
    }
    EXPECT_THROW(states->setState(L"x", gnrx::OptionStates::HIDDEN), gnrx::StatusException);
    // The refused setState must not have added its key, so there are still the three from the
    // defaults.
    EXPECT_EQ(states->getKeys().size(), 3u);
}
