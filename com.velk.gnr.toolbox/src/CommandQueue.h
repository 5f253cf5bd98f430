#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace toolbox {

// A first-in first-out queue of owned commands under its own lock, unbounded. Each operation holds
// the lock for itself alone; commands are applied and destroyed outside it.
template <class Command> class CommandQueue {
public:
    using List = std::deque<std::unique_ptr<Command>>;

    void push(std::unique_ptr<Command> command) {
        std::lock_guard lock(mMutex);
        mCommands.push_back(std::move(command));
    }

    // Every command, front to back; the queue is left empty.
    List takeAll() {
        List out;
        std::lock_guard lock(mMutex);
        out.swap(mCommands);
        return out;
    }

    // Puts the commands back at the front, in their order, ahead of those queued meanwhile.
    void putBack(List&& rest) {
        std::lock_guard lock(mMutex);
        for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            mCommands.push_front(std::move(*it));
    }

    std::size_t size() const {
        std::lock_guard lock(mMutex);
        return mCommands.size();
    }

    // Destroys every command unapplied.
    void clear() { List dropped = takeAll(); }

    // Applies every command queued now to the target in order (command->execute(target)),
    // destroying each after it ran; commands queued meanwhile wait for the next run. When one
    // throws, it is destroyed, the commands after it go back to the front of the queue in order
    // and the exception propagates. Returns whether any command was taken.
    template <class Target> bool runAll(Target& target) {
        List commands = takeAll();
        if (commands.empty())
            return false;
        while (!commands.empty()) {
            std::unique_ptr<Command> command = std::move(commands.front());
            commands.pop_front();
            try {
                command->execute(target);
            } catch (...) {
                command.reset();
                putBack(std::move(commands));
                throw;
            }
        }
        return true;
    }

private:
    mutable std::mutex mMutex;
    List mCommands;
};

} // namespace toolbox
