#include <TervixFileHelperLibEx/SessionState.h>

#include <TervixFileHelperLibEx/Encrypt.h>

#include "CompanionProgram.h"

#include "helperlib/util/Locale.h"
#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/Text.h"

#include <companion/Companion.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace helperlib {

namespace {

constexpr const char* CONNECTION_KEY = "Software\\VELK\\Tervix Connection\\";
constexpr const char* CONNECTION_SETTINGS_KEY = "Software\\VELK\\Tervix Connection\\Settings\\";
constexpr const char* SESSION_STATE_VALUE = "Session State";
constexpr const char* CONNECTION_STATUS_VALUE = "Connection Status";
constexpr const char* PERFORM_CHECK_VALUE = "Perform Check";
// Milliseconds to wait for the companion to listen and to acknowledge.
constexpr const char* COMPANION_WAIT_VALUE = "Companion Wait";
constexpr std::uint32_t DEFAULT_COMPANION_WAIT_MS = 10000;
constexpr std::size_t SESSION_STATE_LIMIT = 4098;

constexpr std::int32_t CODE_CONNECTED = 980;
constexpr std::int32_t CODE_DISCONNECTED = 990;
constexpr std::int32_t CODE_REFRESH = 998;
constexpr std::int32_t CODE_FIRST_SIGN_IN = 999;

std::atomic<bool> gSignInStored{false};

struct StatusText {
    std::mutex mutex;
    // Eleven "0" and "Tervix Connection status: unknown." in base64.
    std::u16string text = u"00000000000VGVydml4IENvbm5lY3Rpb24gc3RhdHVzOiB1bmtub3duLg";
};

StatusText& statusText() {
    static StatusText status;
    return status;
}

std::chrono::milliseconds companionWait() {
    return std::chrono::milliseconds(
        settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, COMPANION_WAIT_VALUE)
            .value_or(DEFAULT_COMPANION_WAIT_MS));
}

bool isExecutableFile(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// Starts the companion and waits, within the bound, for its window.
void startCompanion(std::chrono::milliseconds wait) {
    const std::filesystem::path program = companionProgram();
    if (!program.empty() && companion::startDetached(program, program.parent_path()))
        companion::waitForWindow(companion::MAIN_WINDOW, wait);
}

std::vector<std::uint8_t> hostProgramName() {
    const std::string name = executableName();
    std::vector<std::uint8_t> data(name.begin(), name.end());
    data.push_back(0);
    return data;
}

std::u16string currentStatus() {
    StatusText& status = statusText();
    std::lock_guard<std::mutex> lock(status.mutex);
    return status.text;
}

} // namespace

std::filesystem::path companionProgram() {
    const std::filesystem::path host = executablePath();
    if (!host.empty() && isExecutableFile(host.parent_path() / "TervixConnectionBin"))
        return host.parent_path() / "TervixConnectionBin";
    const std::filesystem::path shared = sharedProgramFolder() / "TervixConnection";
    return isExecutableFile(shared) ? shared : std::filesystem::path();
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

bool SaveSessionState(LPCWSTR first, LPCWSTR second, LPCWSTR third) {
    try {
        if (!settingsstore::createKey(CONNECTION_KEY))
            return false;
        settingsstore::deleteValue(CONNECTION_KEY, SESSION_STATE_VALUE);
        std::u16string text;
        for (LPCWSTR part : {first, second, third}) {
            const std::u16string_view v = view(part);
            if (v.empty() || v.find(u'|') != std::u16string_view::npos)
                return false;
            text.append(v);
            text += u'|';
        }
        VARIANT record;
        const HRESULT hr = EncryptString(CALLER_KEY, text.c_str(), &record);
        ::explicit_bzero(text.data(), text.size() * sizeof(char16_t));
        if (FAILED(hr))
            return false;
        const auto* data = static_cast<const std::uint8_t*>(record.parray->pvData);
        const std::vector<std::uint8_t> bytes(data, data + record.parray->rgsabound[0].cElements);
        VariantClear(&record);
        if (bytes.size() > SESSION_STATE_LIMIT ||
            !settingsstore::writeBinary(CONNECTION_KEY, SESSION_STATE_VALUE, bytes))
            return false;
        if (!gSignInStored.exchange(true))
            StartTervixOnlineSessionMonitor(CODE_FIRST_SIGN_IN);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadSessionState(BSTR* first, BSTR* second, BSTR* third) {
    if (first == nullptr || second == nullptr || third == nullptr)
        return false;
    try {
        if (!settingsstore::createKey(CONNECTION_KEY))
            return false;
        const std::optional<std::vector<std::uint8_t>> bytes =
            settingsstore::readBinary(settingsstore::Hive::CurrentUser, CONNECTION_KEY, SESSION_STATE_VALUE);
        if (!bytes || bytes->empty() || bytes->size() > SESSION_STATE_LIMIT)
            return false;
        BSTR text = nullptr;
        const HRESULT hr = decryptRecordBytes(*bytes, &text);
        if (FAILED(hr))
            return false;
        std::u16string_view rest = view(text);
        std::u16string_view parts[3];
        bool ok = true;
        for (std::u16string_view& part : parts) {
            const std::size_t bar = rest.find(u'|');
            if (bar == std::u16string_view::npos || bar == 0) {
                ok = false;
                break;
            }
            part = rest.substr(0, bar);
            rest.remove_prefix(bar + 1);
        }
        BSTR out[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; ok && i < 3; ++i)
            ok = (out[i] = newBSTR(parts[i])) != nullptr;
        ::explicit_bzero(text, SysStringLen(text) * sizeof(char16_t));
        SysFreeString(text);
        if (!ok) {
            for (BSTR s : out)
                SysFreeString(s);
            return false;
        }
        *first = out[0];
        *second = out[1];
        *third = out[2];
        return true;
    } catch (...) {
        return false;
    }
}

long StartTervixOnlineSessionMonitor(std::int32_t code) {
    try {
        const std::optional<std::uint32_t> check =
            settingsstore::readDword(settingsstore::Hive::LocalMachine, CONNECTION_SETTINGS_KEY, PERFORM_CHECK_VALUE);
        if (check && *check == 0) {
            if (settingsstore::createKey(CONNECTION_KEY)) {
                settingsstore::writeDword(CONNECTION_KEY, CONNECTION_STATUS_VALUE, 0);
                settingsstore::deleteValue(CONNECTION_KEY, SESSION_STATE_VALUE);
            }
            return 1;
        }
        const std::chrono::milliseconds wait = companionWait();
        companion::writeStatusBlock(currentStatus());
        startCompanion(wait);
        return companion::notify(companion::MAIN_WINDOW, code, hostProgramName(), wait) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

bool NotifyTervixConnection(bool connected) {
    try {
        const std::chrono::milliseconds wait = companionWait();
        startCompanion(wait);
        return companion::notify(companion::MAIN_WINDOW, connected ? CODE_CONNECTED : CODE_DISCONNECTED, {}, wait);
    } catch (...) {
        return false;
    }
}

void RefreshConnectionMonitor() {
    try {
        if (companion::windowExists(companion::MAIN_WINDOW))
            companion::notify(companion::MAIN_WINDOW, CODE_REFRESH, {}, companionWait());
    } catch (...) {
    }
}

void SetAfCoreStatus(LPCWSTR status) {
    try {
        StatusText& s = statusText();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.text = view(status);
    } catch (...) {
    }
}

} // namespace TervixFileHelperLibEx
