/*
 * Writes the geometry of initial shapes as OBJ text files and, at the end, passes the collected
 * materials to the MTL encoder as one library. init reads the options into an ExportState and
 * starts preparing ahead; encode adds the leaves of one initial shape to the preparator and writes
 * a file when the granularity asks for it; finish writes what is still pending, then the library.
 * A file's text is first planned as a list of pieces, whose number lines may be formatted on
 * several threads but go out in order. The options validator at the end brings option values and
 * their enabled states into line.
 */
#include "obj/OBJEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/FixedNumberFormat.h"
#include "common/LeafShapes.h"
#include "common/MaterialTextureHelpers.h"
#include "common/NameRecordingCallbacks.h"
#include "common/NarrowTextWriter.h"
#include "common/OutputCallbacksCast.h"
#include "common/WideOutputStream.h"
#include "obj/MTLEncoder.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "gnrx/WrittenBlockNames.h"

#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <vector>

namespace {

using MaterialPtr = std::shared_ptr<gnrx::Material>;
using MaterialSet = std::set<MaterialPtr, common::ContentLess>;

// The first two are values of the fileGranularity option, the next of meshGranularity, the fourth
// of textureCoordinates. GROUP is what the name preparator is given along with each group name.
constexpr int MEMORY_BUDGET = 0;
constexpr int START_SHAPE = 1;
constexpr int PER_MATERIAL = 1;
constexpr int TEXCOORDS_FIRST = 1;
constexpr std::uint32_t GROUP = 3;

// The creation date as the C library's asctime writes it, without its line break.
std::wstring creationDate() {
    // The _r variants write into local buffers instead of the C library's shared ones, so other
    // threads cannot change the text meanwhile. If either fails, the date is empty and the header
    // line is still written.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = {};
    if (localtime_r(&now, &local) == nullptr || asctime_r(&local, text) == nullptr)
        return std::wstring();
    std::string s(text);
    // asctime ends its text with a line break, which would add an empty line to the header.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return util::toUTF16FromUTF8(s);
}

// Zero takes the singular as well: "# 0 vertex".
const wchar_t* plural(std::size_t count, const wchar_t* one, const wchar_t* many) {
    return count <= 1 ? one : many;
}

// The stream inserters the file text uses, over the bulk writers.
template <class Writer> struct IsTextWriter : std::false_type {};
template <> struct IsTextWriter<common::WideTextWriter> : std::true_type {};
template <> struct IsTextWriter<common::NarrowTextWriter> : std::true_type {};

// Limited to the two writers; unconstrained, this template would offer itself for any left
// operand, PieceList and the standard streams included.
template <class Writer, class = std::enable_if_t<IsTextWriter<Writer>::value>>
Writer& operator<<(Writer& out, const std::wstring& text) {
    out.write(text);
    return out;
}
template <class Writer, class = std::enable_if_t<IsTextWriter<Writer>::value>>
Writer& operator<<(Writer& out, const wchar_t* text) {
    out.write(text);
    return out;
}

// One line of ASCII text built in place and handed to the writer at once: the writer then checks
// its room once per line instead of once per number. Writers take ASCII (writeAscii) and, for
// the rare number the fast form cannot write, wide text (write).
template <class Writer> class AsciiLine {
public:
    explicit AsciiLine(Writer& out) : mOut(out) {}

    // Does not check the room: makeRoom must have been called for everything put since.
    void put(char c) { *mEnd++ = c; }
    // 24 characters always suffice, as the largest 64-bit number has 20 digits, so the result
    // needs no error check.
    void putUnsigned(std::uint64_t value) { mEnd = std::to_chars(mEnd, mEnd + 24, value).ptr; }
    // The snapped coordinate; one whose text does not fit a line goes out through the writer.
    void putCoordinate(const objformat::FixedFormat& fixed, double c) {
        // format returns null when the text does not fit into NUMBER_ROOM.
        if (char* end = fixed.format(c, mEnd, mEnd + NUMBER_ROOM)) {
            mEnd = end;
            return;
        }
        // The text so far must go out first, because the number is written straight to the writer
        // and would otherwise overtake it.
        flush();
        fixed.put(mOut, c);
    }
    // Hands the line out when less than room is left.
    void makeRoom(std::size_t room) {
        // room must not exceed the size of mText, since flushing cannot give more than that. A
        // line may be handed over in several parts.
        if (static_cast<std::size_t>(mText + sizeof mText - mEnd) < room)
            flush();
    }
    void flush() {
        mOut.writeAscii(mText, mEnd);
        mEnd = mText;
    }

    // Room for a number of the fixed format's fast text, and for a face corner.
    static constexpr std::size_t NUMBER_ROOM = 64;
    // A corner has at most a blank, two slashes and three numbers, each number with the 24
    // characters putUnsigned allows itself.
    static constexpr std::size_t CORNER_ROOM = 4 + 3 * 24;

private:
    Writer& mOut;
    char mText[1024];
    // Points into this object's own buffer, so an AsciiLine must not be copied: the copy would
    // write into the original's text.
    char* mEnd = mText;
};

// A writer into narrow text, for blocks formatted away from the file's writer (their text is
// ASCII, the rare wide part included).
struct AsciiText {
    std::string text;

