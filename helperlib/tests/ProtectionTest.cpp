#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/util/ProtectionKey.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <vector>

using TervixFileHelperLibEx::CheckKey;

using helpertest::readFile;

namespace {

constexpr const char16_t* KEY = u"{6d1c3f0a-52B7-4e8d-9A41-0c7e2b95f3d6}";

struct Record {
    VARIANT v;
    Record() { VariantInit(&v); }
    ~Record() { VariantClear(&v); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    std::vector<std::uint8_t> bytes() const {
        const auto* data = static_cast<const std::uint8_t*>(v.parray->pvData);
        return {data, data + v.parray->rgsabound[0].cElements};
    }
    void set(const std::vector<std::uint8_t>& bytes) {
        VariantClear(&v);
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(v.parray->pvData));
    }
};

struct Decrypted {
    HRESULT result;
    BSTR text;
    ~Decrypted() { SysFreeString(text); }
    std::u16string value() const { return text == nullptr ? u"<null>" : std::u16string(text, SysStringLen(text)); }
};

Decrypted decrypt(const VARIANT& v) {
    Decrypted d{E_UNEXPECTED, nullptr};
    d.result = TervixFileHelperLibEx::DecryptString(KEY, v, &d.text);
    return d;
}

mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Each test keeps its key in a folder of its own.
class Protection : public ::testing::Test {
protected:
    void SetUp() override { helperlib::setProtectionKeySource(&source); }
    void TearDown() override { helperlib::setProtectionKeySource(nullptr); }
    std::filesystem::path keyFile() const { return source.folder() / "protect.key"; }

    gnrtest::TempDir dir;
    helperlib::KeyFileSource source{dir / "data" / "keys"};
};

TEST_F(Protection, RoundTripsAndFreshNonces) {
    const std::u16string texts[] = {u"", u"plain ASCII", u"中文密码 🔐 ünïcødé", std::u16string(4096, u'k')};
    for (const std::u16string& text : texts) {
        Record a, b;
        ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, text.c_str(), &a.v), S_OK);
        ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, text.c_str(), &b.v), S_OK);
        EXPECT_EQ(a.v.vt, VT_ARRAY | VT_UI1);
        const std::vector<std::uint8_t> bytes = a.bytes();
        ASSERT_GE(bytes.size(), 36u);
        EXPECT_EQ(bytes[0], 3);
        EXPECT_EQ(bytes.size(), 8 + 12 + 16 + win32compat::toUTF8(text).size());
        EXPECT_NE(bytes, b.bytes());
        const Decrypted d = decrypt(a.v);
        EXPECT_EQ(d.result, S_OK);
        ASSERT_NE(d.text, nullptr);
        EXPECT_EQ(d.value(), text);
    }
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(modeOf(source.folder()), 0700u);
    EXPECT_EQ(readFile(keyFile()).size(), 32u);

    Encrypt direct;
    Record zero;
    EXPECT_EQ(direct.EncryptString(u"level zero", &zero.v, true), S_OK);
    EXPECT_EQ(zero.bytes()[0], 3);
}

TEST_F(Protection, AlteredRecordsAreRefused) {
    Record original;
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"S3cr3t-π", &original.v), S_OK);
    const std::vector<std::uint8_t> good = original.bytes();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> alter;
    };
    auto flip = [](std::size_t at) { return [at](std::vector<std::uint8_t>& b) { b.at(at) ^= 0x10; }; };
    auto version = [](std::uint8_t v) { return [v](std::vector<std::uint8_t>& b) { b[0] = v; }; };
    const Case cases[] = {
        {"header length", flip(4)},
        {"header top byte", flip(7)},
        {"nonce", flip(8 + 5)},
        {"cipher text", flip(8 + 12 + 2)},
        {"tag", flip(good.size() - 1)},
        {"cut", [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
        {"cut, length fixed",
         [](std::vector<std::uint8_t>& b) {
             b.pop_back();
             --b[4];
         }},
        {"too short",
         [](std::vector<std::uint8_t>& b) {
             b.resize(8 + 27);
             b[4] = 27;
         }},
        {"no payload", [](std::vector<std::uint8_t>& b) { b.resize(4); }},
        {"version 0", version(0)},
        {"version 2", version(2)},
        {"version 4", version(4)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.alter(bytes);
        Record altered;
        altered.set(bytes);
        const Decrypted d = decrypt(altered.v);
        EXPECT_EQ(d.result, E_FAIL) << c.name;
        EXPECT_EQ(d.text, nullptr) << c.name;
    }
    Record other;
    other.v.vt = VT_BSTR;
    other.v.bstrVal = SysAllocString(u"x");
    EXPECT_EQ(decrypt(other.v).result, E_FAIL);
    Encrypt protection;
    BSTR text = nullptr;
    EXPECT_EQ(protection.ToString(other.v, &text), E_INVALIDARG);
    EXPECT_EQ(protection.DecryptString(original.v, nullptr), E_POINTER);
    VariantClear(&other.v);
    other.v.vt = VT_UI1;
    EXPECT_EQ(protection.EncryptString(nullptr, &other.v), E_POINTER);
    EXPECT_EQ(other.v.vt, VT_EMPTY);
    EXPECT_EQ(protection.EncryptString(u"x", nullptr), E_POINTER);
    // Another user's key reads nothing.
    gnrtest::TempDir elsewhere;
    helperlib::KeyFileSource otherUser(elsewhere / "keys");
    Record foreign;
    helperlib::setProtectionKeySource(&otherUser);
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"S3cr3t-π", &foreign.v), S_OK);
    helperlib::setProtectionKeySource(&source);
    EXPECT_EQ(decrypt(foreign.v).result, E_FAIL);
    EXPECT_EQ(decrypt(original.v).result, S_OK);
}

