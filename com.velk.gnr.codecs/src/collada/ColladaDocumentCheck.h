#pragma once

// A pass over a COLLADA document before OpenCOLLADA's loader sees it. libxml2 reads the text as
// the loader's parser does (SAX callbacks of the same kind, entities replaced, nothing external
// loaded), and the pass refuses every shape the loader is known not to survive: it crashes, reads
// uninitialised memory, asks for a huge allocation or leaks what it has built when its parse stops
// early. The loader reads only documents this pass accepts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace collada {

struct DocumentCheck {
    enum class Verdict {
        Loadable,   // the loader may read the document
        NotCollada, // no element at all, or a root the loader takes for no COLLADA version
        Damaged,    // not well-formed, or a shape the loader cannot survive
    };
    Verdict verdict = Verdict::Loadable;
    // Damaged: what is wrong, with its line: "COLLADA parsing error: line 3: ..." for XML errors,
    // "COLLADA document check: line 7: ..." for the loader's shapes. NotCollada: the XML error met
    // before the root, if any.
    std::string reason;
    // Loadable: the byte ranges [first, second) of the parts the decoder does not read and the
    // loader leaks on, where the document's bytes hold their tags as written (UTF-8, ASCII, the
    // ISO-8859 encodings; not UTF-16 or UTF-7, see `unlocatedParts`):
    // `library_animations` (parsed for the scene; asked for no animations, the loader loses every
    // curve it makes) and an effect's profiles other than `profile_COMMON` (the 1.5 parser loses
    // their samplers).
    std::vector<std::pair<std::size_t, std::size_t>> unreadParts;
    // Loadable: some such part is not in `unreadParts`, its bytes not being its tags: the document
    // goes through `documentInUTF8` and the check again.
    bool unlocatedParts = false;
};

// What the loader would meet in `document` (at most 2147483647 bytes: the loader's limit too).
// The refused shapes, each the loader's fault named after it:
// - any error libxml2 reports (cut short, not well-formed, an undefined entity): the loader stops
//   and leaks its part loaders;
// - a COLLADA element below the root, a library below another element, or an element that keeps
//   loader state (a geometry, mesh, source, primitive, array, effect, profile, parameter, scene)
//   inside one of its kind: the loader reads elements by name wherever they stand and would
//   start its state again inside the first;
// - an `input` without `semantic` or `source`, a `bind_vertex_input` without `semantic`, an effect
//   `texture` without `texture`, an accessor's `param` without `type`: the loader makes a string
//   of the missing value (a null strlen, or an exception through libxml2 that leaks the loader's
//   parser with the libxml2 one, about 2.3 MB);
// - a `float_array` whose `count` is missing, not a decimal number or not the number of its values
//   (the loader allocates `count` values first, uninitialised when it cannot read it);
// - a geometry of two meshes (or splines, breps), a source of two arrays, a scene of two visual
//   scene instances: the loader drops the first without freeing it;
// - in a mesh: a primitive `VERTEX` input before `vertices` with an input (an index before the
//   start of an empty list); a primitive's first `p` without a position input, naming a source
//   that is not a source of the mesh read before it, with an array and a stride of 3 (a null
//   pointer, or a stop that leaks the primitive); a `TEXCOORD` or `COLOR` input naming a source of
//   stride 0 (a division by zero); a primitive `count` far beyond its index values or not a
//   decimal number of 64 bits (an allocation of `count` indices);
// - in a `profile_COMMON`: a `texture` naming no `sampler2D` parameter of its profile or effect
//   (a leak), or one whose sampler has no image and whose `source` names no `surface` parameter
//   (an array slot left uninitialised, read and deleted later; in a 1.5 document, whose parser
//   reads no surface, any sampler without an image); a second `sampler2D` parameter of one sid in
//   an effect or profile (a leak).
// - a `matrix` of more than 16 values, a `translate` or `scale` of more than 3: the loader writes
//   them by index into its transformation, past its end;
// Elements inside `extra` are the loader's extra data, not checked by its parser: only their
// effect textures count.
DocumentCheck checkDocument(std::string_view document);

// Turns the unread parts the check found into white space, line ends kept: the loader reads the
// same lines at the same offsets, without them.
void blankUnreadParts(std::string& document, const DocumentCheck& check);

// The document written out again in UTF-8 (declared so) from libxml2's tree of it, for a document
// whose unread parts the check cannot find in its bytes; nullopt when libxml2 cannot read it.
// Elements, attributes and text stay; white space inside tags may not, so lines may shift.
std::optional<std::string> documentInUTF8(std::string_view document);

} // namespace collada
