/*
 * Passes error, fatal error, status and warning messages to registered delegates through one
 * process-wide manager. The registry functions hold mMutex while they read or change mDelegates;
 * the Post functions take a snapshot through delegatesCopy, then call the delegates in the order
 * they were added. With none registered, a posted message goes nowhere.
 */
#include "usdl/Diagnostics.h"

#include <algorithm>

namespace usdl {

// Built on the first call; the language guarantees a single construction even when several threads
// arrive together.
TfDiagnosticMgr& TfDiagnosticMgr::GetInstance() {
    static TfDiagnosticMgr manager;
    return manager;
}

void TfDiagnosticMgr::AddDelegate(Delegate* delegate) {
    if (delegate == nullptr)
        return;
    const std::lock_guard lock(mMutex);
    // Adding the same pointer twice has no effect, so one message reaches a delegate once.
    if (std::find(mDelegates.begin(), mDelegates.end(), delegate) == mDelegates.end())
        mDelegates.push_back(delegate);
}

void TfDiagnosticMgr::RemoveDelegate(Delegate* delegate) {
    // An unknown or null pointer matches nothing and leaves the list as it was.
    const std::lock_guard lock(mMutex);
    mDelegates.erase(std::remove(mDelegates.begin(), mDelegates.end(), delegate), mDelegates.end());
}

bool TfDiagnosticMgr::HasDelegate(const Delegate* delegate) const {
    const std::lock_guard lock(mMutex);
    return std::find(mDelegates.begin(), mDelegates.end(), delegate) != mDelegates.end();
}

// A delegate may add or remove delegates while it is called: it is called on a copy, outside
// the lock.
std::vector<TfDiagnosticMgr::Delegate*> TfDiagnosticMgr::delegatesCopy() const {
    const std::lock_guard lock(mMutex);
    return mDelegates;
}

void TfDiagnosticMgr::PostError(const std::string& message) const {
    for (Delegate* delegate : delegatesCopy())
        delegate->IssueError(message);
}

void TfDiagnosticMgr::PostFatalError(const std::string& message) const {
    for (Delegate* delegate : delegatesCopy())
        delegate->IssueFatalError(message);
}

void TfDiagnosticMgr::PostStatus(const std::string& message) const {
    for (Delegate* delegate : delegatesCopy())
        delegate->IssueStatus(message);
}

void TfDiagnosticMgr::PostWarning(const std::string& message) const {
    for (Delegate* delegate : delegatesCopy())
        delegate->IssueWarning(message);
}

} // namespace usdl
