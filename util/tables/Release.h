// The tables' own objects are made on first use and released when the library holding the
// tables unloads (Release.cpp), after every static object that could hold a handle is gone.
#pragma once

#include <memory>
#include <utility>

namespace util::detail {

// A shared empty value held by a pointer that owns nothing: copying it touches no shared count.
template <class T> struct SharedEmpty {
    static const std::shared_ptr<const T>*& slot() {
        static const std::shared_ptr<const T>* instance =
            new std::shared_ptr<const T>(std::shared_ptr<const T>(), new const T());
        return instance;
    }
    static const std::shared_ptr<const T>& get() { return *slot(); }
    static void release() {
        const std::shared_ptr<const T>* held = std::exchange(slot(), nullptr);
        delete held->get();
        delete held;
    }
};

// The default shader's state before start-up and the built-in key table.
void releaseDefaults();
// Each deletes the table's pinned entries and, when nothing else is left in it, the table; true
// then.
bool releaseMaterialTable();
bool releaseShaderTable();
// The shared empty values, once both tables are gone.
void releaseMaterialValues();
void releaseShaderValues();

} // namespace util::detail
