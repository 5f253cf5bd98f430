#include "companion/Companion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace companion {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder is made 0700 when missing and used only when it is the user's and nobody else's.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

bool fillAddress(std::string_view window, sockaddr_un& address) {
    const std::string path = socketPath(window).string();
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection to the window whose peer is this user; -1 otherwise.
int connectTo(std::string_view window) {
    sockaddr_un address{};
    if (!fillAddress(window, address))
        return -1;
    Fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0 || ::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
        return -1;
    const int fd = s.fd;
    s.fd = -1;
    return fd;
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            return false;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void putUInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::filesystem::path socketFolder() {
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        folder = std::filesystem::path(runtime) / "velk-tervix";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
        folder = base / ("velk-tervix-" + std::to_string(::geteuid()));
    }
    return ensurePrivateFolder(folder) ? folder : std::filesystem::path();
}

std::filesystem::path socketPath(std::string_view window) {
    const std::filesystem::path folder = socketFolder();
    return folder.empty() ? folder : folder / std::string(window);
}

bool windowExists(std::string_view window) {
    Fd s{connectTo(window)};
    return s.fd >= 0;
}

bool waitForWindow(std::string_view window, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (windowExists(window))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool notify(std::string_view window, std::int32_t code, const std::vector<std::uint8_t>& data,
            std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Fd s{connectTo(window)};
    if (s.fd < 0)
        return false;
    std::vector<std::uint8_t> message;
    message.reserve(8 + data.size());
    putUInt32(message, static_cast<std::uint32_t>(code));
    putUInt32(message, static_cast<std::uint32_t>(data.size()));
    message.insert(message.end(), data.begin(), data.end());
    if (!sendAll(s.fd, message.data(), message.size(), deadline))
        return false;
    for (;;) {
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        std::uint8_t answer = 0;
        const ssize_t n = ::recv(s.fd, &answer, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return n == 1 && answer == ACKNOWLEDGEMENT;
    }
}

namespace {

void reapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

int startProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& arguments) {
    if (!program.is_absolute() || ::access(program.c_str(), X_OK) != 0)
        return -1;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return -1;
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Nothing of the host's: standard streams go to /dev/null.
    for (int fd = 0; fd < 3; ++fd)
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::string path = program.string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{path.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return result == 0 ? static_cast<int>(pid) : -1;
}

bool waitForExit(int pid, std::chrono::milliseconds timeout) {
    if (pid <= 0)
        return false;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return done == pid;
        if (Clock::now() >= deadline) {
            reapLater(pid);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool startDetached(const std::filesystem::path& program, const std::filesystem::path& folder) {
    const int pid = startProcess(program, folder, {});
    if (pid < 0)
        return false;
    reapLater(pid);
    return true;
}

std::string statusBlockName() {
    return "/AfCoreStatus-" + std::to_string(::geteuid());
}

bool writeStatusBlock(std::u16string_view text) {
    const std::string name = statusBlockName();
    Fd block{::shm_open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (block.fd < 0)
        return false;
    struct stat st {};
    if (::fstat(block.fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return false;
    if (st.st_size < static_cast<off_t>(STATUS_BLOCK_SIZE) && ::ftruncate(block.fd, STATUS_BLOCK_SIZE) != 0)
        return false;
    void* view = ::mmap(nullptr, STATUS_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, block.fd, 0);
    if (view == MAP_FAILED)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(view);
    const std::size_t units = std::min(text.size(), STATUS_TEXT_LIMIT);
    for (std::size_t i = 0; i < units; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    ::munmap(view, STATUS_BLOCK_SIZE);
    return true;
}

} // namespace companion