TEST_F(Protection, CallerKeyGate) {
    EXPECT_TRUE(CheckKey(KEY));
    EXPECT_TRUE(CheckKey(u"{6D1C3F0A-52B7-4E8D-9A41-0C7E2B95F3D6}"));
    EXPECT_FALSE(CheckKey(nullptr));
    EXPECT_FALSE(CheckKey(u""));
    EXPECT_FALSE(CheckKey(u"{6D1C3F0A-52B7-4E8D-9A41-0C7E2B95F3D7}"));
    EXPECT_FALSE(CheckKey(u"6D1C3F0A-52B7-4E8D-9A41-0C7E2B95F3D6"));

    Record record;
    record.v.vt = VT_UI1;
    record.v.bVal = 7;
    EXPECT_EQ(TervixFileHelperLibEx::EncryptString(u"{00000000-0000-0000-0000-000000000000}", u"x", &record.v), E_FAIL);
    EXPECT_EQ(record.v.vt, VT_UI1); // untouched
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    Record good;
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"x", &good.v), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(TervixFileHelperLibEx::DecryptString(nullptr, good.v, &text), E_FAIL);
    EXPECT_EQ(text, nullptr);
}

TEST_F(Protection, HexFormRoundTrips) {
    Encrypt protection;
    for (const char16_t* hex : {u"0003", u"000200", u"00030123456789abcdef", u"ffff00ff"}) {
        Record record;
        ASSERT_EQ(protection.FromString(hex, &record.v), S_OK) << win32compat::toUTF8(hex);
        BSTR back = nullptr;
        ASSERT_EQ(protection.ToString(record.v, &back), S_OK);
        EXPECT_EQ(std::u16string(back), hex);
        SysFreeString(back);
    }
    Record record;
    ASSERT_EQ(protection.FromString(u"000200", &record.v), S_OK);
    EXPECT_EQ(record.bytes(), (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 0}));
    VariantClear(&record.v);
    for (const char16_t* bad : {u"", u"003", u"00030", u"0003zz", u"x003"}) {
        EXPECT_EQ(protection.FromString(bad, &record.v), E_INVALIDARG) << win32compat::toUTF8(bad);
        EXPECT_EQ(record.v.vt, VT_EMPTY);
    }
    EXPECT_EQ(protection.FromString(nullptr, &record.v), E_POINTER);

    // A real record survives its hex form.
    Record secret;
    ASSERT_EQ(protection.EncryptString(u"round", &secret.v), S_OK);
    BSTR hex = nullptr;
    ASSERT_EQ(protection.ToString(secret.v, &hex), S_OK);
    Record back;
    ASSERT_EQ(protection.FromString(hex, &back.v), S_OK);
    SysFreeString(hex);
    EXPECT_EQ(decrypt(back.v).value(), u"round");
}

