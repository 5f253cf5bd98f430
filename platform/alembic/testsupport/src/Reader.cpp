#include "abcr/Reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace abcr {
namespace {

constexpr std::uint64_t DATA_BIT = 0x8000000000000000ULL;

[[noreturn]] void fail(const std::string& what, std::uint64_t pos) {
    throw std::runtime_error(what + " at position " + std::to_string(pos));
}

struct Data {
    std::uint64_t pos = 0; // 0 for the empty data
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
};

struct Group {
    std::uint64_t pos = 0;
    std::vector<std::uint64_t> children;
};

class File {
public:
    explicit File(std::span<const std::uint8_t> b) : b_(b) {}

    std::uint64_t u64(std::uint64_t pos) const {
        if (pos > b_.size() || b_.size() - pos < 8)
            fail("u64 outside the file", pos);
        std::uint64_t v;
        std::memcpy(&v, b_.data() + pos, 8);
        return v;
    }

    Data data(std::uint64_t ref) const {
        if (!(ref & DATA_BIT))
            fail("a group where a data block belongs", ref);
        Data d;
        d.pos = ref & ~DATA_BIT;
        if (d.pos == 0)
            return d;
        if (d.pos < 16)
            fail("data block inside the header", d.pos);
        if (d.pos >= b_.size())
            fail("data block outside the file", d.pos);
        d.size = u64(d.pos);
        if (d.size > b_.size() - d.pos - 8)
            fail("data block runs past the end of the file", d.pos);
        d.bytes = b_.data() + d.pos + 8;
        return d;
    }

    Group group(std::uint64_t ref) const {
        if (ref & DATA_BIT)
            fail("a data block where a group belongs", ref & ~DATA_BIT);
        Group g;
        g.pos = ref;
        if (ref == 0)
            return g;
        if (ref < 16)
            fail("group inside the header", ref);
        if (ref >= b_.size())
            fail("group outside the file", ref);
        const std::uint64_t n = u64(ref);
        if (n > (b_.size() - ref - 8) / 8)
            fail("group runs past the end of the file", ref);
        g.children.resize(n);
        for (std::uint64_t i = 0; i < n; ++i)
            g.children[i] = u64(ref + 8 + 8 * i);
        return g;
    }

    std::span<const std::uint8_t> bytes() const { return b_; }

private:
    std::span<const std::uint8_t> b_;
};

// Reads through a data block, refusing to pass its end.
class Cursor {
public:
    explicit Cursor(const Data& d) : d_(d) {}
    std::uint64_t left() const { return d_.size - at_; }
    std::uint64_t take(unsigned n) {
        need(n);
        std::uint64_t v = 0;
        std::memcpy(&v, d_.bytes + at_, n);
        at_ += n;
        return v;
    }
    std::string text(std::uint64_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(d_.bytes + at_), n);
        at_ += n;
        return s;
    }

private:
    void need(std::uint64_t n) const {
        if (n > left())
            fail("header runs past its data block", d_.pos);
    }
    const Data& d_;
    std::uint64_t at_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : maxDecoded_(std::max(MAX_DECODED, bytes.size() / DECODED_BYTES)), f_(bytes) {}

