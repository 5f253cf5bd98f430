/*
 * Packs many meshes into one vertex buffer and two index buffers, one for triangles and one for
 * lines, so that a whole group can often be drawn with a single call. The constructor sizes the
 * buffers from the first mesh and a requested capacity, and addEntry appends further meshes under
 * a handle while they fit. In each buffer writePos marks the end of the written part and used
 * counts the elements still owned by a handle; the difference is holes left by disposeEntries,
 * which compact closes. The draw methods first test whether one call can cover everything and
 * otherwise draw entry by entry.
 */
#include "gl/GLCalls.h"
#include "glstate/FrameState.h"
#include "renderer/Renderer.h"
#include "renderunits/GLRenderUnit.h"
#include "renderunits/UnitDrawing.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace renderer {

namespace {

const float NO_OVERRIDE[4] = {0, 0, 0, 0};

// Allocated once and not deleted, so the reference stays valid even while other statics are being
// destroyed.
const util::TriangleMesh& emptyMesh() {
    static const util::TriangleMesh* const empty = new util::TriangleMesh({}, std::nullopt, {}, {}, std::nullopt);
    return *empty;
}

// A mesh without edges gets a static empty list, because the returned reference must outlive the
// call.
const std::vector<std::uint32_t>& lineIndicesOf(const util::TriangleMesh& mesh) {
    static const std::vector<std::uint32_t> none;
    return mesh.edges ? *mesh.edges : none;
}

// With an index buffer bound, DrawElements takes its pointer argument as a byte offset: index 36
// becomes offset 144.
const void* byteOffset(std::uint64_t indices) {
    return reinterpret_cast<const void*>(indices * 4);
}

// A buffer of capacity 4-byte elements, allocated without data.
GLuint makeBuffer(GLenum target, std::uint64_t capacity) {
    // A failed allocation shows up only in the GL error state, so the caller stores the name first
    // and then calls throwIfOutOfMemory.
    GLuint name = 0;
    gl().GenBuffers(1, &name);
    gl().BindBuffer(target, name);
    gl().BufferData(target, static_cast<GLsizeiptr>(capacity * 4), nullptr, GL_DYNAMIC_DRAW);
    return name;
}

// The index capacity that keeps the first mesh's ratio of indices to vertices; a mesh without
// vertices keeps its own count.
std::uint64_t indexCapacity(std::uint64_t count, std::uint64_t vertexCapacity, std::uint64_t vertexCount) {
    if (vertexCount == 0)
        return count;
    // For a first mesh of 24 vertices and 36 indices, room for 1000 vertices gives 1000 * 36 / 24
    // = 1500 indices.
    const float scaled =
        std::ceil(static_cast<float>(vertexCapacity) * static_cast<float>(count) / static_cast<float>(vertexCount));
    // Float arithmetic may round a large result down, so the mesh's own count is the lower bound;
    // the first append relies on it.
    return std::max<std::uint64_t>(count, static_cast<std::uint64_t>(scaled));
}

// The ratio of used to written, more than half for a buffer that never received anything.
double fillRatio(std::uint64_t used, std::uint64_t written) {
    // Returning 1.0 for an unwritten buffer keeps a unit without lines, for instance, from being
    // compacted at every disposal.
    return written == 0 ? 1.0 : static_cast<double>(used) / static_cast<double>(written);
}

} // namespace

GLCombinedVBORenderUnit::GLCombinedVBORenderUnit(std::uint64_t handle, const float* transformation,
                                                 const std::shared_ptr<GLMesh>& mesh, const std::uint32_t* renderBits,
                                                 std::uint64_t capacity) {
    const util::TriangleMesh& m = mesh && mesh->data ? *mesh->data : emptyMesh();
    const std::uint64_t v = m.getVertexCount();
    // The requested capacity counts vertices and is raised to hold the first mesh, while
    // mVertices.capacity counts floats: 100 vertices with a stride of 8 give 800 floats, or 3200
    // bytes.
    const std::uint64_t vertexCapacity = std::max(v, capacity);
    mVertices.layout = vertexLayoutOf(m);
    mVertices.capacity = vertexCapacity * mVertices.layout.stride;
    mTriangles.capacity = indexCapacity(m.indices.size(), vertexCapacity, v);
    mLines.capacity = indexCapacity(lineIndicesOf(m).size(), vertexCapacity, v);
    // The destructor does not run when a constructor throws, so buffers made up to the failing
    // step are deleted here. Each name is stored before its error check, which lets the handler
    // see the failing buffer too.
    try {
        mVertices.name = makeBuffer(GL_ARRAY_BUFFER, mVertices.capacity);
        throwIfOutOfMemory();
        mTriangles.name = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, mTriangles.capacity);
        throwIfOutOfMemory();
        mLines.name = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, mLines.capacity);
        throwIfOutOfMemory();
    } catch (...) {
        for (GLuint name : {mLines.name, mTriangles.name, mVertices.name}) {
            if (name != 0)
                gl().DeleteBuffers(1, &name);
        }
        throw;
    }
    // No fits test is needed, because all three capacities were chosen to be at least what this
    // mesh takes.
    append(handle, transformation, m, renderBits);
}

