// Build step of the example host: assembles the example rule file and packs it, with the files of
// the package folder, into the example rule package (7-Zip).
//
//     gnr_make_example_package <package folder> <output .rpk>
//
// The rule file (".ws/rules/main.srb", key "rules/main.srb", start rule "Default$Lot"):
//
//     attr height = 12
//     attr floorHeight = 3
//     attr tileWidth = 2.5
//     attr roofAngle = 30
//     Lot --> report("height", height) extrude(height) comp(f) { side : Facade | top : Top }
//     Facade --> split(y) { ~floorHeight : Floor }*
//     Floor --> report("floor", split.index) split(x) { ~tileWidth : Tile }*
//     Tile --> split(x) { ~0.6 : Wall | ~1.3 : Window | ~0.6 : Wall }
//     Wall --> color("#D9C9A8")
//     Window --> color("#5A7FA8")
//     Top --> roofHip(roofAngle) color("#8C3B2E")
#include "srbasm/RuleFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using srbasm::VT;

// Entries are built positionally as {name, bytes, directory}, here and in main, so the member
// order matters. A directory keeps bytes empty.
struct Item {
    std::string name; // UTF-8, "/" separated
    std::string bytes;
    bool directory = false;
};

// The root of a split pattern "{ ... }" ("{ ... }*" when repeated): a group that the parts added
// to it fill.
srbasm::Code& splitGroup(srbasm::Code& c, bool repeat) {
    // The four pushes follow the builtin's signature (Scale,D,Z,I) in order, and the SN it yields
    // is what the enclosing split takes as its last argument. Returning the same Code lets the
    // caller append parts straight away.
    return c.selector("Scale", "ABS")
        .pushFloat(0)
        .pushBool(repeat)
        .pushInt(1)
        .builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
}

// A split part "~<attribute> : <seq>" whose size is a float rule attribute.
srbasm::Code& attributePart(srbasm::Code& c, const char* attribute, const srbasm::Method& seq) {
    // The size is code that reads the attribute rather than a constant, so a lot that sets its own
    // floorHeight or tileWidth changes the split without a new rule file.
    return c.splitPart(
        "FLT", [attribute](srbasm::Code& size) { size.readAttr(attribute, {VT::Float}); }, false, &seq);
}

// The returned reference is used after more rules have been added, so it has to stay valid while
// the rule file grows.
srbasm::Method& colourRule(srbasm::RuleFile& rules, const char* name, const char16_t* colour) {
    auto& rule = rules.rule(name);
    rule.code().pushString(colour).builtin("color", "(S)V").ret();
    return rule;
}

