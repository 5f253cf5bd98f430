#include "gnrx/Extension.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using gnrx::Extension;

TEST(ExtensionTypes, EveryExtensionTypeRoundTripsThroughItsText) {
    const std::vector<std::wstring> names = {L"undefined", L"streamadaptor", L"resolvemapprovider", L"encoder",
                                             L"decoder"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto type = static_cast<Extension::ExtensionType>(i);
        EXPECT_EQ(Extension::toString(type), names[i]);
        EXPECT_EQ(Extension::toExtensionType(names[i]), type);
    }
}

TEST(ExtensionTypes, EveryContentTypeRoundTripsThroughItsText) {
    const std::vector<std::wstring> names = {L"undefined", L"geometry",     L"material", L"texture",  L"shader",
                                             L"srb",       L"initialshape", L"srlerror", L"srlprint", L"srlreport",
                                             L"attribute", L"shapetree",    L"string",   L"table"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto type = static_cast<gnr::ContentType>(i);
        EXPECT_EQ(Extension::toString(type), names[i]);
        EXPECT_EQ(Extension::toContentType(names[i]), type);
    }
}

TEST(ExtensionTypes, UnknownNamesAnswerOnePastTheLastValue) {
    EXPECT_EQ(Extension::toExtensionType(L"Streamadaptor"), 5);
    EXPECT_EQ(Extension::toExtensionType(L"Decoder"), 5);
    EXPECT_EQ(Extension::toExtensionType(L"decoder "), 5);
    EXPECT_EQ(Extension::toExtensionType(L""), 5);
    EXPECT_EQ(Extension::toContentType(L"Table"), 14);
    EXPECT_EQ(Extension::toContentType(L"tab"), 14);
    EXPECT_EQ(Extension::toContentType(L""), 14);
}

TEST(ExtensionTypes, OutOfRangeValuesAreRefused) {
    for (const int value : {-1, 5, 6, -2147483647 - 1, 2147483647}) {
        try {
            Extension::toString(static_cast<Extension::ExtensionType>(value));
            ADD_FAILURE() << value;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "extension type is out of range");
        }
    }
    for (const int value : {-1, 14, 15, -2147483647 - 1}) {
        try {
            Extension::toString(static_cast<gnr::ContentType>(value));
            ADD_FAILURE() << value;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "content type is out of range");
        }
    }
    EXPECT_EQ(Extension::toString(static_cast<gnr::ContentType>(13)), L"table");
}

TEST(ExtensionTypes, TextsAreReferencesToOneTable) {
    EXPECT_EQ(&Extension::toString(Extension::ET_ENCODER), &Extension::toString(Extension::ET_ENCODER));
    EXPECT_EQ(&Extension::toString(gnr::CT_SRB), &Extension::toString(gnr::CT_SRB));
}
