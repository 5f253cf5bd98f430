/*
 * Stands in for an output target in tests: what an encoder opens and writes is kept in vectors,
 * which the test reads afterwards. open() hands out a handle that write(), tell() and close() turn
 * back into an index into entities, so a handle that was never issued makes at() throw
 * std::out_of_range. The test fills existing and the three status maps beforehand to make chosen
 * calls fail. The overrides that touch recorded data hold one mutex, so calls from several threads
 * are recorded one at a time.
 */
#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace objtest {

// The bytes begin as a JPEG or a PNG file does.
inline bool isJPEG(const std::vector<std::uint8_t>& b) {
    // The size test comes first, so short or empty input gives false without a read past the end.
    // Three bytes are compared, but a fourth must be present.
    return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
inline bool isPNG(const std::vector<std::uint8_t>& b) {
    // A PNG signature is eight bytes long, so a file holding nothing more is refused; only the
    // first four bytes are compared.
    return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

// Output callbacks that keep every entity in memory and record each call, with statuses to
// answer chosen by the test.
class RecordingCallbacks : public gnrtest::NullOutputCallbacks {
public:
    struct Entity {
        std::wstring encoderId;
        gnr::ContentType type = gnr::CT_UNDEFINED;
        std::wstring name;
        StringEncoding encoding = SE_NATIVE;
        OpenMode mode = ALWAYS;
        std::wstring text;
        std::vector<std::uint8_t> bytes;
        std::vector<std::wstring> writes;
        // Stays empty when close() gets a null index pointer, which then looks the same as a count
        // of zero.
        std::vector<std::uint64_t> closedIndices;
        bool closed = false;
        std::size_t byteWrites = 0;              // calls of the byte write, refused ones included
        std::vector<std::size_t> byteWriteSizes; // the size of each of those calls
    };
    // One logStats() call. Values are turned into lists of strings so that scalars and arrays
    // compare alike: an int 5 is kept as the one-element list {"5"}.
    struct Stats {
        std::uint64_t handle = 0;
        gnr::ContentType type = gnr::CT_UNDEFINED;
        std::vector<std::uint64_t> indices;
        std::map<std::wstring, std::vector<std::wstring>> values;
    };
    struct Error {
        std::size_t index;
        gnr::Status status;
        std::wstring message;
    };

    // Names that exist already (open mode 1 answers 7).
    std::set<std::wstring> existing;
    // Statuses to answer, by entity name.
    std::map<std::wstring, gnr::Status> openStatus;
    std::map<std::wstring, gnr::Status> closeStatus;
    // Consulted by both write() overloads; an entry of STATUS_OK acts like no entry.
    std::map<std::wstring, gnr::Status> writeStatus;

    std::vector<Entity> entities; // in opening order; handle = position + 1
    std::vector<Stats> stats;
    std::vector<Error> errors;
    std::vector<std::wstring> calls; // "seek h o origin", "tell h", "write h", "close h"

    // The entities of one content type.
    std::size_t count(gnr::ContentType type) const {
        // Takes no lock, and neither does find(): call them once the encoder has finished.
        std::size_t n = 0;
        for (const Entity& e : entities)
            n += e.type == type;
        return n;
    }
    // Opening a name twice makes two entities, and the first one is returned; null means the name
    // was never opened. The pointer goes stale at the next successful open(), because push_back
    // may move the elements.
    const Entity* find(const std::wstring& name) const {
        for (const Entity& e : entities)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    bool canSeek() override { return true; }
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, gnr::Status* status = nullptr) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // An entry in openStatus wins over the existing set, so a name mapped to STATUS_OK opens
        // in IF_NOT_EXISTING mode even if it is listed there.
        gnr::Status s = gnr::STATUS_OK;
        if (auto it = openStatus.find(name); it != openStatus.end())
            s = it->second;
        else if (mode == IF_NOT_EXISTING && existing.count(name) != 0)
            s = gnr::STATUS_FILE_ALREADY_EXISTS;
        if (status != nullptr)
            *status = s;
        // A refused open leaves no entity behind and returns 0, which cannot be mistaken for a
        // handle because handles start at 1.
        if (s != gnr::STATUS_OK)
            return 0;
        Entity e;
        e.encoderId = encoderId;
        e.type = type;
        e.name = name;
        e.encoding = encoding;
        e.mode = mode;
        entities.push_back(std::move(e));
        return entities.size();
    }
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        std::lock_guard<std::mutex> lock(mMutex);
        Entity& e = entities.at(handle - 1);
        // Attempts are counted ahead of the status check, while the bytes of a refused one are
        // dropped. Unlike the text overload, this one adds nothing to calls.
        ++e.byteWrites;
        e.byteWriteSizes.push_back(size);
        if (auto it = writeStatus.find(e.name); it != writeStatus.end() && it->second != gnr::STATUS_OK)
            return it->second;
        e.bytes.insert(e.bytes.end(), bytes, bytes + size);
        return gnr::STATUS_OK;
    }
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override {
        std::lock_guard<std::mutex> lock(mMutex);
        calls.push_back(L"write " + std::to_wstring(handle));
        Entity& e = entities.at(handle - 1);
        if (auto it = writeStatus.find(e.name); it != writeStatus.end() && it->second != gnr::STATUS_OK)
            return it->second;
        e.text += text;
        // The text is kept joined and also per call, so a test can check the result or how it was
        // split: "ab" then "c" gives the text "abc" and the writes {"ab", "c"}.
        e.writes.emplace_back(text);
        return gnr::STATUS_OK;
    }
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // The request is recorded but not applied: later text is still appended at the end and
        // tell() does not change. Tests check positions through calls, where "seek 1 0 0" is
        // handle 1, offset 0 and an origin of value 0.
        calls.push_back(L"seek " + std::to_wstring(handle) + L" " + std::to_wstring(offset) + L" " +
                        std::to_wstring(static_cast<int>(origin)));
        return gnr::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override {
        std::lock_guard<std::mutex> lock(mMutex);
        calls.push_back(L"tell " + std::to_wstring(handle));
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        // The position is the number of wide characters written so far, not of bytes; data from
        // the byte overload does not count.
        return entities.at(handle - 1).text.size();
    }
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* indices, size_t count, gnr::ContentType type,
                         const gnr::AttributeMap* map) override {
        std::lock_guard<std::mutex> lock(mMutex);
        Stats s;
        s.handle = handle;
        s.type = type;
        // With a null pointer, count is ignored and the list stays empty.
        if (indices != nullptr)
            s.indices.assign(indices, indices + count);
        std::size_t n = 0;
        const wchar_t* const* keys = map->getKeys(&n);
        for (std::size_t i = 0; i < n; ++i) {
            const wchar_t* k = keys[i];
            switch (map->getType(k)) {
            case gnr::Attributable::PT_INT:
                s.values[k] = {std::to_wstring(map->getInt(k))};
                break;
            case gnr::Attributable::PT_STRING:
                s.values[k] = {map->getString(k)};
                break;
            case gnr::Attributable::PT_STRING_ARRAY: {
                std::size_t m = 0;
                const wchar_t* const* items = map->getStringArray(k, &m);
                s.values[k].assign(items, items + m);
                break;
            }
            case gnr::Attributable::PT_INT_ARRAY: {
                std::size_t m = 0;
                const std::int32_t* items = map->getIntArray(k, &m);
                for (std::size_t j = 0; j < m; ++j)
                    s.values[k].push_back(std::to_wstring(items[j]));
                break;
            }
            default:
                // A type without its own case is kept as a question mark, so the key is still seen
                // though its value is not.
                s.values[k] = {L"?"};
            }
        }
        stats.push_back(std::move(s));
        return gnr::STATUS_OK;
    }
    gnr::Status close(std::uint64_t handle, const std::uint64_t* indices = nullptr, size_t count = 0) override {
        std::lock_guard<std::mutex> lock(mMutex);
        calls.push_back(L"close " + std::to_wstring(handle));
        Entity& e = entities.at(handle - 1);
        e.closed = true;
        if (indices != nullptr)
            e.closedIndices.assign(indices, indices + count);
        // The entity is already marked closed here, so a close answered with an error still shows
        // as closed.
        if (auto it = closeStatus.find(e.name); it != closeStatus.end())
            return it->second;
        return gnr::STATUS_OK;
    }
    gnr::Status generateError(size_t index, gnr::Status status, const wchar_t* message) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // A std::wstring cannot be built from a null pointer, so an absent message is stored as an
        // empty one.
        errors.push_back({index, status, message != nullptr ? message : L""});
        return gnr::STATUS_OK;
    }

private:
    // Not recursive: an override that holds it must not call another one that locks it.
    std::mutex mMutex;
};

} // namespace objtest