TEST_F(Protection, UnsafeKeyFilesAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> make;
    };
    const std::string key32(32, 'K');
    const Case cases[] = {
        {"0644 file",
         [&](const std::filesystem::path& f) {
             std::ofstream(f / "protect.key") << key32;
             ::chmod((f / "protect.key").c_str(), 0644);
         }},
        {"31 bytes",
         [&](const std::filesystem::path& f) {
             std::ofstream(f / "protect.key") << key32.substr(1);
             ::chmod((f / "protect.key").c_str(), 0600);
         }},
        {"symlink",
         [&](const std::filesystem::path& f) {
             std::ofstream(f / "target") << key32;
             ::chmod((f / "target").c_str(), 0600);
             std::filesystem::create_symlink(f / "target", f / "protect.key");
         }},
        {"group-writable folder",
         [&](const std::filesystem::path& f) {
             std::ofstream(f / "protect.key") << key32;
             ::chmod((f / "protect.key").c_str(), 0600);
             ::chmod(f.c_str(), 0770);
         }},
        {"folder is a link",
         [&](const std::filesystem::path& f) {
             std::filesystem::rename(f, f.string() + ".real");
             std::filesystem::create_directory_symlink(f.string() + ".real", f);
             std::ofstream(f / "protect.key") << key32;
             ::chmod((f / "protect.key").c_str(), 0600);
         }},
    };
    for (const Case& c : cases) {
        gnrtest::TempDir root;
        const std::filesystem::path folder = root / "keys";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        c.make(folder);
        const std::string before = readFile(folder / "protect.key");
        const mode_t modeBefore = modeOf(folder / "protect.key");
        helperlib::KeyFileSource unsafe(folder);
        helperlib::ProtectionKey key{};
        EXPECT_EQ(unsafe.loadOrCreate(key), E_FAIL) << c.name;
        EXPECT_EQ(unsafe.load(key), E_FAIL) << c.name;
        EXPECT_EQ(readFile(folder / "protect.key"), before) << c.name;
        EXPECT_EQ(modeOf(folder / "protect.key"), modeBefore) << c.name;
        helperlib::setProtectionKeySource(&unsafe);
        Record record;
        EXPECT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"x", &record.v), E_FAIL) << c.name;
        EXPECT_EQ(record.v.vt, VT_EMPTY);
        helperlib::setProtectionKeySource(&source);
        ::chmod(folder.c_str(), 0700);
    }
    // A missing key at reading is no key.
    helperlib::ProtectionKey key{};
    EXPECT_EQ(source.load(key), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(source.folder()));
}

TEST_F(Protection, AfterTheKeyIsDeletedOldRecordsAreAbsent) {
    Record old;
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"old", &old.v), S_OK);
    const std::string firstKey = readFile(keyFile());
    std::filesystem::remove(keyFile());
    EXPECT_EQ(decrypt(old.v).result, E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    Record fresh;
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"new", &fresh.v), S_OK);
    EXPECT_NE(readFile(keyFile()), firstKey);
    EXPECT_EQ(decrypt(fresh.v).value(), u"new");
    EXPECT_EQ(decrypt(old.v).result, E_FAIL);
}

TEST_F(Protection, TwoProcessesRacingTheFirstWriteShareOneKey) {
    for (int round = 0; round < 5; ++round) {
        std::filesystem::remove_all(source.folder());
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(go[1]);
                char c;
                (void)!::read(go[0], &c, 1);
                Record record;
                const std::u16string text = i == 0 ? u"first" : u"second";
                Encrypt protection;
                BSTR hex = nullptr;
                if (TervixFileHelperLibEx::EncryptString(KEY, text.c_str(), &record.v) != S_OK ||
                    protection.ToString(record.v, &hex) != S_OK)
                    ::_exit(1);
                std::ofstream(dir / ("record" + std::to_string(i))) << win32compat::toUTF8(hex);
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ::close(go[1]); // both start at once
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::size_t entries = 0;
        for (auto it = std::filesystem::directory_iterator(source.folder());
             it != std::filesystem::directory_iterator(); ++it)
            ++entries;
        EXPECT_EQ(entries, 1u); // the key, no temporary left
        Encrypt protection;
        for (int i = 0; i < 2; ++i) {
            const std::u16string hex = win32compat::toUTF16(readFile(dir / ("record" + std::to_string(i))));
            Record record;
            ASSERT_EQ(protection.FromString(hex.c_str(), &record.v), S_OK);
            EXPECT_EQ(decrypt(record.v).value(), i == 0 ? u"first" : u"second") << round;
        }
    }
}

TEST(ProtectionKeyFile, LivesInTheUsersLocalDataFolder) {
    gnrtest::TempDir dir;
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(win32compat::toUTF16(dir.path().string()).c_str()));
    Record record;
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(KEY, u"x", &record.v), S_OK);
    const std::filesystem::path folder = helperlib::keyFolder();
    EXPECT_EQ(folder.filename(), "keys");
    EXPECT_EQ(folder.parent_path().parent_path(), dir.path());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "protect.key"));
    EXPECT_EQ(modeOf(folder), 0700u);
}

} // namespace
