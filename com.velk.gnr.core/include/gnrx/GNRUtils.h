#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"

#include <memory>
#include <string>

namespace gnrx {

class GNR_API GNRUtils {
public:
    // The XML of any API object, of any length. Throws std::invalid_argument for null.
    static std::string objectToXML(const gnr::Object* object);

    // Destroys an API object as gnr::Object::destroy does; null is skipped.
    struct ObjectDestroyer {
        void operator()(const gnr::Object* object) const {
            if (object != nullptr)
                object->destroy();
        }
    };

    // A shared handle of an API object (an attribute map, a builder, a resolve map, an encoder
    // or decoder info): copies share it, and the last one released destroys the object.
    // Copies may be made and released from several threads.
    template <typename T> class ObjectPtr {
    public:
        ObjectPtr() = default;
        // Takes ownership; should making the handle fail, the object is destroyed at once.
        explicit ObjectPtr(T* object) : mObject(object, ObjectDestroyer()) {}
        virtual ~ObjectPtr() = default;
        ObjectPtr(const ObjectPtr&) = default;
        ObjectPtr& operator=(const ObjectPtr&) = default;
        ObjectPtr(ObjectPtr&&) noexcept = default;
        ObjectPtr& operator=(ObjectPtr&&) noexcept = default;

        T* get() const { return mObject.get(); }
        T* operator->() const { return mObject.get(); }
        T& operator*() const { return *mObject; }
        explicit operator bool() const { return static_cast<bool>(mObject); }
        // Releases this owner's share and takes ownership of `object`.
        void reset(T* object = nullptr) { *this = ObjectPtr(object); }

    private:
        std::shared_ptr<T> mObject;
    };
};

} // namespace gnrx
