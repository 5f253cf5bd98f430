// Some exporters let an effect's <texture> name an <image> where the schema wants the sid of a
// sampler2D parameter. Before the loader runs, each such texture gets its own surface and
// sampler parameters at the front of the profile_COMMON met last before it.

#include "collada/ColladaDecoder.h"

#include "gnrx/LogFormatter.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace collada {

namespace {

// Half-open range of byte offsets into the document, so end - begin is its length.
struct Slice {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// From the first "<name>" (no attributes) to the end of the first "</name>".
std::optional<Slice> findLibrary(const std::string& document, const std::string& name) {
    const std::size_t begin = document.find("<" + name + ">");
    if (begin == std::string::npos)
        return std::nullopt;
    const std::string close = "</" + name + ">";
    // Searching from begin skips a stray closing tag further up. In
    // "xx<library_images></library_images>" begin is 2, the closing tag is found at 18 and the
    // slice ends at 35, just past it.
    const std::size_t end = document.find(close, begin);
    if (end == std::string::npos)
        return std::nullopt;
    return Slice{begin, end + close.size()};
}

// Parses only the slice, as a document of its own whose root is the library element. tinyxml2
// works on its own copy of the text, so the string stays as it was.
bool parse(tinyxml2::XMLDocument& xml, const std::string& document, const Slice& slice) {
    return xml.Parse(document.data() + slice.begin, slice.end - slice.begin) == tinyxml2::XML_SUCCESS &&
           xml.RootElement() != nullptr;
}

// The new element belongs to xml's memory and can only be inserted into that same document. A null
// text gives an empty element.
tinyxml2::XMLElement* element(tinyxml2::XMLDocument& xml, const char* name, const char* text) {
    tinyxml2::XMLElement* e = xml.NewElement(name);
    if (text != nullptr)
        e->InsertEndChild(xml.NewText(text));
    return e;
}

} // namespace

// Returns the number of textures redirected. On every return of 0, including a missing or
// unparsable library, the document is unchanged, because the string is written only once, at the
// end.
int repairTextureReferences(std::string& document) {
    const std::optional<Slice> imagesSlice = findLibrary(document, "library_images");
    if (!imagesSlice)
        return 0;
    tinyxml2::XMLDocument images;
    if (!parse(images, document, *imagesSlice))
        return 0;
    // The transparent comparator std::less<> lets the lookup below take a string_view without
    // building a string.
    std::set<std::string, std::less<>> imageIds;
    for (const tinyxml2::XMLElement* image = images.RootElement()->FirstChildElement("image"); image != nullptr;
         image = image->NextSiblingElement("image"))
        if (const char* id = image->Attribute("id"))
            imageIds.emplace(id);
    if (imageIds.empty())
        return 0;

    const std::optional<Slice> effectsSlice = findLibrary(document, "library_effects");
    if (!effectsSlice)
        return 0;
    tinyxml2::XMLDocument effects;
    if (!parse(effects, document, *effectsSlice))
        return 0;

    // Depth first, an element before its children, without recursion (documents nest deep).
    std::vector<std::pair<tinyxml2::XMLElement*, tinyxml2::XMLElement*>> found; // texture, profile
    // Stays set after its subtree has been left, until the next profile_COMMON; a texture met
    // while it is still null is skipped.
    tinyxml2::XMLElement* profile = nullptr;
    std::vector<tinyxml2::XMLElement*> stack{effects.RootElement()};
    while (!stack.empty()) {
        tinyxml2::XMLElement* e = stack.back();
        stack.pop_back();
        const char* name = e->Name();
        if (std::strcmp(name, "profile_COMMON") == 0) {
            profile = e;
        } else if (std::strcmp(name, "texture") == 0) {
            const char* target = e->Attribute("texture");
            if (target != nullptr && profile != nullptr && imageIds.count(std::string_view(target)) != 0)
                found.emplace_back(e, profile);
        }
        // Children pushed as a, b are flipped to b, a, so a is popped first and the visit follows
        // document order.
        std::size_t mark = stack.size();
        for (tinyxml2::XMLElement* child = e->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            stack.push_back(child);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
    // Changes start only after the walk has ended, so it never meets the inserted parameters.
    if (found.empty())
        return 0;

    boost::uuids::random_generator random;
    for (const auto& [texture, owner] : found) {
        // A fresh id per texture keeps the sids distinct even when two textures in one profile
        // name the same image.
        const std::string id = boost::uuids::to_string(random());
        const std::string sampler = id + "-sampler";
        const std::string surface = id + "-surface";
        // Not null, since only textures whose attribute matched an image id were collected.
        const std::string image = texture->Attribute("texture");

        tinyxml2::XMLElement* samplerParam = effects.NewElement("newparam");
        samplerParam->SetAttribute("sid", sampler.c_str());
        tinyxml2::XMLElement* sampler2D = effects.NewElement("sampler2D");
        sampler2D->InsertEndChild(element(effects, "source", surface.c_str()));
        samplerParam->InsertEndChild(sampler2D);
        // Inserted before the surface parameter, which then goes in front of it, so the surface is
        // declared ahead of the sampler that refers to it.
        owner->InsertFirstChild(samplerParam);

        tinyxml2::XMLElement* surfaceParam = effects.NewElement("newparam");
        surfaceParam->SetAttribute("sid", surface.c_str());
        tinyxml2::XMLElement* surfaceElement = effects.NewElement("surface");
        surfaceElement->SetAttribute("type", "2D");
        surfaceElement->InsertEndChild(element(effects, "init_from", image.c_str()));
        surfaceParam->InsertEndChild(surfaceElement);
        owner->InsertFirstChild(surfaceParam);

        // Completes the chain: for image "wood" and id "u", the texture names "u-sampler", whose
        // source is "u-surface", whose init_from is "wood".
        texture->SetAttribute("texture", sampler.c_str());
    }
    tinyxml2::XMLPrinter printer;
    effects.Print(&printer);
    // The offsets still fit because the string has not changed since they were found. The whole
    // effects library is printed anew, so its layout may differ, while the text around it is kept;
    // offsets taken earlier may be stale afterwards.
    document.replace(effectsSlice->begin, effectsSlice->end - effectsSlice->begin, printer.CStr());
    const int count = static_cast<int>(found.size());
    gnrx::LogFormatter(gnr::LOG_WARNING, "collada decoder: recovered from %d <texture> schema violations.") % count;
    return count;
}

} // namespace collada
