#pragma once

// What the layer notices without failing goes to one diagnostic manager per library that links
// the layer, and from there to the delegates added to it. With no delegate it is dropped; the
// layer never writes to standard output or standard error.

#include <mutex>
#include <string>
#include <vector>

namespace usdl {

class TfDiagnosticMgr {
public:
    // Receives every diagnostic of the manager, on the thread that raises it.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void IssueError(const std::string& message) = 0;
        virtual void IssueFatalError(const std::string& message) = 0;
        virtual void IssueStatus(const std::string& message) = 0;
        virtual void IssueWarning(const std::string& message) = 0;
    };

    static TfDiagnosticMgr& GetInstance();

    // Adding a delegate that is already there changes nothing; null is ignored.
    void AddDelegate(Delegate* delegate);
    // Removing one that is not there changes nothing.
    void RemoveDelegate(Delegate* delegate);
    bool HasDelegate(const Delegate* delegate) const;

    // Hands the message to every delegate, in the order they were added.
    void PostError(const std::string& message) const;
    void PostFatalError(const std::string& message) const;
    void PostStatus(const std::string& message) const;
    void PostWarning(const std::string& message) const;

private:
    TfDiagnosticMgr() = default;
    std::vector<Delegate*> delegatesCopy() const;

    mutable std::mutex mMutex;
    std::vector<Delegate*> mDelegates;
};

} // namespace usdl
