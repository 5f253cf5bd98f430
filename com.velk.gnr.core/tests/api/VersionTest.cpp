/*
 * Checks the version record that the library shares across the process, and the ownership of texts
 * in copies of it. The first test compares the record's fields with fixed values, so a version
 * change has to be repeated here. The others check the form of the build date and that copies
 * outlive their source.
 */
#include "gnr/Version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Version, ProcessWideRecord) {
    const gnr::Version* v = gnr::getVersion();
    ASSERT_NE(v, nullptr);
    // Repeated calls must return the same record, not a fresh one.
    EXPECT_EQ(gnr::getVersion(), v);
    EXPECT_EQ(v->versionMajor, 2);
    EXPECT_EQ(v->versionMinor, 7);
    EXPECT_EQ(v->versionBuild, 8538);
    EXPECT_STREQ(v->name, "com.velk.gnr.core");
    EXPECT_STREQ(v->fullName, "com.velk.gnr.core 2.7.8538");
    EXPECT_STREQ(v->version, "2.7.8538");
    EXPECT_STREQ(v->versionW, L"2.7.8538");
    EXPECT_STREQ(v->fullNameW, L"com.velk.gnr.core 2.7.8538");
    EXPECT_STREQ(v->buildOS, "linux");
    EXPECT_STREQ(v->buildArch, "x86_64");
    EXPECT_STREQ(v->buildConfig, "GNR_BC_REL"); // the presets build RelWithDebInfo
    // `rfind` with position 0 can match only at the start, so this is a prefix test that leaves
    // the rest of the toolchain text open.
    EXPECT_EQ(std::string(v->buildToolchain).rfind("GNR_TC_GCC", 0), 0u);
    EXPECT_EQ(v->srlVersionMajor, 2022);
    EXPECT_EQ(v->srlVersionMinor, 1);
    EXPECT_STREQ(v->srlVersion, "2022.1");
    EXPECT_STREQ(v->srlVersionW, L"2022.1");
    EXPECT_EQ(v->srlcVersionMajor, 1);
    EXPECT_EQ(v->srlcVersionMinor, 19);
    EXPECT_STREQ(v->srlcVersion, "1.19.4.qualifier");
    EXPECT_STREQ(v->srlcVersionW, L"1.19.4.qualifier");
}

TEST(Version, BuildDateHasTheWeekdayDateTimeForm) {
    // "Tue 10/04/2022 03:51 PM"
    const std::string date = gnr::getVersion()->buildDate;
    ASSERT_EQ(date.size(), 23u) << date;
    // `a` stands for a letter and `d` for a digit; other characters must match exactly. The size
    // check above keeps the indexing in range.
    const std::string shape = "aaa dd/dd/dddd dd:dd aa";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[i]))) << date;
        else if (shape[i] == 'a')
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(date[i]))) << date;
        else
            EXPECT_EQ(date[i], shape[i]) << date;
    }
    // Index 21 is where the last two of the 23 characters begin.
    const std::string ampm = date.substr(21);
    EXPECT_TRUE(ampm == "AM" || ampm == "PM") << date;
    // Widening one char at a time works because the checked form is plain ASCII.
    EXPECT_STREQ(gnr::getVersion()->buildDateW, std::wstring(date.begin(), date.end()).c_str());
}

TEST(Version, CopiesOwnTheirTexts) {
    gnr::Version empty;
    EXPECT_EQ(empty.srlVersion, nullptr);
    EXPECT_EQ(empty.versionMajor, 0);
    {
        gnr::Version copy(*gnr::getVersion());
        // Compares addresses, not contents: a copy needs its own storage, or destroying it would
        // affect the shared record.
        EXPECT_NE(copy.srlVersion, gnr::getVersion()->srlVersion);
        EXPECT_STREQ(copy.srlVersion, "2022.1");
        EXPECT_STREQ(copy.srlcVersionW, L"1.19.4.qualifier");
        empty = copy;
        // Self-assignment must keep the texts intact; releasing the old ones before copying would
        // read freed memory.
        copy = copy;
        EXPECT_STREQ(copy.srlVersionW, L"2022.1");
    }
    // The copy is gone; the assigned record and the process-wide one still hold their texts.
    EXPECT_STREQ(empty.srlVersion, "2022.1");
    EXPECT_STREQ(gnr::getVersion()->srlVersion, "2022.1");
}
