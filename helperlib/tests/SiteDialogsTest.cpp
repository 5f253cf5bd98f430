#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "ScriptedUI.h"
#include "gnrtest/TempDir.h"
#include "helperlib/portal/AddWebsiteDlg.h"
#include "helperlib/signon/ManageSitesDlg.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "webtest/Environment.h"

#include <settingsstore/SettingsStore.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The loopback hosts of these tests are SignOnTest.cpp's: their portals serve nothing, so their
// requests end at once.
using namespace TervixFileHelperLibEx;
using helperlibtest::ScriptedDialog;

namespace {

constexpr const char* PORTALS = "SOFTWARE\\VELK\\Tervix Online\\Portals";
constexpr const char* SIGN_IN = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\";
constexpr const char* CONNECTION = "Software\\VELK\\Tervix Connection\\";
constexpr const char16_t* DEFAULT = u"https://www.default.test/";
constexpr const char16_t* TEXT_106 = u"还有未填写的字段。";
constexpr const char16_t* TEXT_107 = u"此项已作为 Portal for Tervix 存在";
constexpr const char16_t* TEXT_119 =
    u"无法连接到所选的 Portal for Tervix.\r\n\r\n请检查 URL，然后重试。如果 URL 正确，可能是站点处于离线状态。";
constexpr const char16_t* CAPTION_110 = u"警告";
constexpr int SITES = CManageSitesDlg::IDC_SITES;
constexpr UINT ICON_MASK = 0xF0;
constexpr UINT WARNING_ICON = 0x30;

using Stored = std::vector<std::optional<std::string>>;
using Lines = std::vector<std::u16string>;

class SiteDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        helpertest::isolateEnvironment(dir.path(), dir / "record.txt");
        helperlib::setProtectionKeySource(&keys);
        settingsstore::createKey(helperlib::ONLINE_KEY);
        settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::DEFAULT_SITE_ADDRESS_VALUE,
                                   "https://www.default.test/");
        settingsstore::createKey(CONNECTION);
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        settingsstore::createKey(SIGN_IN);
        // The stand-in companion answers every portal check and switch.
        std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
        std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection",
                                   std::filesystem::copy_options::overwrite_existing);
        verdict(1);
    }
    void TearDown() override { helperlib::setProtectionKeySource(nullptr); }

    static void verdict(int v) { ::setenv("FAKE_COMPANION_PORTAL_VERDICT", std::to_string(v).c_str(), 1); }
    static void store(const std::vector<std::pair<int, std::string>>& values) {
        settingsstore::createKey(PORTALS);
        for (const auto& [n, value] : values)
            settingsstore::writeString(PORTALS, "URL" + std::to_string(n), value);
    }
    static Stored stored(int count) {
        Stored out;
        for (int n = 0; n < count; ++n)
            out.push_back(
                settingsstore::readString(settingsstore::Hive::CurrentUser, PORTALS, "URL" + std::to_string(n)));
        return out;
    }
    static std::optional<std::string> home() {
        return settingsstore::readString(settingsstore::Hive::CurrentUser, SIGN_IN, "HomeServerURIFile");
    }
    static bool enabled(const ScriptedDialog& d, int id) { return d.window().enabled(id); }
    // Connect, Properties, Remove enabled.
    static std::array<bool, 3> buttons(const ScriptedDialog& d) {
        return {enabled(d, IDOK), enabled(d, CManageSitesDlg::IDC_PROPERTIES), enabled(d, CManageSitesDlg::IDC_REMOVE)};
    }
    // Runs the portal object's dialog with the script of dialog 287.
    HRESULT runPortalDialog(helperlibtest::ScriptedProvider::Script script) {
        ui.scriptFor[CManageSitesDlg::IDD] = std::move(script);
        CPortal portal;
        portal.Load();
        return portal.DoModal(nullptr);
    }

    gnrtest::TempDir dir;
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
};

