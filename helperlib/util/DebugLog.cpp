#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "DebugLog.h"
#include "ProcessValues.h"
#include "Settings.h"
#include "Text.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace helperlib {

namespace {

constexpr std::size_t MAX_NAME = 127;

std::once_flag gSwitchRead;
bool gLogOn = false;
// Guards the file and every entry: one creation, whole entries.
constinit std::mutex gLogMutex;
int gLogFd = -1;

// Opened without following links, without truncating and without waiting (a FIFO at the name
// would hold the open, and with it the log's mutex); only a regular file of ours with one link
// is then emptied and used.
int openLog() {
    const std::string path = debugLogPath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string debugLogPath() {
    const char* folder = VelkOSDir::GetTempPathA();
    std::string program = executableName();
    if (program.empty())
        program = "<unknown>";
    const std::string head = "DebugLog-" + std::to_string(::getpid()) + "-";
    const std::size_t room = MAX_NAME > head.size() + 4 ? MAX_NAME - head.size() - 4 : 0;
    if (program.size() > room) {
        program.resize(room);
        // Never cut a UTF-8 sequence.
        while (!program.empty() && (static_cast<unsigned char>(program.back()) & 0xC0) == 0x80)
            program.pop_back();
        if (!program.empty() && static_cast<unsigned char>(program.back()) >= 0xC0)
            program.pop_back();
    }
    std::string base = folder != nullptr ? folder : "";
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + head + program + ".log";
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

void WriteToLog(LPCWSTR text, bool lineEnd, bool timeStamp) {
    try {
        std::call_once(gSwitchRead, [] {
            const auto value = settingsstore::readDword(settingsstore::Hive::CurrentUser, ONLINE_KEY, DEBUG_LOG_VALUE);
            gLogOn = value && *value != 0;
        });
        if (!gLogOn)
            return;
        std::u16string entry;
        if (timeStamp) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            char stamp[64] = {};
            if (::localtime_r(&now, &local) != nullptr && ::asctime_r(&local, stamp) != nullptr) {
                std::string s = stamp;
                while (!s.empty() && s.back() == '\n')
                    s.pop_back();
                entry = fromASCII(s.substr(0, 28)) + u" : ";
            }
        }
        entry += view(text);
        if (lineEnd) {
            while (!entry.empty() && isSpace(entry.back()))
                entry.pop_back();
            entry += u"\r\n";
        }
        std::string bytes;
        bytes.reserve(entry.size() * 2);
        for (char16_t c : entry) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        std::lock_guard<std::mutex> lock(gLogMutex);
        if (gLogFd < 0)
            gLogFd = openLog();
        if (gLogFd >= 0)
            writeAll(gLogFd, bytes.data(), bytes.size());
    } catch (...) {
        // An entry that cannot be written is dropped.
    }
}

} // namespace TervixFileHelperLibEx
