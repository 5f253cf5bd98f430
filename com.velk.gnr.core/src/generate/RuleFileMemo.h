#pragma once

#include "rulefile/SRB.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace gnr {
class Cache;
}
namespace gnrx {
class ResolveMap;
}

namespace core {

// The rule files of one generate call, each resolved once per (rule file key, resolve map) and
// shared by every initial shape that names it. Without a cache a rule file would otherwise be
// read and decoded again for each initial shape, under the resolver's lock that every worker
// waits on. A failed resolution is not kept: the next initial shape resolves again and meets its
// own failure, as it would without the memo.
class RuleFileMemo {
public:
    explicit RuleFileMemo(gnr::Cache* cache) : mCache(cache) {}
    RuleFileMemo(const RuleFileMemo&) = delete;
    RuleFileMemo& operator=(const RuleFileMemo&) = delete;

    // Safe on any thread: the first asker of a key resolves it (core::resolveRuleFile, which
    // throws what it throws), later askers take its result or wait for it.
    std::shared_ptr<srb::SRB> get(const std::wstring& key, const gnrx::ResolveMap* resolveMap);

private:
    struct Key {
        const gnrx::ResolveMap* resolveMap;
        std::wstring_view text;
    };
    struct Entry {
        std::shared_ptr<srb::SRB> ruleFile; // null while being resolved
        bool resolving = true;
    };
    struct Less {
        using is_transparent = void;
        static Key key(const Key& k) { return k; }
        static Key key(const std::pair<const gnrx::ResolveMap*, std::wstring>& k) { return {k.first, k.second}; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            const Key x = key(a), y = key(b);
            if (x.resolveMap != y.resolveMap)
                return std::less<const gnrx::ResolveMap*>()(x.resolveMap, y.resolveMap);
            return x.text < y.text;
        }
    };

    gnr::Cache* mCache;
    std::mutex mMutex;
    std::condition_variable mResolved;
    std::map<std::pair<const gnrx::ResolveMap*, std::wstring>, Entry, Less> mEntries;
};

} // namespace core