    void writeAscii(const char* begin, const char* end) { text.append(begin, end); }
    void write(const std::wstring& wide) {
        for (const wchar_t c : wide)
            text.push_back(static_cast<char>(c));
    }
};

// Lines [begin, end) of a coordinate block: the prefix, then the values of each tuple.
template <class Writer>
void writeCoordinates(Writer& out, const char* prefix, const std::vector<double>& values, std::size_t width,
                      std::size_t begin, std::size_t end, double precision) {
    // One format serves the whole run, as the precision is the same for every value.
    const objformat::FixedFormat fixed(precision);
    AsciiLine<Writer> line(out);
    for (std::size_t i = begin; i < end; ++i) {
        // 8 covers the prefix and the line break, and each number gets one character more for its
        // separator. Width 3 asks for 8 + 3 * 65 = 203 of the 1024 characters, so several lines
        // fit before a flush.
        line.makeRoom(8 + width * (AsciiLine<Writer>::NUMBER_ROOM + 1));
        for (const char* c = prefix; *c != '\0'; ++c)
            line.put(*c);
        for (std::size_t k = 0; k < width; ++k) {
            if (k != 0)
                line.put(' ');
            line.putCoordinate(fixed, values[width * i + k]);
        }
        line.put('\n');
    }
    line.flush();
}

// A run of lines of one mesh's block, and the text that goes before it.
struct Piece {
    enum Kind : std::uint8_t { TEXT_ONLY, VERTICES, NORMALS, TEXCOORDS, FACES };

    // Goes out before the lines. Only the first piece of a block carries text; the others leave it
    // empty.
    std::wstring text;
    Kind kind = TEXT_ONLY;
    // Not owned: the instances fetched in writeFile must live until the pieces are written.
    const gnrx::Mesh* mesh = nullptr;
    std::size_t begin = 0, end = 0;
    // The file number of the mesh's first vertex, texture coordinate and normal. They start at 1
    // because OBJ indices do.
    std::uint64_t vBase = 1, vtBase = 1, vnBase = 1; // faces: the index bases
    bool uvs = false;                                // faces: the mesh's texture coordinates are written
    // Filled by a worker thread, copied out by copyWindow and then released, so only one window of
    // pieces holds text at a time.
    std::string ascii;                               // the lines, when formatted ahead
};

// Lines [begin, end) of the face block ("f v/vt/vn ...").
template <class Writer> void writeFaces(Writer& out, const Piece& p) {
    const gnrx::Mesh& mesh = *p.mesh;
    AsciiLine<Writer> line(out);
    for (std::size_t face = p.begin; face < p.end; ++face) {
        const auto f = static_cast<std::uint32_t>(face);
        const std::uint32_t corners = mesh.getFaceVertexCount(f);
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        // A face may lack texture coordinates even where its mesh has them, so this is decided per
        // face.
        const bool withUVs = p.uvs && mesh.getFaceUVCount(f, 0) != 0;
        const std::uint32_t* ti = withUVs ? mesh.getFaceUVIndices(f, 0) : nullptr;
        const std::uint32_t uvCorners = withUVs ? mesh.getFaceUVCount(f, 0) : 0;
        const std::uint32_t normalCorners = mesh.getFaceVertexNormalCount(f);
        const std::uint32_t* ni = normalCorners != 0 ? mesh.getFaceVertexNormalIndices(f) : nullptr;
        // Room for the letter alone; each corner asks for its own below, so a face may have any
        // number of corners.
        line.makeRoom(2);
        line.put('f');
        for (std::uint32_t c = 0; c < corners; ++c) {
            line.makeRoom(AsciiLine<Writer>::CORNER_ROOM);
            line.put(' ');
            // The sum is formed in 64 bits. If 8 vertices were written before this mesh, vBase is
            // 9 and its local vertex 0 is written as 9.
            line.putUnsigned(p.vBase + vi[c]);
            // The face's texture coordinate and normal lists may be shorter than its corner list;
            // the corners beyond their end are written without that part.
            const bool uv = ti != nullptr && c < uvCorners;
            if (uv) {
                line.put('/');
                line.putUnsigned(p.vtBase + ti[c]);
            }
            if (ni != nullptr && c < normalCorners) {
                line.put('/');
                // The second slash keeps the normal in third place. With all bases 1, vertex 4 and
                // normal 2 give "5//3", and with texture coordinate 0 besides "5/1/3".
                if (!uv)
                    line.put('/');
                line.putUnsigned(p.vnBase + ni[c]);
            }
        }
        line.makeRoom(1);
        line.put('\n');
    }
    line.flush();
}

template <class Writer>
void writeLines(Writer& out, const Piece& p, double vertexPrecision, double normalPrecision, double texcoordPrecision) {
    // Text-only pieces have no lines; their text is written by the caller, as for the other kinds.
    switch (p.kind) {
    case Piece::VERTICES:
        writeCoordinates(out, "v ", p.mesh->getVertexCoords(), 3, p.begin, p.end, vertexPrecision);
        break;
    case Piece::NORMALS:
        writeCoordinates(out, "vn ", p.mesh->getVertexNormalsCoords(), 3, p.begin, p.end, normalPrecision);
        break;
    case Piece::TEXCOORDS:
        writeCoordinates(out, "vt ", p.mesh->getUVCoords(0), 2, p.begin, p.end, texcoordPrecision);
        break;
    case Piece::FACES:
        writeFaces(out, p);
        break;
    case Piece::TEXT_ONLY:
        break;
    }
}

// Builds the file's text as pieces: text and runs of at most PIECE_LINES lines of a block.
class PieceList {
public:
    // Splitting the blocks gives the threads units of similar size: 20000 lines become three
    // pieces, of 8192, 8192 and 3616 lines.
    static constexpr std::size_t PIECE_LINES = 8192;

    PieceList& operator<<(const std::wstring& text) {
        pending.append(text);
        return *this;
    }
    PieceList& operator<<(const wchar_t* text) {
        pending.append(text);
        return *this;
    }
    PieceList& operator<<(std::uint64_t value) {
        pending.append(std::to_wstring(value));
        return *this;
    }
    // The block's lines [0, count), after the text so far.
    void lines(Piece::Kind kind, const gnrx::Mesh& mesh, std::size_t count, const Piece& bases = Piece()) {
        // A block without lines adds no piece, and the text waiting in pending then goes before
        // whatever follows.
        for (std::size_t begin = 0; begin < count; begin += PIECE_LINES) {
            // Copying bases gives every piece of a face block the same index bases, so each can be
            // formatted without knowing the others.
            Piece& p = pieces.emplace_back(bases);
            p.text = std::move(pending);
            // A moved-from string has an unspecified value, so it is emptied before it collects
            // text again.
            pending.clear();
            p.kind = kind;
            p.mesh = &mesh;
            p.begin = begin;
            p.end = std::min(count, begin + PIECE_LINES);
        }
    }
    // Ends the list with the text so far.
    void close() {
        // Must come after the last text, or the lines that follow the final block, such as its
        // face count, would be lost.
        if (!pending.empty())
            pieces.emplace_back().text = std::move(pending);
        pending.clear();
    }

