/*
 * Lets concurrent callers share one resolve per map and key: the first enters a placeholder and
 * resolves with the lock released, the others wait and take its result.
 */
#include "generate/RuleFileMemo.h"

#include "derivation/DerivationContext.h"

namespace core {

std::shared_ptr<srb::SRB> RuleFileMemo::get(const std::wstring& key, const gnrx::ResolveMap* resolveMap) {
    const Key wanted{resolveMap, key};
    std::unique_lock<std::mutex> lock(mMutex);
    auto found = mEntries.find(wanted);
    while (found != mEntries.end() && found->second.resolving) {
        mResolved.wait(lock);
        // Looked up afresh because a failed resolve erases the entry; the waiter that finds none
        // then resolves itself.
        found = mEntries.find(wanted);
    }
    if (found != mEntries.end())
        return found->second.ruleFile;
    const auto entry =
        mEntries.emplace(std::pair<const gnrx::ResolveMap*, std::wstring>(resolveMap, key), Entry{}).first;
    lock.unlock();
    std::shared_ptr<srb::SRB> ruleFile;
    try {
        ruleFile = resolveRuleFile(mCache, key, resolveMap);
    } catch (...) {
        lock.lock();
        mEntries.erase(entry);
        mResolved.notify_all();
        throw;
    }
    lock.lock();
    entry->second.ruleFile = ruleFile;
    entry->second.resolving = false;
    mResolved.notify_all();
    return ruleFile;
}

} // namespace core
