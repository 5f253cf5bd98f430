#include "browserenginetest/PipeChild.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace browserenginetest {

PipeChild::PipeChild() {
    int commands[2] = {-1, -1};
    int replies[2] = {-1, -1};
    int quit[2] = {-1, -1};
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0 || pipe2(quit, O_CLOEXEC) != 0) {
        for (int fd : {commands[0], commands[1], replies[0], replies[1], quit[0], quit[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        return;
    }
    mQuitFd = quit[0];
    mQuitWriteFd = quit[1];
    mCommandFd = commands[0];
    mEngineCommandFd = commands[1];
    mEngineReplyFd = replies[0];
    mReplyFd = replies[1];
    mThread = std::thread([this] { run(); });
}

PipeChild::~PipeChild() {
    endReplies();
    if (mQuitWriteFd >= 0) {
        close(mQuitWriteFd); // the command thread ends even where the engine never took its ends
    }
    if (mThread.joinable()) {
        mThread.join();
    }
    for (int fd : {mCommandFd, mQuitFd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void PipeChild::setAnswering(bool answering) {
    std::lock_guard lock(mMutex);
    mAnswering = answering;
}

unsigned long long PipeChild::waitFor(const std::string& method, int count) {
    std::unique_lock lock(mMutex);
    unsigned long long id = 0;
    mChanged.wait_for(lock, std::chrono::seconds(10), [&] {
        int seen = 0;
        for (const auto& [m, i] : mCommands) {
            if (m == method && ++seen == count) {
                id = i;
                return true;
            }
        }
        return false;
    });
    return id;
}

std::vector<std::string> PipeChild::methods() {
    std::lock_guard lock(mMutex);
    std::vector<std::string> out;
    for (const auto& command : mCommands) {
        out.push_back(command.first);
    }
    return out;
}

bool PipeChild::write(const void* data, std::size_t size) {
    std::lock_guard lock(mWriteMutex);
    if (mReplyFd < 0) {
        return false;
    }
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(mReplyFd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            if (errno == EPIPE) {
                const timespec zero{0, 0};
                sigtimedwait(&pipeSet, nullptr, &zero);
            }
            break;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void PipeChild::endReplies() {
    std::lock_guard lock(mWriteMutex);
    if (mReplyFd >= 0) {
        close(mReplyFd);
        mReplyFd = -1;
    }
}

void PipeChild::run() {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        pollfd fds[2] = {{mCommandFd, POLLIN, 0}, {mQuitFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0 && fds[0].revents == 0) {
            return;
        }
        const ssize_t n = ::read(mCommandFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
            const nlohmann::json command = nlohmann::json::parse(buffer.substr(start, end - start), nullptr, false);
            if (!command.is_object()) {
                continue;
            }
            const auto idIt = command.find("id");
            const auto methodIt = command.find("method");
            const unsigned long long id =
                idIt != command.end() && idIt->is_number_unsigned() ? idIt->get<unsigned long long>() : 0;
            const std::string method =
                methodIt != command.end() && methodIt->is_string() ? methodIt->get<std::string>() : "";
            nlohmann::json result = nlohmann::json::object();
            bool answer = false;
            {
                std::lock_guard lock(mMutex);
                mCommands.emplace_back(method, id);
                answer = mAnswering;
                if (answer && method == "Target.createTarget") {
                    result["targetId"] = "target-" + std::to_string(++mTargets);
                } else if (answer && method == "Target.attachToTarget") {
                    result["sessionId"] = "session-" + std::to_string(++mSessions);
                }
            }
            mChanged.notify_all();
            if (method == "Browser.close") {
                endReplies();
            } else if (answer) {
                message(nlohmann::json{{"id", id}, {"result", result}}.dump());
            }
        }
        buffer.erase(0, start);
    }
}

} // namespace browserenginetest