    std::vector<Piece> pieces;

private:
    std::wstring pending;
};

// Runs copy over the planned copies [0, count): on the shared batch threads when there are several
// and the threads are free, else on this thread.
template <class Copy> void runCopies(std::size_t count, const Copy& copy) {
    // The lease is empty when the threads are taken, so this must not wait for them. The copies
    // write to separate ranges, which makes their order irrelevant.
    const util::BatchThreads::Lease threads = count > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    if (threads)
        threads->run(count, 4, copy);
    else
        copy(0, count, 0);
}

// Copies the texts and formatted lines of pieces [first, last) into the writer's blocks in order,
// a block's room at a time, the copies of each block on the shared batch threads when they are
// free (the lines widened as the writer widens them): the same characters in the same blocks.
inline void copyWindow(common::WideTextWriter& out, const std::vector<Piece>& pieces, std::size_t first,
                       std::size_t last) {
    // Exactly one of wide and ascii is set and tells how the n characters are brought to their
    // place.
    struct Copy {
        const wchar_t* wide;
        const char* ascii;
        wchar_t* to;
        std::size_t n;
    };
    constexpr std::size_t COPY = std::size_t(1) << 16; // characters per copy at most
    std::vector<Copy> copies;
    std::size_t i = first, offset = 0;
    bool inText = true; // in the piece's text, else in its lines
    while (i < last) {
        // The writer tells how many characters its current block still takes; a piece that does
        // not fit is continued in the next room at offset.
        std::size_t fits = 0;
        wchar_t* const to = out.room(fits);
        if (to == nullptr)
            return; // a write failed: the rest is ignored
        copies.clear();
        std::size_t used = 0;
        bool nul = false;
        while (i < last && used < fits) {
            const Piece& p = pieces[i];
            const std::size_t size = inText ? p.text.size() : p.ascii.size();
            // Limited by the rest of the text, the rest of the room and the copy size. For 150000
            // formatted characters and a room of 100000, this gives copies of 65536 and 34464, and
            // 50000 in the next room.
            const std::size_t n = std::min({size - offset, fits - used, COPY});
            if (n != 0) {
                if (inText) {
                    copies.push_back(Copy{p.text.data() + offset, nullptr, to + used, n});
                    // The writer is told at commit whether the room holds a NUL. The formatted
                    // lines are not searched, as they consist of prefixes and numbers.
                    nul = nul || std::wmemchr(p.text.data() + offset, L'\0', n) != nullptr;
                } else {
                    copies.push_back(Copy{nullptr, p.ascii.data() + offset, to + used, n});
                }
            }
            used += n;
            offset += n;
            // Also true at once for an empty text or empty lines, so the walk goes on from a
            // piece's text to its lines and then to the next piece.
            if (offset == size) {
                offset = 0;
                if (!inText)
                    ++i;
                inText = !inText;
            }
        }
        const auto copy = [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t k = begin; k < end; ++k) {
                const Copy& c = copies[k];
                if (c.wide != nullptr)
                    std::wmemcpy(c.to, c.wide, c.n);
                else
                    common::WideTextWriter::widenAscii(c.ascii, c.n, c.to);
            }
        };
        // The copies must be finished before commit hands the room over.
        runCopies(copies.size(), copy);
        out.commit(used, nul);
    }
}

// The same pieces' texts and formatted lines for the writer of bytes, a room of its buffer at a
// time: the lines copied on the shared batch threads when they are free, a text of ASCII without
// NUL narrowed in place, any other text (or one that does not fit the room) through the writer.
inline void copyWindow(common::NarrowTextWriter& out, const std::vector<Piece>& pieces, std::size_t first,
                       std::size_t last) {
    struct Copy {
        const char* from;
        char* to;
        std::size_t n;
    };
    constexpr std::size_t COPY = std::size_t(1) << 16; // bytes per copy at most
    // The cast to an unsigned type also excludes negative values where wchar_t is signed.
    const auto plainAscii = [](const std::wstring& text) {
        return std::all_of(text.begin(), text.end(),
                           [](wchar_t c) { return c != L'\0' && static_cast<std::uint32_t>(c) < 0x80u; });
    };
    std::vector<Copy> copies;
    std::size_t i = first, offset = 0;
    bool inText = true; // in the piece's text, else in its lines
    while (i < last) {
        std::size_t fits = 0;
        char* const to = out.room(fits);
        if (to == nullptr)
            return; // a write failed: the rest is ignored
        copies.clear();
        std::size_t used = 0;
        bool throughWriter = false; // the text of piece i goes through the writer after this room
        while (i < last && used < fits) {
            const Piece& p = pieces[i];
            // Texts are not split between rooms here, so offset is 0 whenever a text is due.
            if (inText) {
                // A text longer than what is left of this room goes through the writer as well,
                // even if an empty room could take it.
                if (p.text.size() > fits - used || !plainAscii(p.text)) {
                    throughWriter = true;
                    break;
                }
                for (const wchar_t c : p.text)
                    to[used++] = static_cast<char>(c);
                inText = false;
                continue;
            }
            const std::size_t n = std::min({p.ascii.size() - offset, fits - used, COPY});
            if (n != 0)
                copies.push_back(Copy{p.ascii.data() + offset, to + used, n});
            used += n;
            offset += n;
            if (offset == p.ascii.size()) {
                offset = 0;
                ++i;
                inText = true;
            }
        }
        // Each copy has its own target range, so the threads need no lock.
        const auto copy = [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t k = begin; k < end; ++k)
                std::memcpy(copies[k].to, copies[k].from, copies[k].n);
        };
        runCopies(copies.size(), copy);
        // Commits what was placed before the special text, possibly nothing, so that the text
        // lands behind it.
        out.commit(used);
        if (throughWriter) {
            out.write(pieces[i].text);
            // The text is out; the next round goes on with the same piece's lines, still at offset
            // 0.
            inText = false;
        }
    }
}

