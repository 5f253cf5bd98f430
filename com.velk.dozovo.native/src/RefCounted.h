#pragma once

#include <atomic>
#include <utility>

namespace dozovo {

// An object with an atomic reference count, deleted when the last reference goes (the engine
// holds and drops references on its own threads).
class RefCounted {
public:
    void AddRef() const { mCount.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const {
        if (mCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return true;
        }
        return false;
    }
    bool HasOneRef() const { return mCount.load(std::memory_order_acquire) == 1; }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int> mCount{0};
};

// A counted reference.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : mObject(object) { // NOLINT: implicit, as a raw new converts
        if (mObject != nullptr) {
            mObject->AddRef();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.mObject) {}
    RefPtr(RefPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(mObject, other.mObject);
        return *this;
    }
    ~RefPtr() {
        if (mObject != nullptr) {
            mObject->Release();
        }
    }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
};

} // namespace dozovo
