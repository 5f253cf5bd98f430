#include "PackageStore.h"

#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/ItemLimits.h"
#include "gnrarchive/LocaleGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace adaptors {

namespace {

// What tells one state of a package file from another.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    std::array<unsigned char, 32> head{}; // a rewrite within the clock's resolution still differs here

    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec && head == other.head;
    }
};

// None for anything but a regular file that can be opened; the reader then reports the failure.
std::optional<Identity> identify(const std::string& path) {
    if (path.starts_with("\\\\"))
        return std::nullopt; // UNC: never opened here
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Identity identity;
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.size = status.st_size;
        identity.modified = status.st_mtim;
        identity.changed = status.st_ctim;
        ok = ::pread(fd, identity.head.data(), identity.head.size(), 0) >= 0;
    }
    ::close(fd);
    return ok ? std::optional<Identity>(identity) : std::nullopt;
}

struct Record {
    std::shared_ptr<const std::string> bytes; // null: not kept (read again by a scan)
    std::string tooLarge;                     // the error text of an item over the limit
    bool directory = false;
};

struct Contents {
    Identity identity;
    std::unordered_map<std::string, Record> items; // the first item of each name
    std::vector<std::string> names;
    bool complete = false; // the pass reached the archive's end
    std::uint64_t bytes = 0;
    std::string openFailure; // the reader's error when it could not open the archive at all
};

struct Package {
    std::mutex lock;
    std::shared_ptr<Contents> contents; // under lock
    std::uint64_t lastUse = 0;          // under gStoreMutex
};

constinit std::mutex gStoreMutex;
std::unordered_map<std::string, std::shared_ptr<Package>>& packages() {
    static std::unordered_map<std::string, std::shared_ptr<Package>> table;
    return table;
}
std::uint64_t gStoredBytes = 0; // under gStoreMutex
std::uint64_t gClock = 0;       // under gStoreMutex

void runOpenHook(const std::string& path) {
    if (testseams::packageOpened)
        testseams::packageOpened(path);
}

const std::shared_ptr<const std::string>& noBytes() {
    static const auto empty = std::make_shared<const std::string>();
    return empty;
}

// Drops a package's contents; the caller holds the package's lock.
void release(Package& package) {
    if (!package.contents)
        return;
    std::lock_guard lock(gStoreMutex);
    gStoredBytes -= package.contents->bytes;
    package.contents.reset();
}

// Counts `size` more bytes for `self`, first taking the bytes of the least recently used other
// packages that are not in use. False when they still do not fit.
bool reserve(const Package* self, std::uint64_t size) {
    std::lock_guard lock(gStoreMutex);
    const std::uint64_t limit = packageStoreLimit();
    while (gStoredBytes + size > limit) {
        Package* oldest = nullptr;
        for (const auto& [path, package] : packages()) {
            if (package.get() == self || (oldest != nullptr && package->lastUse >= oldest->lastUse))
                continue;
            // Only idle packages: one that is in use keeps its contents (its lock is taken
            // before this mutex, so waiting for it here could deadlock).
            if (!package->lock.try_lock())
                continue;
            const bool holds = package->contents && package->contents->bytes > 0;
            package->lock.unlock();
            if (holds)
                oldest = package.get();
        }
        if (oldest == nullptr || !oldest->lock.try_lock())
            return false;
        gStoredBytes -= oldest->contents ? oldest->contents->bytes : 0;
        oldest->contents.reset();
        oldest->lock.unlock();
    }
    gStoredBytes += size;
    return true;
}