// The two overloads let writePieces announce the length of a window for either writer; the writer
// of bytes makes no use of it.
inline void prepareFor(common::WideTextWriter& out, std::size_t chars) {
    out.prepareFor(chars);
}
inline void prepareFor(common::NarrowTextWriter&, std::size_t) {}

// Writes the pieces in order. With worker threads the lines are formatted ahead, a window of
// pieces at a time on the shared batch threads, and written in order on the calling thread. The
// threads are given back while a window is written, so that the callbacks may take them (file
// output narrows long text on them).
template <class Writer, class Options>
void writePieces(Writer& out, std::vector<Piece>& pieces, const Options& o, std::uint32_t workers) {
    // Generic because the same lines go either to the file's writer or to an AsciiText on a worker
    // thread.
    const auto lines = [&](auto& writer, const Piece& p) {
        writeLines(writer, p, o.vertexPrecision, o.normalPrecision, o.texcoordPrecision);
    };
    const auto writePlain = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            out.write(pieces[i].text);
            lines(out, pieces[i]);
        }
    };
    // With no workers or a single piece there is nothing to share out, so the text is written
    // directly.
    if (workers == 0 || pieces.size() < 2) {
        writePlain(0, pieces.size());
        return;
    }
    // About 2^19 lines (some 20 MB of text) formatted ahead at a time.
    constexpr std::size_t WINDOW_LINES = std::size_t(1) << 19;
    for (std::size_t first = 0, last = 0; first < pieces.size(); first = last) {
        // Takes pieces until the count reaches the limit, so a window has at least one piece. With
        // full pieces of 8192 lines that makes 64; text-only pieces count as no lines.
        for (std::size_t count = 0; last < pieces.size() && count < WINDOW_LINES; ++last)
            count += pieces[last].end - pieces[last].begin;
        bool formatted = false;
        if (last - first > 1) {
            // The lease ends with this block. It must not last until copyWindow, which asks for
            // the same threads again.
            const util::BatchThreads::Lease threads = util::BatchThreads::tryShared();
            if (threads) {
                threads->runOn(threads->threadsFor(workers), last - first, 1,
                               [&](std::size_t begin, std::size_t end, unsigned) {
                                   // Each index touches only its own piece, and the vector is not
                                   // resized meanwhile, so the threads need no lock.
                                   for (std::size_t i = first + begin; i < first + end; ++i) {
                                       AsciiText text;
                                       lines(text, pieces[i]);
                                       pieces[i].ascii = std::move(text.text);
                                   }
                               });
                formatted = true;
            }
        }
        // Taken when the window has one piece or the threads are busy: the same text, formatted
        // straight into the writer.
        if (!formatted) {
            writePlain(first, last);
            continue;
        }
        std::size_t chars = 0;
        // Known only now, after formatting, since the length of the numbers varies.
        for (std::size_t i = first; i < last; ++i)
            chars += pieces[i].text.size() + pieces[i].ascii.size();
        prepareFor(out, chars);
        copyWindow(out, pieces, first, last);
        // Swapping with an empty string gives the memory back, which clear would not be bound to
        // do. This keeps memory use near one window's text for a large file.
        for (std::size_t i = first; i < last; ++i)
            std::string().swap(pieces[i].ascii);
    }
}

} // namespace

// The options as read at init, and what one export run keeps between its calls.
struct OBJEncoder::ExportState : obj::OBJOptions {
    bool skipExisting = false;
    OBJNamePreparator namePreparator;
    // These namespaces live as long as the export, so group and file names stay unique over all
    // files of a run.
    gnrx::NamePreparator::NamespaceInfoPtr groupNames;
    gnrx::NamePreparator::NamespaceInfoPtr preparatorSpace1;
    gnrx::NamePreparator::NamespaceInfoPtr preparatorSpace2;
    gnrx::NamePreparator::NamespaceInfoPtr fileNames;
    std::shared_ptr<gnrx::EncodePreparator> preparator;
    // The initial shapes whose geometry goes into the next file. They are reported to the
    // callbacks with the file and cleared once it is done or skipped.
    std::vector<std::uint64_t> pendingIndices;
    // False from the first shape added until writeFile has fetched the instances; finish relies on
    // it to decide whether a last file is due.
    bool nothingPending = true;
    // Counts skipped files too. It numbers the file names, and at zero finish writes no library.
    int fileCount = 0;
    double referencePoint[3] = {0, 0, 0};
    // Collected over all files. Materials that ContentLess finds equal share one entry, and so one
    // place in the library.
    MaterialSet materials;
    std::wstring libraryName;
    // The name the OBJ files give the library (empty until the first is written). Where the
    // callbacks may write a block under another name, the library's block is opened with the first
    // OBJ file and its name taken from them; the library is written into it at the end.
    std::wstring libraryFile;
    gnr::SimpleOutputCallbacks* libraryCallbacks = nullptr;
    std::uint64_t libraryHandle = 0;
    std::uint32_t workerThreads = 0; // the generate call's, for the fetch and the text

    ExportState() = default;
    // Not copyable, since two copies would both close the library's block.
    ExportState(const ExportState&) = delete;
    ExportState& operator=(const ExportState&) = delete;
    // Closes a reserved block that nobody took over, for instance when an exception ends the
    // export before the library is written.
    ~ExportState() { closeLibrary(); }