GLCombinedVBORenderUnit::~GLCombinedVBORenderUnit() {
    for (GLuint name : {mLines.name, mTriangles.name, mVertices.name})
        gl().DeleteBuffers(1, &name);
}

// All three buffers must have room behind writePos, and an exact fit is accepted. Holes in front
// of writePos do not count as room. A mesh whose data is gone, as after GLMesh::upload, cannot be
// added since there is nothing left to copy.
bool GLCombinedVBORenderUnit::fits(const GLMesh& mesh) const {
    if (mesh.shared || !mesh.data)
        return false;
    const util::TriangleMesh& m = *mesh.data;
    const VertexLayout layout = vertexLayoutOf(m);
    return layout.stride == mVertices.layout.stride &&
           m.getVertexCount() * layout.stride + mVertices.writePos <= mVertices.capacity &&
           m.indices.size() + mTriangles.writePos <= mTriangles.capacity &&
           lineIndicesOf(m).size() + mLines.writePos <= mLines.capacity;
}

// A false result leaves the unit as it was, so the caller can place the mesh elsewhere.
bool GLCombinedVBORenderUnit::addEntry(std::uint64_t handle, const float* transformation,
                                       const std::shared_ptr<GLMesh>& mesh, const std::uint32_t* renderBits) {
    if (!mesh || !fits(*mesh))
        return false;
    append(handle, transformation, *mesh->data, renderBits);
    return true;
}

// Does not check for room itself: the caller must have made sure that vertices, triangles and
// lines all fit.
void GLCombinedVBORenderUnit::append(std::uint64_t handle, const float* transformation, const util::TriangleMesh& m,
                                     const std::uint32_t* renderBits) {
    const std::uint64_t stride = mVertices.layout.stride;
    CombinedEntry entry;
    // writePos counts floats and moves by whole vertices, so the division is exact: 720 floats
    // with a stride of 8 mean that the next vertex is number 90.
    entry.firstVertex = mVertices.writePos / stride;
    entry.vertexCount = m.getVertexCount();
    // The transformation is worked into the stored positions and normals here, so one draw call
    // can cover meshes that were placed differently.
    const std::vector<float> vertices = interleaveVertices(m, mVertices.layout, transformation);
    if (!vertices.empty()) {
        gl().BindBuffer(GL_ARRAY_BUFFER, mVertices.name);
        gl().BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(mVertices.writePos * 4),
                           static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data());
    }
    mVertices.writePos += vertices.size();
    mVertices.used += vertices.size();

    // The mesh numbers its vertices from 0, but the buffer is shared, so each index is raised by
    // firstVertex: with firstVertex 100, the indices 0, 1, 2 are stored as 100, 101, 102.
    // entry.firstVertex must therefore be set before this runs.
    const auto appendIndices = [&entry](IndexBuffer& buffer, const std::vector<std::uint32_t>& indices,
                                        std::uint64_t& first, std::uint64_t& count) {
        // Recorded for an empty list as well, because disposeEntries may move writePos back to
        // this position.
        first = buffer.writePos;
        count = indices.size();
        if (indices.empty())
            return;
        std::vector<std::uint32_t> absolute(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            absolute[i] = static_cast<std::uint32_t>(indices[i] + entry.firstVertex);
        gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.name);
        gl().BufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(buffer.writePos * 4),
                           static_cast<GLsizeiptr>(absolute.size() * 4), absolute.data());
        buffer.writePos += absolute.size();
        buffer.used += absolute.size();
    };
    appendIndices(mTriangles, m.indices, entry.firstTriangle, entry.triangleCount);
    appendIndices(mLines, lineIndicesOf(m), entry.firstLine, entry.lineCount);

    auto [it, added] = mContexts.try_emplace(handle);
    UnitContext<CombinedEntry>& context = it->second;
    // The pointer of the handle's first entry is kept and later ones are ignored. It is read again
    // at each draw, so changed bits take effect without touching the unit, and the pointed-to
    // value must live as long as the context.
    if (added)
        context.renderBits = renderBits;
    if (!context.entries.empty()) {
        CombinedEntry& last = context.entries.back();
        // The new vertices start where the handle's last entry ends, for example 0 + 24 == 24. The
        // three buffers are filled in step, so the index ranges adjoin too, and growing the last
        // entry saves a draw call.
        if (last.firstVertex + last.vertexCount == entry.firstVertex) {
            last.vertexCount += entry.vertexCount;
            last.triangleCount += entry.triangleCount;
            last.lineCount += entry.lineCount;
            return;
        }
    }
    context.entries.push_back(entry);
}

