/*
 * Keeps typed settings in one JSON file per hive. A read loads the file anew, finds the key and
 * the value while ignoring ASCII case, and returns nothing unless the stored type matches. Writes
 * go through update(), which takes a lock file, loads the user's store, applies one edit and
 * replaces the file by a rename. Reads take no lock: the rename lets them see either the old file
 * or the new one, whole. A store that is not valid JSON is left as it is, and the first write that
 * meets it is passed to the installed reporter.
 */
#include "settingsstore/SettingsStore.h"
#include "settingsstore/StoreProblems.h"

#include "util/base/LowerCaseASCII.h"
#include "util/base/TestSeam.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testseams {
// The machine-wide store's file, in place of the fixed one.
GNR_TEST_SEAM std::filesystem::path settingsMachineStorePath();
} // namespace testseams

namespace settingsstore {

namespace {

using Json = nlohmann::json;

// Used for the local machine hive unless a test supplies another path; see storePath().
constexpr const char* MACHINE_STORE = "/etc/velk/settings.json";

// Layout: {"keys": {"<key path>": {"<value name>": {"type": "dword", "data": 1}}}}; binary data
// is lower-case hex.
const char* typeName(ValueType type) {
    switch (type) {
    case ValueType::Dword:
        return "dword";
    case ValueType::String:
        return "sz";
    case ValueType::ExpandString:
        return "expand_sz";
    case ValueType::Binary:
        return "binary";
    }
    return "";
}

// Only ASCII letters are folded. Other UTF-8 bytes must match exactly, so an accented capital and
// its small letter are different names.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (util::toLowerASCII(a[i]) != util::toLowerASCII(b[i]))
            return false;
    }
    return true;
}

// "\\A\\B\\" and "A\\B" name one key.
std::string normalKey(std::string_view key) {
    // Both kinds of slash are accepted: "/A/B/" becomes "A\B". Doubled separators inside the path
    // stay, and a path made only of separators becomes empty.
    while (!key.empty() && (key.front() == '\\' || key.front() == '/'))
        key.remove_prefix(1);
    while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.remove_suffix(1);
    std::string out(key);
    for (char& c : out) {
        if (c == '/')
            c = '\\';
    }
    return out;
}

// A missing or empty file is an empty store, so the first write can create it. No result means
// text that is not a JSON object; update() then refuses to write, so the content is not lost.
std::optional<Json> loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Json::object();
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty())
        return Json::object();
    // The false argument turns exceptions off: a syntax error gives a discarded value, tested on
    // the next line.
    Json doc = Json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    return doc;
}

// A search by loop, because the object's own lookup is case-sensitive. The pointer leads into the
// caller's document and lasts only as long as that does.
Json* findMember(Json& object, std::string_view name) {
    if (!object.is_object())
        return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (sameName(it.key(), name))
            return &it.value();
    }
    return nullptr;
}

// The key's values; stored key paths count without their leading and trailing separators.
Json* findKey(Json& keys, std::string_view key) {
    if (!keys.is_object())
        return nullptr;
    const std::string wanted = normalKey(key);
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (sameName(normalKey(it.key()), wanted))
            return &it.value();
    }
    return nullptr;
}

// The pointers below lead into the local document, so the data is returned as a copy. The members
// "type" and "data" must be spelled exactly so, unlike "keys" and the names of keys and values.
std::optional<Json> findValue(Hive hive, std::string_view key, std::string_view name, ValueType type) {
    std::optional<Json> doc = loadFile(storePath(hive));
    if (!doc)
        return std::nullopt;
    Json* keys = findMember(*doc, "keys");
    Json* values = keys ? findKey(*keys, key) : nullptr;
    Json* value = values ? findMember(*values, name) : nullptr;
    if (value == nullptr || !value->is_object())
        return std::nullopt;
    auto t = value->find("type");
    auto d = value->find("data");
    if (t == value->end() || d == value->end() || !t->is_string() || *t != typeName(type))
        return std::nullopt;
    return *d;
}