    void openLibrary(gnr::SimpleOutputCallbacks* callbacks) {
        libraryFile = libraryName + L".mtl";
        // These callbacks cannot report another name, so the name asked for is used and the block
        // is not opened early.
        if (dynamic_cast<const gnrx::WrittenBlockNames*>(callbacks) == nullptr)
            return;
        gnr::Status status = gnr::STATUS_OK;
        const std::uint64_t handle = callbacks->open(
            MTLEncoder::ID.c_str(), gnr::CT_MATERIAL, libraryFile.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
            skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
        // A failed open is met again, and reported, where the library is written.
        if (status != gnr::STATUS_OK || handle == 0)
            return;
        libraryFile = gnrx::writtenBlockName(callbacks, handle, libraryFile);
        libraryCallbacks = callbacks;
        libraryHandle = handle;
    }
    void closeLibrary() {
        if (libraryHandle != 0)
            libraryCallbacks->close(libraryHandle, nullptr, 0);
        // Makes a second call do nothing.
        libraryHandle = 0;
    }
};

namespace {

// The flags of every fetch of the export state's preparator.
gnrx::EncodePreparator::PreparationFlags fetchFlags(const OBJEncoder::ExportState& s) {
    // Used both for the preparation started in init and for the fetch in writeFile, so that the
    // two agree. The flags are built anew each time because the offset depends on the reference
    // point of the current initial shape: a global offset of 100 and a reference point of 30 shift
    // by 70. The option numbers are cast straight to the processors' enumerations, so their values
    // must correspond.
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(false)
        .meshMerging(s.meshGranularity == PER_MATERIAL ? gnrx::MeshMerging::MERGE_BY_MATERIAL : gnrx::MeshMerging::NONE)
        .createTextureAtlases(s.createTextureAtlases)
        .maxAtlasDim(s.maxAtlasDim)
        .atlasAddWrapBorder(s.atlasAddWrapBorder)
        .triangulate(s.triangulateMeshes)
        .offset(s.globalOffset[0] - s.referencePoint[0], s.globalOffset[1] - s.referencePoint[1],
                s.globalOffset[2] - s.referencePoint[2])
        .processVertexNormals(static_cast<gnrx::VertexNormalProcessor::Action>(s.vertexNormals))
        .mergeVertices(s.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(s.vertexPrecision))
        .cleanupVertexNormals(s.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(s.normalPrecision))
        .cleanupUVs(s.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(s.texcoordPrecision))
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(s.facesWithHoles))
        .workerThreads(s.workerThreads);
    return flags;
}

} // namespace

const std::wstring OBJEncoder::ID = L"com.velk.gnr.codecs.OBJEncoder";

OBJEncoder::OBJEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<OBJEncoder>(id, options, callbacks) {}

OBJEncoder::~OBJEncoder() = default;

// Decides what becomes of the exception being handled: returns true when the options ask to go on,
// else throws it again. It must be called from within a catch block, because a bare throw without
// a current exception terminates the program.
bool checkErrorFallback(const OBJEncoder& encoder) {
    if (obj::OBJOptions::read(encoder.options()).errorFallback)
        return true;
    throw;
}

void OBJEncoder::init(gnrx::GenerateContext& context) {
    readOptions();
    ExportState& s = *mState;
    // Set before fetchFlags is called below, which passes it on.
    s.workerThreads = common::workerThreadsOf(context);
    // The reference point of an initial shape's own box is found ahead, beside its leaves.
    if (s.localOffset == 3 || s.localOffset == 4) {
        const gnrx::GenerateContext* shapes = &context;
        const int mode = s.localOffset;
        // The hook keeps a pointer to the context, which must therefore outlive the preparation
        // ahead. Its result travels as a void pointer; encode casts it back to the same array of
        // three doubles, so the two types must be changed together.
        s.preparator->setAheadHook([shapes, mode](const gnrx::EncodePreparator::AheadShape& shape) {
            auto point = std::make_shared<std::array<double, 3>>();
            common::computeOffset(shapes, shape.initialShapeIndex, mode, nullptr, point->data());
            return std::static_pointer_cast<void>(point);
        });
    }
    // Comes last, since the hook and the worker count have to be in place when the preparation
    // starts.
    s.preparator->prepareAhead(context, fetchFlags(s));
}

// Builds a complete new state aside and installs it in the last step, so an exception on the way
// leaves mState as it was.
void OBJEncoder::readOptions() {
    const gnr::AttributeMap* options = getOptions();
    auto state = std::make_unique<ExportState>();
    ExportState& s = *state;
    // Replaces only the options part of the state; the fields of the export run keep their initial
    // values.
    static_cast<obj::OBJOptions&>(s) = obj::OBJOptions::read(options);
    s.skipExisting = s.existingFiles == 1;

    s.namePreparator.setDelimiter(s.shapeNameDelimiter);
    s.groupNames = s.namePreparator.newNamespace();
    s.preparatorSpace1 = s.namePreparator.newNamespace();
    s.preparatorSpace2 = s.namePreparator.newNamespace();
    s.fileNames = s.namePreparator.newNamespace();
    s.preparator = gnrx::EncodePreparator::create(true, s.namePreparator, s.preparatorSpace2, s.preparatorSpace1);
    s.nothingPending = true;
    s.fileCount = 0;
    s.libraryName = s.baseName;
    // Done on a copy: the file names are still formed from baseName as given, while this name goes
    // into the mtllib statement and to the library encoder.
    replaceOBJSpecialCharacters(s.libraryName);
    mState = std::move(state);
}

void OBJEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    // Also the case after finish, which takes the state away; a new init is needed then.
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "OBJEncoder::encode before init");
    ExportState& s = *mState;
    const gnrx::InitialShape* initialShape = &common::requireInitialShape(context, initialShapeIndex);
    const bool added =
        common::addLeafShapes(context, initialShapeIndex, *s.preparator, false, "OBJEncoder::encode", getCallbacks(),
                              [this] { return obj::OBJOptions::read(options()).errorFallback; });
    // Without leaves added there is nothing to write, and the index must not be reported with a
    // later file.
    if (!added)
        return;

    s.pendingIndices.push_back(initialShapeIndex);
    s.nothingPending = false;
    // The point found ahead by the hook from init, if there is one; otherwise it is computed here.
    // Either way it must be set before writeFile, where fetchFlags subtracts it.
    if (const auto point = std::static_pointer_cast<const std::array<double, 3>>(s.preparator->takeAheadResult()))
        std::copy(point->begin(), point->end(), s.referencePoint);
    else
        common::computeOffset(&context, initialShapeIndex, s.localOffset, s.preparator, s.referencePoint);

    // Stays false for other granularities and for a memory budget of 0 or less; the shapes then
    // collect until finish writes them into one file.
    bool writeNow = false;
    if (s.fileGranularity == START_SHAPE)
        writeNow = true;
    else if (s.fileGranularity == MEMORY_BUDGET && s.memoryBudget > 0)
        writeNow = s.preparator->getTotal(true) >= static_cast<std::uint64_t>(s.memoryBudget) * 1048576u;
    if (!writeNow)
        return;
    try {
        const wchar_t* name = initialShape->getName();
        writeFile(s, name != nullptr ? name : L"");
    } catch (...) {
        // The shape's geometry has left the preparator or failed on the way, so its index must not
        // be reported with the next file.
        s.pendingIndices.clear();
        throw;
    }
}

void OBJEncoder::finish(gnrx::GenerateContext&) {
    if (!mState)
        return;
    // Taking the state out makes the encoder uninitialized and ties the state to this call: its
    // destructor runs on an exception too and closes a library block still open.
    std::unique_ptr<ExportState> state = std::move(mState);
    if (!state->nothingPending)
        writeFile(*state, nullptr);
    // After the last OBJ file, because each file can add materials.
    if (state->fileCount != 0)
        writeMaterialLibrary(*state);
}