    Archive read() {
        const auto b = f_.bytes();
        if (b.size() < 16)
            fail("truncated archive: " + std::to_string(b.size()) + " bytes, the header needs 16", 0);
        if (std::memcmp(b.data(), "Ogawa", 5) != 0)
            fail("not an Ogawa file: bad magic", 0);
        if (b[5] != 0xff) {
            std::ostringstream s;
            s << "frozen byte is 0x" << std::hex << std::setw(2) << std::setfill('0') << int(b[5]) << ", not 0xff";
            fail(s.str(), 5);
        }
        if (b[6] != 0 || b[7] != 1)
            fail("unknown Ogawa version", 6);
        const std::uint64_t rootPos = f_.u64(8);
        const Group root = enter(rootPos);
        if (root.children.size() < 6)
            fail("root group has fewer than 6 children", rootPos);
        Archive a;
        a.fileVersion = int32(f_.data(root.children[0]));
        a.libraryVersion = int32(f_.data(root.children[1]));
        if (a.fileVersion != 0)
            fail("unknown file version", root.children[0] & ~DATA_BIT);
        if (a.libraryVersion < 9999)
            fail("library version too old", root.children[1] & ~DATA_BIT);
        const Data archiveMd = f_.data(root.children[3]);
        const Data samplings = f_.data(root.children[4]);
        a.timeSamplings = countSamplings(samplings);
        readTable(f_.data(root.children[5]));
        if (root.children[2] & DATA_BIT)
            fail("top object is not a group", rootPos);
        a.top.name = "ABC";
        a.top.fullName = "/";
        a.top.metadata = std::string(reinterpret_cast<const char*>(archiveMd.bytes), archiveMd.size);
        readObject(root.children[2], a.top);
        leave(rootPos);
        return a;
    }

private:
    // Group positions on the path from the root: a group met again there is its own ancestor.
    // Bounded too: the nesting of objects and compounds (each level is a call) and the objects and
    // properties decoded in all, since groups may be shared and a few bytes can list a huge tree.
    Group enter(std::uint64_t ref) {
        Group g = f_.group(ref);
        if (ref != 0 && !path_.insert(ref).second)
            fail("group is its own ancestor", ref);
        if (path_.size() > MAX_DEPTH)
            fail("objects and compounds nested deeper than " + std::to_string(MAX_DEPTH) + " levels", ref);
        if (++decoded_ > maxDecoded_)
            fail("more than " + std::to_string(maxDecoded_) + " groups of objects and properties", ref);
        return g;
    }
    void leave(std::uint64_t ref) { path_.erase(ref); }
    std::size_t maxDecoded_;
    std::size_t decoded_ = 0;

    static std::int32_t int32(const Data& d) {
        if (d.size != 4)
            fail("version block is not 4 bytes", d.pos);
        std::int32_t v;
        std::memcpy(&v, d.bytes, 4);
        return v;
    }

    static std::size_t countSamplings(const Data& d) {
        Cursor c(d);
        std::size_t n = 0;
        while (c.left() > 0) {
            c.take(4);
            c.take(8);
            const std::uint64_t times = c.take(4);
            if (times == 0 || times > c.left() / 8)
                fail("bad time sampling", d.pos);
            for (std::uint64_t i = 0; i < times; ++i)
                c.take(8);
            ++n;
        }
        return n;
    }

    void readTable(const Data& d) {
        if (d.size > 65536)
            fail("metadata table larger than 64 KiB", d.pos);
        Cursor c(d);
        while (c.left() > 0)
            table_.push_back(c.text(c.take(1)));
    }

    std::string indexedMetadata(std::uint64_t index, std::uint64_t pos) const {
        if (index == 0)
            return {};
        if (index > table_.size())
            fail("metadata index beyond the table", pos);
        return table_[index - 1];
    }

    void readObject(std::uint64_t ref, Object& o) {
        const Group g = enter(ref);
        if (g.children.empty())
            fail("object group without children", ref);
        const Data headers = f_.data(g.children.back());
        if (headers.size < 32)
            fail("object headers shorter than their hashes", headers.pos);
        std::memcpy(o.hashes.data(), headers.bytes + headers.size - 32, 32);
        Data names = headers;
        names.size -= 32;
        Cursor c(names);
        std::size_t index = 1;
        while (c.left() > 0) {
            if (index + 1 >= g.children.size())
                fail("more child headers than child groups", headers.pos);
            Object child;
            child.name = c.text(c.take(4));
            if (child.name.empty() || child.name.find('/') != std::string::npos)
                fail("bad object name", headers.pos);
            const std::uint64_t md = c.take(1);
            child.metadata = md == 0xff ? c.text(c.take(4)) : indexedMetadata(md, headers.pos);
            child.fullName = (o.fullName == "/" ? "" : o.fullName) + "/" + child.name;
            readObject(g.children[index], child);
            o.children.push_back(std::move(child));
            ++index;
        }
        if (index + 1 != g.children.size())
            fail("child groups without headers", ref);
        if (g.children[0] != 0) {
            Property top;
            readCompound(g.children[0], top);
            o.properties = std::move(top.children);
        }
        leave(ref);
    }

