#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace browserenginetest {

// The child's side of the DevTools pipe, in process, for ChromiumEngine::attach: a thread reads
// the engine's commands and, while answering, replies to each with a result (Target.createTarget
// "target-<n>", Target.attachToTarget "session-<n>", anything else an empty object; Browser.close
// ends the reply pipe). What the tests write goes to the reply pipe as it is.
class PipeChild {
public:
    PipeChild();
    ~PipeChild();
    PipeChild(const PipeChild&) = delete;
    PipeChild& operator=(const PipeChild&) = delete;

    // The engine's ends (for attach, which takes them over).
    int commandFd() const { return mEngineCommandFd; }
    int replyFd() const { return mEngineReplyFd; }

    // Whether commands read from now on are answered (they are still read and recorded).
    void setAnswering(bool answering);
    // Waits (at most 10 s) until `count` commands of `method` were read; the id of the last of
    // them, or 0.
    unsigned long long waitFor(const std::string& method, int count = 1);
    // The methods of the commands read so far, in order.
    std::vector<std::string> methods();

    // Raw bytes on the reply pipe (false: the pipe is ended or the write failed).
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // One message: `json` and its NUL.
    bool message(const std::string& json) { return write(json + std::string(1, '\0')); }
    // Ends the reply pipe: the engine's reader sees the child go.
    void endReplies();

private:
    void run();

    int mEngineCommandFd = -1;
    int mEngineReplyFd = -1;
    int mCommandFd = -1; // our reading end
    int mQuitFd = -1;    // ends the command thread at destruction
    int mQuitWriteFd = -1;
    std::mutex mWriteMutex;
    int mReplyFd = -1; // our writing end
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mAnswering = true;
    std::vector<std::pair<std::string, unsigned long long>> mCommands;
    int mTargets = 0;
    int mSessions = 0;
    std::thread mThread;
};

} // namespace browserenginetest