void OBJEncoder::writeFile(ExportState& s, const wchar_t* initialShapeName) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    const gnrx::EncodePreparator::PreparationFlags flags = fetchFlags(s);

    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    s.preparator->fetchFinalizedInstances(instances, flags, s.writeLog ? callbacks : nullptr);
    // Set right after the fetch and not at the end: if writing fails, finish must not try to write
    // these instances again.
    s.nothingPending = true;

    // Per mesh of every instance, in order: its material as found in the material set.
    std::vector<MaterialPtr> meshMaterials;
    // Fills meshMaterials in the order in which the meshes are written below, where a running
    // index reads it. An instance without geometry adds no entry here and is skipped there, so the
    // two loops must keep visiting the same meshes.
    for (const auto& instance : instances) {
        const auto& geometry = instance.getGeometry();
        const std::size_t meshCount = geometry ? geometry->getMeshes().size() : 0;
        const auto& materials = instance.getMaterials();
        for (std::size_t t = 0; t < meshCount; ++t) {
            // A mesh beyond the end of the material list has no material.
            MaterialPtr material = t < materials.size() ? materials[t] : MaterialPtr();
            if (s.includeMaterials && material)
                material = *s.materials.insert(material).first;
            meshMaterials.push_back(material);
        }
        // Materials without a mesh of their own still go into the library.
        if (s.includeMaterials)
            for (std::size_t t = meshCount; t < materials.size(); ++t)
                if (materials[t])
                    s.materials.insert(materials[t]);
    }

    const std::wstring fileName =
        common::makeOutputFileName(s.baseName, L".obj", s.fileGranularity, static_cast<std::uint32_t>(s.fileCount),
                                   initialShapeName != nullptr ? initialShapeName : L"", s.namePreparator, s.fileNames);

    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle = callbacks->open(
        OBJEncoder::ID.c_str(), gnr::CT_GEOMETRY, fileName.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
        s.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // Skipping an existing file is no error. It is counted like a written one, so later files keep
    // their numbers and finish still writes the library.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS && s.skipExisting) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            OBJEncoder::ID % fileName;
        s.pendingIndices.clear();
        ++s.fileCount;
        return;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to open file/block '%s': %s") % OBJEncoder::ID %
            fileName % common::getStatusDescription(status);
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }

    // Must happen before the text is written, since the mtllib line needs the final name. An empty
    // libraryFile marks the first OBJ file that is written.
    if (s.includeMaterials && s.libraryFile.empty())
        s.openLibrary(callbacks);

    // Points into pendingIndices, which therefore must not change before the block is closed.
    const std::uint64_t* indices = s.pendingIndices.empty() ? nullptr : s.pendingIndices.data();
    bool written = false;
    try {
        // The text as bytes where the callbacks take ASCII so, else as wide text in blocks.
        const auto writeText = [&](auto& out) {
            out << L"# created with " << common::getApplicationString(s.applicationString) << L"\n";
            out << L"# creation date: " << creationDate() << L"\n\n";
            if (s.includeMaterials)
                out << L"mtllib " << s.libraryFile << L"\n\n";

            // The bases start again at 1 in each file, as OBJ indices count within their own file.
            std::uint64_t vBase = 1, vtBase = 1, vnBase = 1;
            std::int32_t totalPolygons = 0;
            std::vector<std::wstring> meshNames;
            std::vector<std::int32_t> meshPolygons;
            std::vector<std::wstring> meshMaterialNames;
            std::size_t meshIndex = 0;
            // Collects the mesh blocks as a plan; apart from the header nothing reaches the writer
            // before writePieces.
            PieceList text;
            for (const auto& instance : instances) {
                const auto& geometry = instance.getGeometry();
                if (!geometry)
                    continue;
                const gnrx::URIPtr uri = geometry->getURI();
                const std::wstring uriText = uri ? uri->getText() : std::wstring();
                for (const auto& mesh : geometry->getMeshes()) {
                    const MaterialPtr& material = meshMaterials[meshIndex++];
                    text << L"# mesh '" << mesh->getName() << L"' from geometry '" << uriText << L"'\n";

                    const std::size_t vertexCount = mesh->getVertexCoords().size() / 3;
                    text.lines(Piece::VERTICES, *mesh, vertexCount);
                    text << L"# " << vertexCount << plural(vertexCount, L" vertex", L" vertices") << L"\n\n";

                    const std::size_t normalCount = mesh->getVertexNormalsCoords().size() / 3;
                    if (normalCount > 0) {
                        text.lines(Piece::NORMALS, *mesh, normalCount);
                        text << L"# " << normalCount << L" vertex " << plural(normalCount, L"normal", L"normals")
                             << L"\n\n";
                    }

                    std::size_t uvCount = 0;
                    // Only UV set 0 is written. If it is missing, uvCount stays 0 and the faces
                    // get no texture indices.
                    if (s.textureCoordinates == TEXCOORDS_FIRST && mesh->getUVSetsCount() > 0 &&
                        mesh->getUVCoords(0).size() >= 2) {
                        uvCount = mesh->getUVCoords(0).size() / 2;
                        text.lines(Piece::TEXCOORDS, *mesh, uvCount);
                        text << L"# " << uvCount << L" texture " << plural(uvCount, L"coordinate", L"coordinates")
                             << L"\n\n";
                    }

                    std::wstring groupName;
                    // With one mesh per material and materials written, the group takes the
                    // material's own name and so matches its usemtl line. In the other cases the
                    // name preparator makes the name legal and unique.
                    if (s.meshGranularity != PER_MATERIAL)
                        groupName = s.namePreparator.legalizedAndUniquified(mesh->getName(), GROUP, s.groupNames);
                    else if (s.includeMaterials)
                        groupName = material ? material->name() : std::wstring();
                    else
                        groupName = s.namePreparator.legalizedAndUniquified(
                            material ? material->name() : std::wstring(), GROUP, s.groupNames);
                    text << L"g " << groupName << L"\n";
                    text << L"s off\n";
                    if (s.includeMaterials && material)
                        text << L"usemtl " << material->name() << L"\n";

                    const std::size_t faceCount = mesh->getFaceCount();
                    // Taken before the counts below are added, since these faces refer to the
                    // coordinates just listed for this mesh.
                    Piece bases;
                    bases.vBase = vBase;
                    bases.vtBase = vtBase;
                    bases.vnBase = vnBase;
                    bases.uvs = uvCount > 0;
                    text.lines(Piece::FACES, *mesh, faceCount, bases);
                    text << L"# " << faceCount << plural(faceCount, L" face", L" faces") << L"\n\n";

                    // Advances by the number of lines written, not by what the mesh has. After a
                    // first mesh with 8 vertices, 6 normals and no written texture coordinates,
                    // the next bases are 9, 7 and 1.
                    vBase += vertexCount;
                    vnBase += normalCount;
                    vtBase += uvCount;
                    totalPolygons += static_cast<std::int32_t>(faceCount);
                    if (s.writeLog) {
                        meshNames.push_back(mesh->getName());
                        meshPolygons.push_back(static_cast<std::int32_t>(faceCount));
                        meshMaterialNames.push_back(s.includeMaterials && material ? material->name() : std::wstring());
                    }
                }
            }
            // Picks up the last face count line, which no block follows.
            text.close();
            writePieces(out, text.pieces, s, s.workerThreads);

            if (s.writeLog) {
                std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
                    gnr::AttributeMapBuilder::create());
                // The pointers refer to the strings of the vector passed in, so both name vectors
                // must stay unchanged until the attribute map is built.
                auto pointers = [](const std::vector<std::wstring>& texts) {
                    std::vector<const wchar_t*> p;
                    for (const std::wstring& t : texts)
                        p.push_back(t.c_str());
                    return p;
                };
                const auto names = pointers(meshNames);
                const auto materialNames = pointers(meshMaterialNames);
                builder->setInt(L"Total Polygons", totalPolygons);
                builder->setInt(L"Total Meshes", static_cast<std::int32_t>(meshNames.size()));
                builder->setStringArray(L"Name", names.data(), names.size());
                builder->setIntArray(L"Polygons", meshPolygons.data(), meshPolygons.size());
                builder->setStringArray(L"Material", materialNames.data(), materialNames.size());
                std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> stats(
                    builder->createAttributeMap());
                callbacks->logStats(handle, indices, s.pendingIndices.size(), gnr::CT_GEOMETRY, stats.get());
            }
            // The result of the flush decides whether the file counts as written.
            return out.flush();
        };
        // Callbacks with this interface take the text as bytes; the same generic lambda then runs
        // with the other writer type.
        if (auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(callbacks)) {
            common::NarrowTextWriter out(callbacks, handle, *sized);
            written = writeText(out);
        } else {
            common::WideTextWriter out(callbacks, handle);
            written = writeText(out);
        }
    } catch (...) {
        // The block is closed before the exception goes on, so a failed file leaves no open handle
        // behind.
        callbacks->close(handle, indices, s.pendingIndices.size());
        throw;
    }
    if (!written) {
        callbacks->close(handle, indices, s.pendingIndices.size());
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % OBJEncoder::ID %
            fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    // Closing can still report a failure, so its status decides as well.
    if (callbacks->close(handle, indices, s.pendingIndices.size()) != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % OBJEncoder::ID %
            fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    // Only now, after the last use of indices, which points into this vector.
    s.pendingIndices.clear();
    ++s.fileCount;
    meshMaterials.clear();
    common::releaseInstances(instances, s.workerThreads);
}

// Runs the MTL encoder through the extension manager as if called from outside, with its options
// built from this encoder's. With error fallback on, a failure here is only described and the OBJ
// files stay valid results; otherwise it is thrown on.
void OBJEncoder::writeMaterialLibrary(ExportState& s) {
    if (!s.includeMaterials)
        return;
    try {
        std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
            gnr::AttributeMapBuilder::create());
        builder->setString(L"baseName", s.libraryName.c_str());
        builder->setBool(L"collectTextures", s.collectTextures);
        // The option is passed as text, so the number is turned back into its enumeration name.
        builder->setString(L"existingFiles", common::getExistingFilesEnum().getValueById(s.existingFiles).c_str());
        builder->setBool(L"writeLog", s.writeLog);
        std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> options(
            builder->createAttributeMap());
        gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        if (manager == nullptr)
            throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
        // The library's block opened with the first OBJ file answers the library encoder's open.
        std::optional<common::NameRecordingCallbacks> reserved;
        if (s.libraryHandle != 0) {
            reserved.emplace(*s.libraryCallbacks);
            // Uses the name as first asked for, not libraryFile: the MTL encoder forms the same
            // name from baseName, while the callbacks may have stored the block under another.
            reserved->answerOpenWith(s.libraryName + L".mtl", s.libraryHandle);
        }
        // Once its open came, the library encoder closes the block, also when it fails.
        struct Handover {
            ExportState& s;
            const std::optional<common::NameRecordingCallbacks>& reserved;
            // Clearing the handle keeps the state's destructor from closing the block a second
            // time. If the open never came, the handle stays and the state closes it. As a
            // destructor this also runs when creating or running the encoder throws.
            ~Handover() {
                if (reserved && reserved->answered())
                    s.libraryHandle = 0;
            }
        } handover{s, reserved};
        const std::shared_ptr<gnrx::Encoder> encoder =
            manager->createEncoder(MTLEncoder::ID, options.get(), reserved ? &*reserved : getCallbacks());
        // The set's order becomes the order of the library.
        std::vector<std::shared_ptr<gnrx::Content>> contents(s.materials.begin(), s.materials.end());
        encoder->encode(contents);
    } catch (...) {
        checkErrorFallback(*this);
        common::describeCurrentException("OBJEncoder::writeMaterialLibrary", nullptr, nullptr);
    }
}