    void readCompound(std::uint64_t ref, Property& p) {
        const Group g = enter(ref);
        if (g.children.empty()) {
            leave(ref);
            return;
        }
        const Data headers = f_.data(g.children.back());
        Cursor c(headers);
        std::size_t index = 0;
        while (c.left() > 0) {
            if (index + 1 >= g.children.size())
                fail("more property headers than groups", headers.pos);
            Property child;
            const auto info = static_cast<std::uint32_t>(c.take(4));
            const unsigned type = info & 3;
            const unsigned hint = (info >> 2) & 3;
            if (hint == 3)
                fail("bad size hint", headers.pos);
            const unsigned width = hint == 0 ? 1 : hint == 1 ? 2 : 4;
            const std::uint64_t mdIndex = (info >> 20) & 0xff;
            child.kind = type == 0 ? 'C' : type == 1 ? 'S' : 'A';
            std::uint64_t first = 1, last = 0;
            if (type != 0) {
                child.pod = static_cast<int>((info >> 4) & 0xf);
                if (child.pod > 13)
                    fail("unknown POD", headers.pos);
                child.extent = static_cast<int>((info >> 12) & 0xff);
                child.samples = static_cast<std::uint32_t>(c.take(width));
                last = child.samples ? child.samples - 1 : 0;
                if (info & 0x200) {
                    first = c.take(width);
                    last = c.take(width);
                }
                if (info & 0x800)
                    first = last = 0;
                if (info & 0x100)
                    c.take(width);
            }
            child.name = c.text(c.take(width));
            if (child.name.empty())
                fail("empty property name", headers.pos);
            child.metadata = mdIndex == 0xff ? c.text(c.take(width)) : indexedMetadata(mdIndex, headers.pos);
            const std::uint64_t childRef = g.children[index];
            if (type == 0)
                readCompound(childRef, child);
            else
                readSamples(childRef, child, type != 1);
            (void)first;
            (void)last;
            p.children.push_back(std::move(child));
            ++index;
        }
        if (index + 1 != g.children.size())
            fail("property groups without headers", ref);
        leave(ref);
    }

    void readSamples(std::uint64_t ref, Property& p, bool array) {
        const Group g = enter(ref);
        if (p.samples == 0) {
            leave(ref);
            return;
        }
        if (g.children.size() < (array ? 2u : 1u))
            fail("property without its first sample", ref);
        const Data d = f_.data(g.children[0]);
        if (d.size != 0) {
            if (d.size < 16)
                fail("sample shorter than its digest", d.pos);
            std::memcpy(p.first.digest.data(), d.bytes, 16);
            p.first.values.assign(d.bytes + 16, d.bytes + d.size);
            p.first.empty = false;
            p.first.position = d.pos;
        }
        if (array) {
            const Data dims = f_.data(g.children[1]);
            if (dims.size % 8 != 0)
                fail("dimensions not a multiple of 8 bytes", dims.pos);
            p.first.dims.resize(dims.size / 8);
            if (dims.size)
                std::memcpy(p.first.dims.data(), dims.bytes, dims.size);
        }
        leave(ref);
    }

    File f_;
    std::set<std::uint64_t> path_;
    std::vector<std::string> table_;
};

std::size_t podBytes(int pod) {
    static const std::size_t sizes[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 1, 4};
    return sizes[pod];
}

std::string metadataText(const std::string& md) {
    std::map<std::string, std::string> pairs;
    std::size_t at = 0;
    while (at < md.size()) {
        std::size_t end = md.find(';', at);
        if (end == std::string::npos)
            end = md.size();
        const std::string pair = md.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos)
            pairs[pair.substr(0, eq)] = pair.substr(eq + 1);
        at = end + 1;
    }
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty())
            out += ';';
        out += k + "=" + v;
    }
    return "md={" + out + "}";
}

template <class T> void printNumbers(std::ostream& os, const std::vector<std::uint8_t>& v) {
    for (std::size_t i = 0; i + sizeof(T) <= v.size(); i += sizeof(T)) {
        T x;
        std::memcpy(&x, v.data() + i, sizeof(T));
        if (i)
            os << ',';
        if constexpr (sizeof(T) == 1 || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int16_t>)
            os << static_cast<int>(x);
        else
            os << x;
    }
}

