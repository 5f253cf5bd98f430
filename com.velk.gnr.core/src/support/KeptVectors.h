#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace util {

// A thread's stock of emptied vectors of one type that kept their room. Code that fills and drops
// many small vectors of one kind on the same thread (the children lists of shapes, the report
// lists of rule runs, the tables of shape trees) takes the room of one dropped before instead of
// allocating: a vector dropped on a worker comes back to that worker's next derivation. Each
// thread keeps up to Count, each with room for RoomAtMost elements or fewer (a large one goes); none
// under the sanitizers, which check every allocation.
template <class Vector, std::size_t Count, std::size_t RoomAtMost> class KeptVectors {
public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::size_t kCount = 0;
#else
    static constexpr std::size_t kCount = Count;
#endif

    // Gives v, which has no room, the room of a kept vector (v stays empty) when the thread has one.
    static void take(Vector& v) noexcept {
        if (v.capacity() != 0)
            return;
        Stock& stock = tStock;
        if (stock.count == 0)
            return;
        Vector* kept = stock.at(--stock.count);
        v.swap(*kept);
        kept->~Vector();
    }

    // Keeps v's room for the thread when there is space: v is cleared and left without room.
    // Otherwise v is left as it is.
    static void keep(Vector& v) noexcept {
        Stock& stock = tStock;
        if (v.capacity() == 0 || v.capacity() > RoomAtMost || stock.count >= kCount || stock.closed)
            return;
        if (!stock.registered)
            registerRelease();
        v.clear();
        ::new (stock.at(stock.count)) Vector(std::move(v));
        ++stock.count;
    }

    // The vectors the calling thread keeps.
    static std::size_t kept() noexcept {
        return tStock.count;
    }

private:
    // Plain data, so that reaching it costs no initialization check.
    struct Stock {
        alignas(Vector) unsigned char slots[kCount > 0 ? kCount : 1][sizeof(Vector)];
        std::size_t count;
        bool registered;
        bool closed; // the thread is ending: dropped vectors free their room
        Vector* at(std::size_t i) noexcept { return std::launder(reinterpret_cast<Vector*>(slots[i])); }
    };
    static thread_local Stock tStock;

    // Frees what the thread kept when it ends (registered with the first vector kept).
    struct Release {
        ~Release() {
            Stock& stock = tStock;
            stock.closed = true;
            while (stock.count > 0)
                stock.at(--stock.count)->~Vector();
        }
    };
    static void registerRelease() noexcept {
        thread_local Release release;
        tStock.registered = true;
    }
};

template <class Vector, std::size_t Count, std::size_t RoomAtMost>
thread_local typename KeptVectors<Vector, Count, RoomAtMost>::Stock KeptVectors<Vector, Count, RoomAtMost>::tStock{};

} // namespace util