OBJOptionsValidator::OBJOptionsValidator() : mPreparator(std::make_unique<OBJNamePreparator>()) {}

OBJOptionsValidator::~OBJOptionsValidator() = default;

// Reads the options through the same function as the encoder, writes the values back in the form
// the encoder understands, and marks the options that have no effect with the current choice as
// disabled.
void OBJOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& optionsHolder,
                                   gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                   std::shared_ptr<gnrx::OptionStates>& states) {
    const gnr::AttributeMap* options = optionsHolder.get();
    // The second argument is true for disabled, so each call below states when an option does not
    // apply. Without a states object the calls do nothing.
    auto setState = [&](const wchar_t* key, bool disabled) {
        if (states)
            states->setState(key, disabled ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED);
    };

    const obj::OBJOptions o = obj::OBJOptions::read(options);
    std::wstring baseName = o.baseName;
    if (common::legalizeBaseName(baseName, L".obj", *mPreparator))
        builder->setString(L"baseName", baseName.c_str());

    const int g = o.fileGranularity;
    const int n = o.vertexNormals;
    const int t = o.textureCoordinates;
    // Numbers become enumeration names again, so the stored text is the one that belongs to the
    // value actually read.
    builder->setString(L"fileGranularity", common::getFileGranularityEnum().getValueById(g).c_str());
    builder->setString(L"meshGranularity", getOBJMeshGranularityEnum().getValueById(o.meshGranularity).c_str());
    builder->setString(L"vertexNormals", common::getVertexNormalsEnum().getValueById(n).c_str());
    builder->setString(L"textureCoordinates", getOBJTextureCoordinatesEnum().getValueById(t).c_str());
    builder->setString(L"localOffset", common::getOffsetEnum().getValueById(o.localOffset).c_str());
    builder->setString(L"facesWithHoles", common::getFacesWithHolesNoPassEnum().getValueById(o.facesWithHoles).c_str());
    builder->setString(L"existingFiles", common::getExistingFilesEnum().getValueById(o.existingFiles).c_str());

    // A memory budget applies only to the granularity of that name.
    setState(L"memoryBudget", g != MEMORY_BUDGET);
    setState(L"localOffset", g != START_SHAPE);
    // A local offset needs files with a single start shape. This must follow the general
    // localOffset line above, whose value it replaces.
    if (g != START_SHAPE)
        builder->setString(L"localOffset", L"NONE");

    // Value 1 of vertexNormals switches off the merging of normals, and with it their precision
    // further down.
    setState(L"mergeNormals", n == 1);
    setState(L"mergeTexcoords", t == 0);

    // Each precision is enabled only together with its merge option, and for normals and texture
    // coordinates only if that merge option is itself enabled.
    setState(L"vertexPrecision", !o.mergeVertices);
    setState(L"normalPrecision", !(o.mergeNormals && n != 1));
    setState(L"texcoordPrecision", !(t != 0 && o.mergeTexcoords));

    builder->setFloat(L"vertexPrecision", o.vertexPrecision);
    builder->setFloat(L"normalPrecision", o.normalPrecision);
    builder->setFloat(L"texcoordPrecision", o.texcoordPrecision);

    // The texture options form a chain. With materials on and collecting off, collectTextures can
    // be changed but the three atlas options are disabled; the atlas size and border also need
    // createTextureAtlases.
    const bool materialsAndTextures = o.includeMaterials && o.collectTextures;
    builder->setInt(L"maxAtlasDim", o.maxAtlasDim);
    setState(L"collectTextures", !o.includeMaterials);
    setState(L"createTextureAtlases", !materialsAndTextures);
    setState(L"maxAtlasDim", !(materialsAndTextures && o.createTextureAtlases));
    setState(L"atlasAddWrapBorder", !(materialsAndTextures && o.createTextureAtlases));

    // Triangulated faces leave no choice of how holes are written.
    setState(L"facesWithHoles", o.triangulateMeshes);
}