// The values and, for arrays, the element count.
std::pair<std::uint64_t, std::string> values(const Property& p) {
    std::ostringstream os;
    os << std::setprecision(9);
    const auto& v = p.first.values;
    std::uint64_t count = 0;
    if (p.pod == 12) {
        std::size_t at = 0;
        while (at < v.size()) {
            const auto nul = std::find(v.begin() + static_cast<std::ptrdiff_t>(at), v.end(), 0);
            if (count)
                os << ',';
            os << '"' << std::string(v.begin() + static_cast<std::ptrdiff_t>(at), nul) << '"';
            ++count;
            at = static_cast<std::size_t>(nul - v.begin()) + 1;
        }
        if (p.kind == 'A' && !p.first.dims.empty()) {
            std::uint64_t product = 1;
            for (auto d : p.first.dims)
                product *= d;
            count = product;
        }
    } else {
        const std::size_t element = podBytes(p.pod) * static_cast<std::size_t>(std::max(p.extent, 1));
        count = (v.size() + element - 1) / element;
        switch (p.pod) {
        case 0:
        case 1:
            printNumbers<std::uint8_t>(os, v);
            break;
        case 2:
            printNumbers<std::int8_t>(os, v);
            break;
        case 3:
            printNumbers<std::uint16_t>(os, v);
            break;
        case 4:
            printNumbers<std::int16_t>(os, v);
            break;
        case 5:
            printNumbers<std::uint32_t>(os, v);
            break;
        case 6:
            printNumbers<std::int32_t>(os, v);
            break;
        case 7:
            printNumbers<std::uint64_t>(os, v);
            break;
        case 8:
            printNumbers<std::int64_t>(os, v);
            break;
        case 10:
            printNumbers<float>(os, v);
            break;
        case 11:
            printNumbers<double>(os, v);
            break;
        default:
            os << "?";
            break;
        }
    }
    return {count, os.str()};
}

void dumpProperty(std::ostream& os, const Property& p, int level) {
    os << std::string(2 * level, ' ') << p.kind << ' ' << p.name << ' ';
    if (p.kind == 'C') {
        os << metadataText(p.metadata) << '\n';
        for (const auto& c : p.children)
            dumpProperty(os, c, level + 1);
        return;
    }
    const auto [count, text] = values(p);
    os << "pod=" << podName(p.pod) << " ext=" << p.extent << ' ' << metadataText(p.metadata) << " n=" << p.samples;
    if (p.kind == 'A')
        os << " count=" << count;
    os << " v=" << text << '\n';
}

void dumpObject(std::ostream& os, const Object& o, int level) {
    os << std::string(2 * level, ' ') << "O " << o.fullName << ' ' << metadataText(o.metadata) << '\n';
    for (const auto& p : o.properties)
        dumpProperty(os, p, level + 1);
    for (const auto& c : o.children)
        dumpObject(os, c, level + 1);
}

using Visit = std::function<void(const std::string&, const Sample&)>;

void collect(const std::string& path, const Property& p, const Visit& visit) {
    const std::string here = path + "/" + p.name;
    if (p.kind == 'C') {
        for (const auto& c : p.children)
            collect(here, c, visit);
    } else if (!p.first.empty) {
        visit(here, p.first);
    }
}

void collect(const Object& o, const Visit& visit) {
    const std::string path = o.fullName == "/" ? "" : o.fullName;
    for (const auto& p : o.properties)
        collect(path, p, visit);
    for (const auto& c : o.children)
        collect(c, visit);
}

} // namespace

std::string podName(int pod) {
    static const char* names[] = {"bool_t",   "uint8_t", "int8_t",    "uint16_t",  "int16_t",   "uint32_t", "int32_t",
                                  "uint64_t", "int64_t", "float16_t", "float32_t", "float64_t", "string",   "wstring"};
    return pod >= 0 && pod < 14 ? names[pod] : "unknown";
}

Archive read(std::span<const std::uint8_t> bytes) {
    return Reader(bytes).read();
}

std::string dump(const Archive& archive) {
    std::ostringstream os;
    os << "timesamplings=" << archive.timeSamplings << '\n';
    dumpObject(os, archive.top, 0);
    return os.str();
}

std::vector<std::pair<std::string, std::array<std::uint8_t, 16>>> digests(const Archive& archive) {
    std::vector<std::pair<std::string, std::array<std::uint8_t, 16>>> out;
    collect(archive.top, [&](const std::string& path, const Sample& s) { out.emplace_back(path, s.digest); });
    return out;
}

std::vector<std::uint64_t> samplePositions(const Archive& archive) {
    std::vector<std::uint64_t> out;
    collect(archive.top, [&](const std::string&, const Sample& s) { out.push_back(s.position); });
    return out;
}

} // namespace abcr
