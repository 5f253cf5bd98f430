#include "Handles.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace jnikovabase {

using namespace KovabaseAPI;

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Kind> live;
};

Registry& registry() {
    static Registry* const instance = new Registry();
    return *instance;
}

} // namespace

void registerObject(const void* object, Kind kind) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live[object] = kind;
}

bool isLive(const void* object, Kind kind) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.live.find(object);
    return found != r.live.end() && found->second == kind;
}

bool unregisterObject(const void* object, Kind kind) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.live.find(object);
    if (found == r.live.end() || found->second != kind) {
        return false;
    }
    r.live.erase(found);
    return true;
}

namespace {

template <class T> void release(jlong handle) {
    T* object = reinterpret_cast<T*>(static_cast<intptr_t>(handle));
    if (unregisterObject(object, KindOf<T>::VALUE)) {
        delete object;
    }
}

} // namespace

void releaseSpatialReferences() {
    std::vector<SpatialReferenceInfo*> records;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto it = r.live.begin(); it != r.live.end();) {
            if (it->second == Kind::SpatialReference) {
                records.push_back(static_cast<SpatialReferenceInfo*>(const_cast<void*>(it->first)));
                it = r.live.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (SpatialReferenceInfo* record : records) {
        delete record;
    }
}

void disposeObject(jint code, jlong handle) {
    if (handle == 0) {
        return;
    }
    switch (code) {
    case 1:
        release<ByteArray>(handle);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        release<ShapeBuffer>(handle);
        break;
    case 7:
        release<Row>(handle);
        break;
    case 8:
        release<EnumRows>(handle);
        break;
    case 9:
        release<Envelope>(handle);
        break;
    case 10:
        release<FieldInfo>(handle);
        break;
    case 11:
        release<FieldDef>(handle);
        break;
    case 12:
        release<Table>(handle);
        break;
    case 13:
        release<Geodatabase>(handle);
        break;
    default:
        break;
    }
}

} // namespace jnikovabase