void GLCombinedVBORenderUnit::renderTriangles(FrameState& frame, std::uint32_t uvSets) {
    const ShaderLocs* locs = bindVertexBuffer(frame, mVertices.name, mVertices.layout, mTriangles.name, uvSets);
    if (!locs)
        return;
    // One call for the whole buffer when every handle is enabled and all share one override state.
    bool single = true;
    // Both flags are needed to recognise a mixture: anyOverride without allOverride means that
    // some handles are tinted and others are not, which one uniform value cannot express.
    bool anyOverride = false, allOverride = true;
    std::uint32_t colour = 0;
    for (const auto& [handle, context] : mContexts) {
        const std::uint32_t bits = *context.renderBits;
        if (!(bits & Renderer::ENABLED)) {
            single = false;
            break;
        }
        if (bits & Renderer::COLOROVERRIDE) {
            // Comparing with the colour seen last is enough, since the first difference already
            // rules out the single call.
            if (anyOverride && (bits & Renderer::COLORMASK) != colour)
                single = false;
            anyOverride = true;
            colour = bits & Renderer::COLORMASK;
        } else {
            allOverride = false;
        }
    }
    if (anyOverride && !allOverride)
        single = false;
    if (single) {
        if (anyOverride) {
            float rgba[4];
            overrideColourOf(colour, rgba);
            gl().Uniform4f(locs->colorOverride, rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        frame.tracker.apply();
        // The range may include holes. disposeEntries fills those with index 0, and a triangle
        // whose three corners are the same vertex covers no area, so nothing shows.
        if (mTriangles.writePos > 0)
            gl().DrawElements(mTriangles.mode, static_cast<GLsizei>(mTriangles.writePos), GL_UNSIGNED_INT, nullptr);
        // A uniform keeps its value in the program, so without this reset the tint would carry
        // over to later draws.
        if (anyOverride)
            gl().Uniform4f(locs->colorOverride, 0, 0, 0, 0);
        return;
    }
    ColourOverride override(locs->colorOverride, NO_OVERRIDE);
    for (const auto& [handle, context] : mContexts) {
        const std::uint32_t bits = *context.renderBits;
        if (!(bits & Renderer::ENABLED))
            continue;
        override.handle(bits);
        // Only ranges owned by an enabled handle are drawn here, so holes are skipped.
        for (const CombinedEntry& e : context.entries) {
            frame.tracker.apply();
            if (e.triangleCount > 0)
                gl().DrawElements(mTriangles.mode, static_cast<GLsizei>(e.triangleCount), GL_UNSIGNED_INT,
                                  byteOffset(e.firstTriangle));
        }
    }
    override.finish();
}

void GLCombinedVBORenderUnit::renderLines(FrameState& frame, const float* lineColour) {
    renderLineLoop(frame, Renderer::ENABLED, lineColour);
}

// Passing no line colour turns colour overrides off in renderLineLoop, whatever the mask holds.
void GLCombinedVBORenderUnit::renderLinesWithBits(FrameState& frame, std::uint32_t mask) {
    renderLineLoop(frame, mask, nullptr);
}

// Serves both line methods. The mask decides, through drawsLinesOf, which handles take part, and
// no UV sets are requested because the last argument is 0.
void GLCombinedVBORenderUnit::renderLineLoop(FrameState& frame, std::uint32_t mask, const float* lineColour) {
    const ShaderLocs* locs = bindVertexBuffer(frame, mVertices.name, mVertices.layout, mLines.name, 0);
    if (!locs)
        return;
    const bool enabledMask = (mask & Renderer::ENABLED) != 0;
    // Override colours are honoured only when the mask has ENABLED and a line colour is given, as
    // that colour is what must be put back afterwards.
    const bool overrides = enabledMask && lineColour;
    float neutral[4] = {0, 0, 0, 1};
    if (lineColour) {
        for (int i = 0; i < 3; ++i)
            neutral[i] = lineColour[i];
    }
    // Unlike the triangles, lines need a buffer without holes for the single call: a zeroed pair
    // of indices is a line of no length, not a shape without area. Any hole leads to drawing by
    // entry.
    bool single = mLines.used == mLines.writePos;
    bool anyOverride = false, allOverride = true;
    std::uint32_t colour = 0;
    for (const auto& [handle, context] : mContexts) {
        if (!single)
            break;
        const std::uint32_t bits = *context.renderBits;
        if (!drawsLinesOf(bits, mask)) {
            single = false;
            break;
        }
        // Without overrides the tint cannot differ between handles, so the mask test above is all
        // that matters.
        if (!overrides)
            continue;
        if (bits & Renderer::COLOROVERRIDE) {
            if (anyOverride && (bits & Renderer::COLORMASK) != colour)
                single = false;
            anyOverride = true;
            colour = bits & Renderer::COLORMASK;
        } else {
            allOverride = false;
        }
    }
    if (anyOverride && !allOverride)
        single = false;
    if (single) {
        if (anyOverride) {
            float rgba[4];
            overrideColourOf(colour, rgba);
            gl().Uniform4f(locs->colorOverride, rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        frame.tracker.apply();
        if (mLines.writePos > 0)
            gl().DrawElements(mLines.mode, static_cast<GLsizei>(mLines.writePos), GL_UNSIGNED_INT, nullptr);
        // Restores the plain line colour with alpha 1, not zeros as for triangles.
        if (anyOverride)
            gl().Uniform4f(locs->colorOverride, neutral[0], neutral[1], neutral[2], 1.0f);
        return;
    }
    ColourOverride override(locs->colorOverride, overrides ? neutral : nullptr);
    for (const auto& [handle, context] : mContexts) {
        const std::uint32_t bits = *context.renderBits;
        if (!drawsLinesOf(bits, mask))
            continue;
        override.handle(bits);
        for (const CombinedEntry& e : context.entries) {
            frame.tracker.apply();
            if (e.lineCount > 0)
                gl().DrawElements(mLines.mode, static_cast<GLsizei>(e.lineCount), GL_UNSIGNED_INT,
                                  byteOffset(e.firstLine));
        }
    }
    override.finish();
}

// Moves the stored positions of one handle in place; an unknown handle is ignored. The offset is
// added after the transformation made in append, so it is in the transformed space. Normals stay
// as they are, since a shift does not turn them.
void GLCombinedVBORenderUnit::relocateEntries(std::uint64_t handle, float dx, float dy, float dz) {
    const auto it = mContexts.find(handle);
    if (it == mContexts.end())
        return;
    const std::uint64_t stride = mVertices.layout.stride;
    MappedBuffer mapped(GL_ARRAY_BUFFER, mVertices.name, mVertices.writePos * 4);
    float* floats = mapped.as<float>();
    for (const CombinedEntry& e : it->second.entries) {
        for (std::uint64_t v = e.firstVertex; v < e.firstVertex + e.vertexCount; ++v) {
            // v counts vertices and floats is an array of floats: vertex 10 with a stride of 8
            // starts at float 80. The first three floats are the position.
            float* p = floats + v * stride;
            p[0] += dx;
            p[1] += dy;
            p[2] += dz;
        }
    }
}

// Returns true only when the last handle goes, which tells the caller that the unit is empty;
// buffers and counters are then left as they are. An unknown handle gives false.
bool GLCombinedVBORenderUnit::disposeEntries(std::uint64_t handle) {
    const auto it = mContexts.find(handle);
    if (it == mContexts.end())
        return false;
    if (mContexts.size() == 1) {
        mContexts.erase(it);
        return true;
    }
    const std::uint64_t stride = mVertices.layout.stride;
    // The ratios are taken before this handle's share is subtracted. With 100 vertices written, 51
    // in use keep the cheap path below, while 50 give exactly 0.5 and lead to compact.
    const double vertexRatio = fillRatio(mVertices.used / stride, mVertices.writePos / stride);
    const double triangleRatio = fillRatio(mTriangles.used, mTriangles.writePos);
    const double lineRatio = fillRatio(mLines.used, mLines.writePos);
    if (vertexRatio > 0.5 && triangleRatio > 0.5 && lineRatio > 0.5) {
        {
            MappedBuffer triangles(GL_ELEMENT_ARRAY_BUFFER, mTriangles.name, mTriangles.writePos * 4);
            MappedBuffer lines(GL_ELEMENT_ARRAY_BUFFER, mLines.name, mLines.writePos * 4);
            std::uint32_t* t = triangles.as<std::uint32_t>();
            std::uint32_t* l = lines.as<std::uint32_t>();
            const std::vector<CombinedEntry>& entries = it->second.entries;
            // Entries lie in rising buffer order, so going backwards meets first the one that may
            // end at writePos.
            for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
                // An entry at the very end is given back by moving all three write positions to
                // its start, so the room can be reused. With a stride of 8 and writePos 800,
                // removing vertices 90 to 99 sets writePos to 720.
                if ((e->firstVertex + e->vertexCount) * stride == mVertices.writePos) {
                    mVertices.writePos = e->firstVertex * stride;
                    mTriangles.writePos = e->firstTriangle;
                    mLines.writePos = e->firstLine;
                } else {
                    // An entry in the middle cannot be given back, so its indices are overwritten
                    // with 0. Otherwise the single triangle call would go on drawing the removed
                    // mesh.
                    std::fill(t + e->firstTriangle, t + e->firstTriangle + e->triangleCount, 0u);
                    std::fill(l + e->firstLine, l + e->firstLine + e->lineCount, 0u);
                }
                // Lowered in both cases. After a rollback used and writePos fall together; after
                // zeroing only used falls, and that gap marks the hole.
                mVertices.used -= e->vertexCount * stride;
                mTriangles.used -= e->triangleCount;
                mLines.used -= e->lineCount;
            }
        }
        mContexts.erase(it);
        return false;
    }
    // The handle must be erased before compact runs, which copies whatever is still in mContexts.
    mContexts.erase(it);
    compact();
    return false;
}

// Copies the live ranges into memory without gaps and writes them back to the front of the same
// buffers. GL names and capacities stay the same, and each handle ends with one entry, so later
// draws by entry need fewer calls.
void GLCombinedVBORenderUnit::compact() {
    const std::uint64_t stride = mVertices.layout.stride;
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles, lines;
    vertices.reserve(mVertices.used);
    triangles.reserve(mTriangles.used);
    lines.reserve(mLines.used);
    {
        // The mappings are confined to this block because GL rejects BufferSubData on a buffer
        // that is still mapped, and writeBack uses it below.
        MappedBuffer v(GL_ARRAY_BUFFER, mVertices.name, mVertices.writePos * 4);
        MappedBuffer t(GL_ELEMENT_ARRAY_BUFFER, mTriangles.name, mTriangles.writePos * 4);
        MappedBuffer l(GL_ELEMENT_ARRAY_BUFFER, mLines.name, mLines.writePos * 4);
        const float* oldVertices = v.as<float>();
        const std::uint32_t* oldTriangles = t.as<std::uint32_t>();
        const std::uint32_t* oldLines = l.as<std::uint32_t>();
        for (auto& [handle, context] : mContexts) {
            CombinedEntry merged;
            merged.firstVertex = vertices.size() / stride;
            merged.firstTriangle = triangles.size();
            merged.firstLine = lines.size();
            for (const CombinedEntry& e : context.entries) {
                // Taken anew for each old entry, since each one moves by its own distance.
                const std::uint64_t newFirst = vertices.size() / stride;
                vertices.insert(vertices.end(), oldVertices + e.firstVertex * stride,
                                oldVertices + (e.firstVertex + e.vertexCount) * stride);
                const auto rebase = [&](const std::uint32_t* from, std::uint64_t first, std::uint64_t count,
                                        std::vector<std::uint32_t>& to) {
                    // An index is made relative to its old entry and then to the new position:
                    // with firstVertex 100 and newFirst 40, index 103 becomes 43. Adding newFirst
                    // before subtracting keeps the unsigned value from passing below zero.
                    for (std::uint64_t i = first; i < first + count; ++i)
                        to.push_back(static_cast<std::uint32_t>(newFirst + from[i] - e.firstVertex));
                };
                rebase(oldTriangles, e.firstTriangle, e.triangleCount, triangles);
                rebase(oldLines, e.firstLine, e.lineCount, lines);
                merged.vertexCount += e.vertexCount;
                merged.triangleCount += e.triangleCount;
                merged.lineCount += e.lineCount;
            }
            // The handle's ranges were copied one after another, so a single entry now covers them
            // all.
            context.entries.assign(1, merged);
        }
    }
    // Only live data is written, which is no more than was there before, so it fits the existing
    // allocation.
    const auto writeBack = [](GLenum target, GLuint name, const auto& data) {
        if (data.empty())
            return;
        gl().BindBuffer(target, name);
        gl().BufferSubData(target, 0, static_cast<GLsizeiptr>(data.size() * 4), data.data());
    };
    writeBack(GL_ARRAY_BUFFER, mVertices.name, vertices);
    writeBack(GL_ELEMENT_ARRAY_BUFFER, mTriangles.name, triangles);
    writeBack(GL_ELEMENT_ARRAY_BUFFER, mLines.name, lines);
    // Equal counters mean no holes, which makes the single line call possible again.
    mVertices.writePos = mVertices.used = vertices.size();
    mTriangles.writePos = mTriangles.used = triangles.size();
    mLines.writePos = mLines.used = lines.size();
}

// Prints the state for debugging: sz is the capacity, b the write position and c the amount in
// use, in floats for vertices and in indices for the others.
void GLCombinedVBORenderUnit::dump(std::ostream& out) const {
    const std::uint64_t stride = mVertices.layout.stride;
    const auto vertexCapacity = static_cast<float>(mVertices.capacity / stride);
    const auto verticesUsed = static_cast<float>(mVertices.used / stride);
    out << "combined vbo: handles=" << mContexts.size() << std::endl;
    out << "--- begin vbo" << std::endl;
    out << "vbuf " << mVertices.name << " sz=" << mVertices.capacity << "(floats) (= " << mVertices.capacity * 4
        << "bytes) st=" << stride << " b=" << mVertices.writePos << " c=" << mVertices.used << std::endl;
    for (const IndexBuffer* b : {&mTriangles, &mLines})
        out << "ibuf " << b->name << " sz=" << b->capacity << "(= " << b->capacity * 4 << "bytes) b=" << b->writePos
            << " c=" << b->used << std::endl;
    // Triangles and lines per vertex, first as allocated and then as used; a large difference
    // shows that the first mesh was a poor guide for the sizes. The division is in floats, so a
    // unit without vertices prints inf or nan instead of trapping.
    out << "factors: real : " << static_cast<float>(mTriangles.capacity) / 3.0f / vertexCapacity << ", "
        << static_cast<float>(mLines.capacity) * 0.5f / vertexCapacity
        << "; optimal :" << static_cast<float>(mTriangles.used) / 3.0f / verticesUsed << ", "
        << static_cast<float>(mLines.used) * 0.5f / verticesUsed << std::endl;
    for (const auto& [handle, context] : mContexts) {
        out << "-- context " << handle << " (" << *context.renderBits << ")" << std::endl;
        for (const CombinedEntry& e : context.entries)
            out << "entry v[" << e.firstVertex << ' ' << e.vertexCount << "] t[" << e.firstTriangle << ' '
                << e.triangleCount << "] l[" << e.firstLine << ' ' << e.lineCount << "] " << std::endl;
    }
    out << "--- end vbo" << std::endl;
}

// The order is vertices, lines, triangles, which differs from the order of creation.
void GLCombinedVBORenderUnit::getBufferNames(std::vector<std::int32_t>& names) const {
    names.push_back(static_cast<std::int32_t>(mVertices.name));
    names.push_back(static_cast<std::int32_t>(mLines.name));
    names.push_back(static_cast<std::int32_t>(mTriangles.name));
}

// Bytes allocated, not bytes filled: 1000 line indices, 1500 triangle indices and 8000 vertex
// floats give 10500 * 4 = 42000.
std::uint64_t GLCombinedVBORenderUnit::getBufferSize() {
    const std::uint64_t stride = mVertices.layout.stride;
    return (mLines.capacity + mTriangles.capacity + mVertices.capacity / stride * stride) * 4;
}

} // namespace renderer