TEST_F(SiteDialogs, AnEmptyStoreShowsTheDefaultWhichConnects) {
    Lines shown;
    std::array<bool, 3> before{}, selected{};
    const HRESULT hr = runPortalDialog([&](ScriptedDialog& d) {
        shown = d.window().lines(SITES);
        before = buttons(d);
        d.select(SITES, 0);
        selected = buttons(d);
        d.click(IDOK);
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(shown, Lines{DEFAULT});
    // The current portal (the default) is the first line beginning with it: it starts selected.
    EXPECT_EQ(ui.afterInit->selection(SITES), 0);
    EXPECT_EQ(before, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(selected, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(home(), "https://www.default.test/tervixuris.xml");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(stored(1), Stored{std::nullopt});
}

TEST_F(SiteDialogs, AGapEndsTheListAndClosingRewritesWhatWasShown) {
    store({{0, "https://a.test/p/"}, {1, "https://b.test/"}, {3, "https://x.test/three/"}});
    Lines shown;
    const HRESULT hr = runPortalDialog([&](ScriptedDialog& d) {
        shown = d.window().lines(SITES);
        // Removed in the dialog only: closing stores it.
        d.select(SITES, 1);
        d.click(CManageSitesDlg::IDC_REMOVE);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(shown, (Lines{DEFAULT, u"https://a.test/p/", u"https://b.test/"}));
    EXPECT_EQ(stored(4), (Stored{"https://b.test/", std::nullopt, std::nullopt, "https://x.test/three/"}));
    EXPECT_EQ(home(), std::nullopt);
}

TEST_F(SiteDialogs, AStoredDefaultLineCannotBeEditedOrRemoved) {
    store({{0, "https://WWW.default.test/"}, {1, "https://a.test/"}});
    std::array<bool, 3> defaultLine{}, other{}, none{};
    // The dialog itself: the portal object's own save would drop the stored default first.
    CManageSitesDlg dialog;
    ui.scriptFor[CManageSitesDlg::IDD] = [&](ScriptedDialog& d) {
        d.select(SITES, 1);
        defaultLine = buttons(d);
        d.select(SITES, 2);
        other = buttons(d);
        d.select(SITES, -1);
        none = buttons(d);
        d.click(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.afterInit->lines(SITES), (Lines{DEFAULT, u"https://WWW.default.test/", u"https://a.test/"}));
    EXPECT_EQ(defaultLine, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(other, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(none, (std::array<bool, 3>{false, false, false}));
}

TEST_F(SiteDialogs, OpeningSelectsTheFirstLineBeginningWithTheCurrentPortal) {
    store({{0, "https://b.test/"}, {1, "https://a.test/p/deeper/"}, {2, "https://a.test/p/"}});
    settingsstore::writeString(SIGN_IN, "HomeServerURIFile", "https://a.test/p/tervixuris.xml");
    runPortalDialog([](ScriptedDialog& d) { d.click(IDCANCEL); });
    EXPECT_EQ(ui.afterInit->selection(SITES), 2);
    EXPECT_TRUE(ui.afterInit->enabled(CManageSitesDlg::IDC_REMOVE));

    // No line begins with it: nothing selected.
    settingsstore::writeString(SIGN_IN, "HomeServerURIFile", "https://elsewhere.test/tervixuris.xml");
    runPortalDialog([](ScriptedDialog& d) { d.click(IDCANCEL); });
    EXPECT_EQ(ui.afterInit->selection(SITES), -1);
    EXPECT_FALSE(ui.afterInit->enabled(IDOK));
}

TEST_F(SiteDialogs, AddPropertiesAndRemoveLeaveNoSelection) {
    store({{0, "https://a.test/"}, {1, "https://b.test/"}, {2, "https://a.test/"}});
    std::u16string propertiesShown;
    ui.scriptFor[CAddWebsiteDlg::IDD] = [](ScriptedDialog& d) {
        d.type(CAddWebsiteDlg::IDC_URL, u"https://x.test/portal/home");
        d.click(IDOK);
    };
    ui.scriptFor[CSitePropertiesDlg::IDD] = [&](ScriptedDialog& d) {
        propertiesShown = d.window().text(CSitePropertiesDlg::IDC_URL);
        d.type(CSitePropertiesDlg::IDC_URL, u"https://b.test/home/q");
        d.click(IDOK);
    };
    std::vector<std::pair<Lines, int>> after;
    const auto note = [&](const ScriptedDialog& d) {
        after.emplace_back(d.window().lines(SITES), d.window().selection(SITES));
    };
    runPortalDialog([&](ScriptedDialog& d) {
        d.select(SITES, 1);
        d.click(CManageSitesDlg::IDC_ADD);
        note(d);
        EXPECT_FALSE(enabled(d, IDOK));
        // The properties of a URL listed twice edit its last copy.
        d.select(SITES, 1);
        d.click(CManageSitesDlg::IDC_PROPERTIES);
        note(d);
        // Remove takes one copy at a time, the first first.
        d.select(SITES, 2);
        d.click(CManageSitesDlg::IDC_REMOVE);
        note(d);
        d.select(SITES, 1);
        d.click(CManageSitesDlg::IDC_REMOVE);
        note(d);
        EXPECT_FALSE(enabled(d, CManageSitesDlg::IDC_REMOVE));
        d.click(IDCANCEL);
    });
    EXPECT_EQ(propertiesShown, u"https://a.test/");
    ASSERT_EQ(after.size(), 4u);
    const Lines added{DEFAULT, u"https://a.test/", u"https://b.test/", u"https://a.test/", u"https://x.test/portal/"};
    EXPECT_EQ(after[0], std::make_pair(added, -1));
    const Lines edited{DEFAULT, u"https://a.test/", u"https://b.test/", u"https://b.test/q/",
                       u"https://x.test/portal/"};
    EXPECT_EQ(after[1], std::make_pair(edited, -1));
    EXPECT_EQ(after[2],
              std::make_pair(Lines{DEFAULT, u"https://a.test/", u"https://b.test/q/", u"https://x.test/portal/"}, -1));
    EXPECT_EQ(after[3], std::make_pair(Lines{DEFAULT, u"https://b.test/q/", u"https://x.test/portal/"}, -1));
    EXPECT_EQ(stored(3), (Stored{"https://b.test/q/", "https://x.test/portal/", std::nullopt}));
    EXPECT_EQ(ui.dialogs, (std::vector<int>{287, 286, 292}));
    for (const auto& box : ui.boxes)
        ADD_FAILURE() << win32compat::toUTF8(box.text);
}

TEST_F(SiteDialogs, ThePropertiesDialogRefusesTheDefaultAsTyped) {
    const struct {
        const char16_t* typed;
        int result;
        const char16_t* box; // null: none
        const char16_t* url; // the dialog's URL afterwards
    } cases[] = {
        {u"http://WWW.default.test/", IDCANCEL, TEXT_107, u"https://a.test/"},
        {u"https://www.default.test/", IDCANCEL, TEXT_107, u"https://a.test/"},
        // The check looks at the text as typed: the default with "/home" goes on to validation.
        {u"https://www.default.test/home", IDOK, nullptr, u"https://www.default.test/"},
        // Only path segments "home" go.
        {u"https://x.test/homes/p/", IDOK, nullptr, u"https://x.test/homes/p/"},
        {u"   ", IDCANCEL, u"此 URL 字符串不是有效的 URL。", u"https://a.test/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win32compat::toUTF8(c.typed));
        ui.boxes.clear();
        CSitePropertiesDlg dialog;
        dialog.SetURL(u"https://a.test/");
        ui.scriptFor[CSitePropertiesDlg::IDD] = [&](ScriptedDialog& d) {
            d.type(CSitePropertiesDlg::IDC_URL, c.typed);
            d.click(IDOK);
            if (!d.window().ended())
                d.click(IDCANCEL);
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetURL(), c.url);
        if (c.box == nullptr) {
            EXPECT_TRUE(ui.boxes.empty());
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, c.box);
            EXPECT_EQ(ui.boxes[0].caption, CAPTION_110);
            EXPECT_EQ(ui.boxes[0].flags & ICON_MASK, WARNING_ICON);
        }
    }
    (void)TEXT_106;
}

TEST_F(SiteDialogs, AConnectThePortalRefusesShows119AndKeepsTheSavedList) {
    store({{0, "https://a.test/"}});
    bool openAfterConnect = false;
    const HRESULT hr = runPortalDialog([&](ScriptedDialog& d) {
        d.select(SITES, 1);
        d.click(CManageSitesDlg::IDC_REMOVE);
        d.select(SITES, 0);
        verdict(0);
        d.click(IDOK);
        openAfterConnect = !d.window().ended();
        // Nothing selected: the same message, no switch asked.
        d.select(SITES, -1);
        d.click(IDOK);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_TRUE(openAfterConnect);
    ASSERT_EQ(ui.boxes.size(), 2u);
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.text, TEXT_119);
        EXPECT_EQ(box.caption, CAPTION_110);
        EXPECT_EQ(box.flags & ICON_MASK, WARNING_ICON);
    }
    EXPECT_EQ(stored(1), Stored{std::nullopt});
    EXPECT_EQ(home(), std::nullopt);
}

TEST_F(SiteDialogs, WithoutADefaultPortalItsEmptyLineIsNeitherStoredNorConnected) {
    settingsstore::deleteValue(helperlib::ONLINE_KEY, helperlib::DEFAULT_SITE_ADDRESS_VALUE);
    store({{0, "https://a.test/"}});
    for (int run = 0; run < 2; ++run) {
        Lines shown;
        const HRESULT hr = runPortalDialog([&](ScriptedDialog& d) {
            shown = d.window().lines(SITES);
            d.select(SITES, 0);
            d.click(IDOK);
            d.click(IDCANCEL);
        });
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_EQ(shown, (Lines{u"", u"https://a.test/"}));
    }
    EXPECT_EQ(stored(2), (Stored{"https://a.test/", std::nullopt}));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, TEXT_119);
    EXPECT_EQ(home(), std::nullopt);
}

TEST_F(SiteDialogs, ADoubleClickConnectsToAStoredPortal) {
    store({{0, "https://a.test/"}, {1, "https://b.test/"}});
    const HRESULT hr = runPortalDialog([](ScriptedDialog& d) { d.doubleClick(SITES, 2); });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(home(), "https://b.test/tervixuris.xml");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SiteDialogs, TheSharedReaderEndsAtAValueTooLong) {
    store({{0, "https://a.test/"}, {1, "https://b.test/" + std::string(4081, 'p')}, {2, "https://x.test/"}});
    ASSERT_EQ(std::string("https://b.test/").size() + 4081, 4096u);
    CPortal portal;
    portal.Load();
    std::int32_t count = 0;
    portal.get_Count(&count);
    EXPECT_EQ(count, 2);
    Lines shown;
    runPortalDialog([&](ScriptedDialog& d) {
        shown = d.window().lines(SITES);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(shown, (Lines{DEFAULT, u"https://a.test/"}));
    // Closing rewrites only what it read.
    EXPECT_EQ(stored(3)[0], "https://a.test/");
    EXPECT_EQ(stored(3)[1]->size(), 4096u);
}

} // namespace