// Gives 0 to 15, or -1 for any other character. Capitals are accepted too: 'B' is folded to 'b'
// and gives 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = util::toLowerASCII(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Holds an exclusive lock for as long as the object lives; closing the descriptor releases it. The
// constructor waits for another holder, and the caller must check held() because opening or
// locking can fail.
class FileLock {
public:
    // O_NOFOLLOW refuses a lock file that is a symbolic link. O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile, which would otherwise go on holding the lock.
    explicit FileLock(const std::filesystem::path& path)
        : mFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (mFd >= 0 && ::flock(mFd, LOCK_EX) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~FileLock() {
        if (mFd >= 0)
            ::close(mFd);
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return mFd >= 0; }

private:
    int mFd;
};

bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
    // The temporary file is in the same folder as the store, because rename cannot cross file
    // systems.
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    // write may take only part of the text. If it takes 6 of 10 bytes, the next call starts at
    // byte 6 with 4 to go. An interrupted call is repeated, and a result of 0 counts as failure so
    // that the loop ends.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the store's
    // name on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression, so it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

// Loads the user's store under its lock, lets `edit` change it and writes it back.
std::atomic<ProblemReporter> gReporter{nullptr};

// Once per file and process: the write that meets a damaged store says so. Reads stay silent
// (the reporter may itself read the store).
void reportDamaged(const std::filesystem::path& path) {
    // Checked before the file is marked as reported, so a reporter installed later still gets the
    // first message.
    const ProblemReporter reporter = gReporter.load();
    if (reporter == nullptr)
        return;
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        // This block ends the mutex before the reporter runs, so the reporter is not called with
        // it held.
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(path.string()).second)
            return;
    }
    reporter("Settings file " + path.string() +
             " is not valid JSON: it is left unchanged, and settings are not saved until it is repaired");
}

// `edit` gets the "keys" object and returns false to leave the file untouched. Other top-level
// members of the document are written back as they were loaded.
template <class Edit> bool update(Edit&& edit) {
    const std::filesystem::path path = storePath(Hive::CurrentUser);
    if (path.empty())
        return false;
    std::error_code ec;
    // A failure here is not checked by itself: without the folder, the lock file cannot be opened
    // and the write ends there.
    std::filesystem::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    // The lock is a separate file because each write puts a new file in the store's place, and a
    // lock on the old one would no longer keep others out. Loading has to come after it: two
    // writers that loaded the same state would each write it back, and the second would undo the
    // first's change.
    FileLock lock(path.string() + ".lock");
    if (!lock.held())
        return false;
    std::optional<Json> doc = loadFile(path);
    if (!doc) {
        // The file lock is still held during this call. A reporter may read settings but must not
        // write them, as the write would wait for this same lock.
        reportDamaged(path);
        return false;
    }
    Json* keys = findMember(*doc, "keys");
    if (keys == nullptr || !keys->is_object()) {
        (*doc)["keys"] = Json::object();
        keys = &(*doc)["keys"];
    }
    if (!edit(*keys))
        return false;
    return writeAtomically(path, doc->dump(2) + "\n");
}

// Finds the key in whatever case it was first stored, or adds it in its normalised form. The
// reference leads into `keys` and is meant for use within the same edit.
Json& keyObject(Json& keys, std::string_view key) {
    const std::string k = normalKey(key);
    if (Json* found = findKey(keys, k); found != nullptr && found->is_object())
        return *found;
    keys[k] = Json::object();
    return keys[k];
}

bool writeValue(std::string_view key, std::string_view name, ValueType type, Json data) {
    return update([&](Json& keys) {
        Json& values = keyObject(keys, key);
        Json entry = {{"type", typeName(type)}, {"data", std::move(data)}};
        // An existing entry is replaced whole, so its type may change, while its name keeps the
        // spelling it was first stored with.
        if (Json* existing = findMember(values, name))
            *existing = std::move(entry);
        else
            values[std::string(name)] = std::move(entry);
        return true;
    });
}

} // namespace

void setProblemReporter(ProblemReporter reporter) {
    gReporter.store(reporter);
}

std::filesystem::path storePath(Hive hive) {
    if (hive == Hive::LocalMachine) {
        // The address is null when no test links in a definition of this function; the fixed path
        // is then used.
        if (&testseams::settingsMachineStorePath != nullptr)
            return testseams::settingsMachineStorePath();
        return MACHINE_STORE;
    }
    std::filesystem::path base;
    // A relative or empty value is passed over, as it would make the store depend on the current
    // folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".config";
    } else {
        // Last resort: the home folder from the user database. The strings in `entry` lie in
        // `buffer`, so the path is copied out before the block ends. A user without an entry gives
        // a result of 0 with `found` still null.
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr || found->pw_dir[0] != '/')
            return {}; // no home: no store (never a shared folder)
        base = std::filesystem::path(found->pw_dir) / ".config";
    }
    return base / "velk" / "settings.json";
}