// Rules are assembled from the leaves up, because successor() needs a reference to a rule that
// already exists: Wall and Window before Tile, Tile before Floor, and Lot last.
std::string exampleRuleFile() {
    srbasm::RuleFile rules;
    rules.attr("height", {VT::Float}).code().pushFloat(12).ret();
    rules.attr("floorHeight", {VT::Float}).code().pushFloat(3).ret();
    rules.attr("tileWidth", {VT::Float}).code().pushFloat(2.5).ret();
    rules.attr("roofAngle", {VT::Float}).code().pushFloat(30).ret();
    auto& wall = colourRule(rules, "Wall", u"#D9C9A8");
    auto& window = colourRule(rules, "Window", u"#5A7FA8");
    auto& top = rules.rule("Top");
    // No ret() here: the next statement continues the same body, so the roof is shaped before it
    // is coloured and only the colour line ends the rule.
    top.code().readAttr("roofAngle", {VT::Float}).builtin("roofHip", "(D)V");
    top.code().pushString(u"#8C3B2E").builtin("color", "(S)V").ret();
    auto& tile = rules.rule("Tile");
    auto& wallPart = rules.opSeq(tile);
    wallPart.code().successor(wall).ret();
    auto& windowPart = rules.opSeq(tile);
    windowPart.code().successor(window).ret();
    {
        auto& c = tile.code();
        splitGroup(c.selector("SplitAxis", "x"), false);
        // The three sizes add up to 0.6 + 1.3 + 0.6 = 2.5, the default tileWidth. Both wall parts
        // share one operation sequence.
        c.splitPart("FLT", 0.6, false, &wallPart).splitPart("FLT", 1.3, false, &windowPart);
        c.splitPart("FLT", 0.6, false, &wallPart);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& floor = rules.rule("Floor");
    auto& tiles = rules.opSeq(floor);
    tiles.code().successor(tile).ret();
    {
        auto& c = floor.code();
        // The report comes before the floor's own split, so split$index still refers to the facade
        // split that produced this floor.
        c.pushString(u"floor").builtin("split$index", "()D").builtin("report", "(S,D)V");
        attributePart(splitGroup(c.selector("SplitAxis", "x"), true), "tileWidth", tiles);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& facade = rules.rule("Facade");
    auto& floors = rules.opSeq(facade);
    floors.code().successor(floor).ret();
    {
        auto& c = facade.code();
        // With the defaults, a facade 12 high and floors of 3 give 12 / 3 = 4 floors.
        attributePart(splitGroup(c.selector("SplitAxis", "y"), true), "floorHeight", floors);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    }
    auto& lot = rules.startRule("Lot");
    auto& facades = rules.opSeq(lot);
    facades.code().successor(facade).ret();
    auto& roof = rules.opSeq(lot);
    roof.code().successor(top).ret();
    {
        auto& c = lot.code();
        // The height is read twice, since report and extrude each take their own argument.
        c.pushString(u"height").readAttr("height", {VT::Float}).builtin("report", "(S,D)V");
        c.readAttr("height", {VT::Float}).builtin("extrude", "(D)V");
        c.selector("CompSelector", "f").splitRoot();
        // Only side and top faces have a case; the bottom face of the extruded lot gets no
        // successor.
        c.splitCase("Comp", "side", 0.0, true, facades).splitCase("Comp", "top", 0.0, true, roof);
        c.builtin("comp", "(CompSelector,SN)V").ret();
    }
    const std::vector<std::uint8_t> bytes = rules.build();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<Item> packageFolder(const fs::path& folder) {
    std::vector<Item> items;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // Names are relative to the folder and use "/" on every platform. The copy through
        // iterators is needed where u8string holds char8_t and does not convert to std::string.
        const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
        Item item{std::string(relative.begin(), relative.end()), {}, entry.is_directory()};
        if (!item.directory) {
            std::ifstream in(entry.path(), std::ios::binary);
            item.bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        items.push_back(std::move(item));
    }
    return items;
}

void write7z(const fs::path& path, const std::vector<Item>& items) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.c_str());
        archive_entry_set_filetype(entry, item.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, item.directory ? 0755 : 0644);
        // The size has to be set before the header is written, because libarchive accepts no more
        // data for an entry than its header announces.
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
        // libarchive's codes fall with severity, so a mere warning passes and only ARCHIVE_FAILED
        // or ARCHIVE_FATAL stops the packing.
        if (archive_write_header(a, entry) < ARCHIVE_WARN) {
            archive_entry_free(entry);
            throw std::runtime_error(archive_error_string(a));
        }
        // Directories and empty files have no data to write. Otherwise a short count is a failure
        // just like a negative result.
        if (!item.bytes.empty() &&
            archive_write_data(a, item.bytes.data(), item.bytes.size()) != static_cast<la_ssize_t>(item.bytes.size())) {
            archive_entry_free(entry);
            throw std::runtime_error(archive_error_string(a));
        }
        archive_entry_free(entry);
    }
    // The 7-Zip writer finishes the archive on close, so a full disk may show up only here and the
    // result must be checked.
    const int closed = archive_write_close(a);
    // The message belongs to the archive object, so it is copied before archive_write_free
    // releases it.
    const std::string error = closed != ARCHIVE_OK ? archive_error_string(a) : "";
    archive_write_free(a);
    if (closed != ARCHIVE_OK)
        throw std::runtime_error(error);
}

} // namespace

// Exits 2 on wrong usage, 1 when packing throws and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <package folder> <output .rpk>\n", argv[0]);
        return 2;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8"); // entry names are UTF-8
    try {
        std::vector<Item> items = packageFolder(argv[1]);
        items.push_back({".ws", {}, true});
        items.push_back({".ws/rules", {}, true});
        items.push_back({".ws/rules/main.srb", exampleRuleFile(), false});
        const fs::path output(argv[2]);
        // The archive is written beside its target, "a.rpk" as "a.rpk.partial", and renamed only
        // once closed without error. A failed run therefore leaves an earlier package untouched,
        // and the rename stays within one folder.
        const fs::path partial = output.string() + ".partial";
        write7z(partial, items);
        fs::rename(partial, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