// The one pass: names, and the bytes of every item that fits.
std::shared_ptr<Contents> readPackage(const std::string& path, const Identity& identity, Package& self) {
    auto contents = std::make_shared<Contents>();
    contents->identity = identity;
    runOpenHook(path);
    std::optional<SevenZipReader> opened;
    try {
        opened.emplace(path);
    } catch (const std::runtime_error& e) {
        // Kept, so that a damaged package is not decompressed again on every use: some headers
        // make the reader work for seconds before it gives up.
        contents->openFailure = e.what();
        return contents;
    }
    SevenZipReader& reader = *opened;
    try {
        for (; !reader.atEnd(); reader.next()) {
            const std::string& name = reader.itemName();
            contents->names.push_back(name);
            if (name.empty() || contents->items.contains(name))
                continue;
            Record& record = contents->items[name];
            if (reader.isDirectory()) {
                record.bytes = noBytes();
                record.directory = true;
                continue;
            }
            try {
                std::string bytes = reader.readItem();
                if (reserve(&self, bytes.size())) {
                    contents->bytes += bytes.size();
                    record.bytes = std::make_shared<const std::string>(std::move(bytes));
                }
            } catch (const ItemTooLargeError& e) {
                record.tooLarge = e.what();
            }
        }
        contents->complete = true;
    } catch (const std::runtime_error&) {
        // The reader failed part of the way: what came before is kept, and scans meet the
        // failure again where the reader does and report it to their callers.
    }
    return contents;
}

// Runs `use` on the package's contents under its lock, after the pass when the file is new or
// has changed. Contents are null when the file cannot be identified.
template <class Use> auto withPackage(const std::string& path, Use use) {
    std::shared_ptr<Package> package;
    {
        std::lock_guard lock(gStoreMutex);
        std::shared_ptr<Package>& slot = packages()[path];
        if (!slot)
            slot = std::make_shared<Package>();
        package = slot;
        package->lastUse = ++gClock;
    }
    std::lock_guard lock(package->lock);
    UTF8LocaleGuard locale;
    const std::optional<Identity> identity = identify(path);
    if (!identity) {
        release(*package);
        return use(static_cast<const Contents*>(nullptr));
    }
    if (!package->contents || !(package->contents->identity == *identity)) {
        release(*package);
        package->contents = readPackage(path, *identity, *package);
    }
    if (!package->contents->openFailure.empty())
        throw std::runtime_error(package->contents->openFailure);
    return use(static_cast<const Contents*>(package->contents.get()));
}

// The item read as the archive gives it, from the start; the package's lock is held.
ItemRead scanForItem(const std::string& path, const std::string& name) {
    if (name.empty())
        return {};
    runOpenHook(path);
    SevenZipReader reader(path);
    for (; !reader.atEnd(); reader.next()) {
        if (reader.itemName() != name)
            continue;
        if (reader.isDirectory())
            return {true, noBytes(), true};
        return {true, std::make_shared<const std::string>(reader.readItem()), false};
    }
    return {};
}

} // namespace

ItemRead readPackageItem(const std::string& path, const std::string& name) {
    return withPackage(path, [&](const Contents* contents) -> ItemRead {
        if (contents != nullptr) {
            const auto it = contents->items.find(name);
            if (it != contents->items.end()) {
                if (!it->second.tooLarge.empty())
                    throw ItemTooLargeError(it->second.tooLarge);
                if (it->second.bytes)
                    return {true, it->second.bytes, it->second.directory};
            } else if (contents->complete) {
                return {};
            }
        }
        return scanForItem(path, name);
    });
}

std::vector<std::string> listPackageItems(const std::string& path) {
    return withPackage(path, [&](const Contents* contents) {
        if (contents != nullptr && contents->complete)
            return contents->names;
        runOpenHook(path);
        std::vector<std::string> names;
        SevenZipReader reader(path);
        for (; !reader.atEnd(); reader.next())
            names.push_back(reader.itemName());
        return names;
    });
}

void forgetPackage(const std::string& path) {
    std::shared_ptr<Package> package;
    {
        std::lock_guard lock(gStoreMutex);
        const auto it = packages().find(path);
        if (it == packages().end())
            return;
        package = it->second;
        packages().erase(it);
    }
    std::lock_guard lock(package->lock);
    release(*package);
}

void forgetAllPackages() {
    std::vector<std::string> paths;
    {
        std::lock_guard lock(gStoreMutex);
        for (const auto& entry : packages())
            paths.push_back(entry.first);
    }
    for (const std::string& path : paths)
        forgetPackage(path);
}

std::uint64_t storedPackageBytes() {
    std::lock_guard lock(gStoreMutex);
    return gStoredBytes;
}

} // namespace adaptors