bool keyExists(Hive hive, std::string_view key) {
    std::optional<Json> doc = loadFile(storePath(hive));
    if (!doc)
        return false;
    Json* keys = findMember(*doc, "keys");
    if (keys == nullptr || !keys->is_object())
        return false;
    const std::string wanted = normalKey(key);
    for (auto it = keys->begin(); it != keys->end(); ++it) {
        const std::string have = normalKey(it.key());
        if (sameName(have, wanted))
            return true;
        // A key below the wanted one also counts. For "A\B", the stored "A\B\C" has a separator at
        // index 3 and matches, while "A\BC" has a "C" there and does not.
        if (have.size() > wanted.size() && have[wanted.size()] == '\\' &&
            sameName(std::string_view(have).substr(0, wanted.size()), wanted))
            return true;
    }
    return false;
}

std::optional<std::uint32_t> readDword(Hive hive, std::string_view key, std::string_view name) {
    std::optional<Json> data = findValue(hive, key, name, ValueType::Dword);
    // The parser marks only integers without a minus sign as unsigned, so -1 and 1.5 are refused
    // here. 4294967296 is one too large for 32 bits and is refused by the range test.
    if (!data || !data->is_number_unsigned() || data->get<std::uint64_t>() > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(data->get<std::uint64_t>());
}

std::optional<std::string> readString(Hive hive, std::string_view key, std::string_view name) {
    std::optional<Json> data = findValue(hive, key, name, ValueType::String);
    if (!data || !data->is_string())
        return std::nullopt;
    return data->get<std::string>();
}

// The text comes back as stored; nothing in it is expanded here.
std::optional<std::string> readExpandString(Hive hive, std::string_view key, std::string_view name) {
    std::optional<Json> data = findValue(hive, key, name, ValueType::ExpandString);
    if (!data || !data->is_string())
        return std::nullopt;
    return data->get<std::string>();
}

std::optional<std::vector<std::uint8_t>> readBinary(Hive hive, std::string_view key, std::string_view name) {
    std::optional<Json> data = findValue(hive, key, name, ValueType::Binary);
    if (!data || !data->is_string())
        return std::nullopt;
    const std::string hex = data->get<std::string>();
    // Each byte takes two digits, so an odd length cannot be valid. Empty text is valid and gives
    // an empty vector, not a missing value.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example, "1f" gives 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

bool createKey(std::string_view key) {
    return update([&](Json& keys) {
        // The empty object left behind is what lets keyExists() find a key without values. An
        // existing key keeps its values.
        keyObject(keys, key);
        return true;
    });
}

bool writeDword(std::string_view key, std::string_view name, std::uint32_t value) {
    return writeValue(key, name, ValueType::Dword, value);
}

bool writeString(std::string_view key, std::string_view name, std::string_view value) {
    return writeValue(key, name, ValueType::String, std::string(value));
}

bool writeExpandString(std::string_view key, std::string_view name, std::string_view value) {
    return writeValue(key, name, ValueType::ExpandString, std::string(value));
}

bool writeBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& value) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(value.size() * 2);
    for (std::uint8_t b : value) {
        // High half first, as readBinary() expects: 0xAF gives 10 and 15, written "af".
        hex += HEX[b >> 4];
        hex += HEX[b & 15];
    }
    return writeValue(key, name, ValueType::Binary, hex);
}

// A key or value that is not there counts as success, since nothing is left to delete. The key
// itself stays, even when its last value goes.
bool deleteValue(std::string_view key, std::string_view name) {
    return update([&](Json& keys) {
        Json* values = findKey(keys, key);
        if (values == nullptr || !values->is_object())
            return true;
        for (auto it = values->begin(); it != values->end(); ++it) {
            if (sameName(it.key(), name)) {
                values->erase(it);
                // The erase makes the iterator invalid, so the loop must not go on to advance it.
                break;
            }
        }
        return true;
    });
}

} // namespace settingsstore
