/*
 * Reads a scene XML file into a SceneReadModel and gathers what it finds wrong as text in
 * CheckResult::findings, continuing past most problems so that one run can report many. checkScene
 * parses and validates the document, then walks its sections in turn, filling the model while
 * small helpers turn libxml2 nodes into strings, lists and floats. checkMesh opens each mesh file
 * twice, through assimp for the geometry and through its GLB JSON for the channel numbers. The
 * findings vector is shared by the schema callback and the helpers that report. Duplicate and
 * shared-file checks come last, the latter because it needs the complete mesh map.
 */
#include "datasmithcheck/SceneChecker.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace datasmithcheck {
namespace {

// Copies the value into a std::string so that the buffer libxml2 allocated can be freed here. An
// absent attribute and a null node both give an empty string, which lets callers pass the result
// of child() without testing it; use hasAttr where absent and empty must be told apart.
std::string attr(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Tells a missing attribute from one that is present but empty, which attr cannot do.
bool hasAttr(xmlNode* node, const char* name) {
    return xmlHasProp(node, BAD_CAST name) != nullptr;
}

// Lists the direct element children in document order, skipping text and comment nodes; without a
// name it takes elements of every name. A null node gives an empty list, so a loop over
// children(child(root, "X"), "Y") simply does nothing when the section is absent.
std::vector<xmlNode*> children(xmlNode* node, const char* name = nullptr) {
    std::vector<xmlNode*> out;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE &&
            (!name || std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0))
            out.push_back(child);
    return out;
}

// The first match in document order, or null; further elements of the same name are ignored.
xmlNode* child(xmlNode* node, const char* name) {
    auto all = children(node, name);
    return all.empty() ? nullptr : all.front();
}

// Parses the spelling XML Schema uses for floats. The three special values are matched by hand
// because stream extraction does not read them. Text that is not a number, the empty string
// included, gives 0.
float number(const std::string& text) {
    if (text == "NaN")
        return NAN;
    if (text == "INF")
        return INFINITY;
    if (text == "-INF")
        return -INFINITY;
    std::istringstream in(text);
    // The classic locale keeps "0.5" readable whatever global locale the process has set, since
    // some locales expect a decimal comma.
    in.imbue(std::locale::classic());
    float v = 0;
    in >> v;
    return v;
}

// Callback in the printf style libxml2 expects. The context must be the findings vector passed at
// registration; a message longer than 1023 characters is cut to fit the buffer.
void collectErrors(void* context, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static_cast<std::vector<std::string>*>(context)->push_back(std::string("schema: ") + buffer);
}

// Deleter that lets a unique_ptr own the document, so each return from checkScene frees it. Node
// pointers taken from the document are only borrowed and end with it.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The JSON chunk of a GLB file.
nlohmann::json glbJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A GLB file starts with a 12-byte header, followed by the first chunk's 4-byte length and
    // 4-byte type, so the JSON text begins at byte 20. Anything shorter gives a null JSON value.
    if (bytes.size() < 20)
        return {};
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    // The declared length is checked against the real size first: a length of 100 needs a file of
    // at least 120 bytes. The sum is made in size_t so that, with 64-bit sizes, a huge length
    // cannot wrap.
    if (20 + static_cast<size_t>(length) > bytes.size())
        return {};
    // With exceptions turned off, malformed text yields a discarded value. That value is not an
    // object, so the is_object() test in checkMesh skips the channel comparison.
    return nlohmann::json::parse(bytes.substr(20, length), nullptr, false);
}

// Indexes the whole node tree by name, depth first; when a name occurs twice the node visited
// later replaces the earlier one. The pointers belong to the importer's scene.
void findNodes(const aiNode* node, std::map<std::string, const aiNode*>& out) {
    out[node->mName.C_Str()] = node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        findNodes(node->mChildren[i], out);
}

// Compares one mesh file with what the scene file declares for it. A missing or unreadable file
// ends the check with a single finding, while a missing level node only skips that level.
void checkMesh(const MeshInfo& mesh, const fs::path& sceneDir, std::vector<std::string>& findings) {
    const fs::path file = sceneDir / mesh.file;
    const std::string where = "mesh \"" + mesh.name + "\": ";
    if (!fs::is_regular_file(file)) {
        findings.push_back(where + "file " + mesh.file + " is missing");
        return;
    }
    // The importer owns the scene it returns, so it has to stay alive as long as the node map and
    // the mesh pointers below are used.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (!scene || !scene->mRootNode) {
        findings.push_back(where + "assimp cannot read " + mesh.file + ": " + importer.GetErrorString());
        return;
    }
    std::map<std::string, const aiNode*> nodes;
    findNodes(scene->mRootNode, nodes);
    const nlohmann::json json = glbJson(file);
    for (size_t k = 0; k < mesh.levels.size(); ++k) {
        const MeshLevel& level = mesh.levels[k];
        const std::string lod = "LOD" + std::to_string(k);
        auto found = nodes.find(lod);
        if (found == nodes.end()) {
            findings.push_back(where + "no node " + lod);
            continue;
        }
        // A level's geometry may be split over several assimp meshes, so faces are summed, colours
        // count if one part has them, and the UV channel count is the largest of the parts. Parts
        // with 100 and 20 faces and 1 and 2 channels give 120 faces and 2 channels.
        int faces = 0;
        bool colors = false;
        unsigned channels = 0;
        for (unsigned m = 0; m < found->second->mNumMeshes; ++m) {
            const aiMesh* part = scene->mMeshes[found->second->mMeshes[m]];
            faces += static_cast<int>(part->mNumFaces);
            colors = colors || part->HasVertexColors(0);
            channels = std::max(channels, part->GetNumUVChannels());
        }
        if (faces != level.faces)
            findings.push_back(where + lod + " holds " + std::to_string(faces) + " faces, the scene file says " +
                               std::to_string(level.faces));
        // Colours and UV channels are compared only for levels declared with faces, as an empty
        // level has no geometry to carry them. The face count above is compared even for an empty
        // level.
        if (level.faces > 0 && colors != level.colors)
            findings.push_back(where + lod + " colours differ from the scene file");
        if (level.faces > 0 && channels != level.uvChannels.size())
            findings.push_back(where + lod + " holds " + std::to_string(channels) +
                               " UV channels, the scene file says " + std::to_string(level.uvChannels.size()));
        // The channel numbers of the packed TEXCOORD_n sets.
        if (level.faces > 0 && json.is_object() && json.contains("nodes") && k < json["nodes"].size() &&
            json["nodes"][k].contains("mesh")) {
            // Here level k is taken to be the k-th entry of the JSON node array, whereas the
            // assimp lookup above goes by the name "LODk".
            for (const auto& primitive : json["meshes"][json["nodes"][k]["mesh"].get<size_t>()]["primitives"]) {
                const auto& map = primitive["extras"]["uvChannels"];
                // Packed sets are numbered without gaps while the source channels may have them:
                // declared channels 0 and 2 require TEXCOORD_0 to map to 0 and TEXCOORD_1 to map
                // to 2.
                for (size_t t = 0; t < level.uvChannels.size(); ++t) {
                    const std::string key = "TEXCOORD_" + std::to_string(t);
                    if (!map.contains(key) || map[key] != level.uvChannels[t])
                        findings.push_back(where + lod + " " + key + " is not channel " +
                                           std::to_string(level.uvChannels[t]));
                }
            }
        }
    }
}

// The finding rests on the "unresolved" attribute alone, whose value is the name that was sought.
// A null node, meaning the reference element is absent, adds nothing.
void readReference(xmlNode* node, const std::string& what, std::vector<std::string>& findings) {
    if (node && hasAttr(node, "unresolved"))
        findings.push_back("unresolved " + what + " reference \"" + attr(node, "unresolved") + "\"");
}

} // namespace

const char* schemaPath() {
    return GNR_DATASMITH_SCHEMA;
}

// Only a document that cannot be parsed stops the check early. Schema errors are recorded and
// reading goes on, so the model is filled as far as the elements allow. The result holds copies,
// not nodes, and so outlives the document.
CheckResult checkScene(const std::string& sceneFile) {
    CheckResult result;
    auto& findings = result.findings;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadFile(sceneFile.c_str(), nullptr, XML_PARSE_NONET));
    if (!doc) {
        findings.push_back("cannot parse " + sceneFile);
        return result;
    }
    {
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath());
        xmlSchemaPtr schema = parser ? xmlSchemaParse(parser) : nullptr;
        xmlSchemaValidCtxtPtr valid = schema ? xmlSchemaNewValidCtxt(schema) : nullptr;
        if (!valid) {
            findings.push_back(std::string("cannot load the schema ") + schemaPath());
        } else {
            // Errors and warnings go to the same callback, so a schema warning also makes the
            // result not ok.
            xmlSchemaSetValidErrors(valid, collectErrors, collectErrors, &findings);
            // Nothing has been added to findings before this point, so an empty list means that
            // validation failed without the callback reporting a reason; the general message keeps
            // such a failure from passing silently.
            if (xmlSchemaValidateDoc(valid, doc.get()) != 0 && findings.empty())
                findings.push_back("schema: the scene file is not valid");
        }
        // Released in reverse order of creation, the validation context before the schema it uses.
        // Each pointer is null if its step or an earlier one failed.
        if (valid)
            xmlSchemaFreeValidCtxt(valid);
        if (schema)
            xmlSchemaFree(schema);
        if (parser)
            xmlSchemaFreeParserCtxt(parser);
    }
    // File attributes are resolved against the scene file's own folder; a relative scene path is
    // first taken from the current directory.
    const fs::path sceneDir = fs::absolute(fs::path(sceneFile)).parent_path();
    xmlNode* root = xmlDocGetRootElement(doc.get());
    SceneReadModel& model = result.model;
    model.name = attr(root, "name");
    for (xmlNode* text : children(child(root, "Texts"), "Text"))
        model.texts.emplace_back(attr(text, "setter"), attr(text, "value"));

    for (xmlNode* node : children(child(root, "Meshes"), "Mesh")) {
        MeshInfo mesh;
        mesh.name = attr(node, "name");
        mesh.file = attr(node, "file");
        for (xmlNode* levelNode : children(node, "Level")) {
            MeshLevel level;
            level.vertices = std::stoi(attr(levelNode, "vertices"));
            level.faces = std::stoi(attr(levelNode, "faces"));
            // The attribute is a list separated by white space: "0 2" gives channels 0 and 2, and
            // an empty attribute gives none.
            std::istringstream channels(attr(levelNode, "uvChannels"));
            for (int c; channels >> c;)
                level.uvChannels.push_back(c);
            level.colors = attr(levelNode, "colors") == "true";
            mesh.levels.push_back(level);
        }
        for (xmlNode* slot : children(node, "Slot")) {
            readReference(slot, "mesh slot material", findings);
            // An unresolved slot keeps the name that was sought, so the model still shows what the
            // slot pointed to.
            mesh.slots[std::stoi(attr(slot, "index"))] =
                hasAttr(slot, "ref") ? attr(slot, "ref") : attr(slot, "unresolved");
        }
        // Runs for each Mesh element, even when two share a name; the map below then keeps only
        // the last of them.
        checkMesh(mesh, sceneDir, findings);
        model.meshes[mesh.name] = mesh;
    }
    for (xmlNode* node : children(child(root, "Textures"), "Texture")) {
        model.textures.insert(attr(node, "name"));
        // An empty file attribute leaves just the folder, which is not a regular file, and is
        // therefore reported as missing too.
        if (!fs::is_regular_file(sceneDir / attr(node, "file")))
            findings.push_back("texture \"" + attr(node, "name") + "\": file " + attr(node, "file") + " is missing");
    }
    // Flattens properties to name and value, where a repeated name keeps its last value, and
    // reports unresolved textures on the way. Master materials and metadata both use it.
    auto readProperties = [&](xmlNode* owner, std::map<std::string, std::string>& out) {
        for (xmlNode* property : children(owner, "Property")) {
            out[attr(property, "name")] = attr(property, "value");
            readReference(child(property, "TextureRef"), "texture", findings);
        }
    };
    // Fills an array of up to four floats from the attributes x, y, z and w; a three-element array
    // never reads w. A null node or a missing attribute gives zeros, for scale as well.
    auto vector = [](xmlNode* node, auto& out) {
        static constexpr const char* AXES[] = {"x", "y", "z", "w"};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = number(attr(node, AXES[i]));
    };
    // No name filter here: the element name decides the kind, and everything other than
    // MasterMaterial is read as a PBR material. Names of both kinds enter model.materials.
    for (xmlNode* node : children(child(root, "Materials"))) {
        const std::string name = attr(node, "name");
        model.materials.insert(name);
        if (std::strcmp(reinterpret_cast<const char*>(node->name), "MasterMaterial") == 0) {
            readProperties(node, model.materialProperties[name]);
            MasterMaterialInfo& master = model.masterMaterials[name];
            master.name = name;
            master.path = attr(node, "path");
            master.quality = std::stoi(attr(node, "quality"));
            master.type = std::stoi(attr(node, "type"));
            // A second pass keeps the file order, the types and repeated names, which the map
            // loses. It does not call readReference, so a broken texture reference is reported
            // once.
            for (xmlNode* property : children(node, "Property"))
                master.properties.push_back(
                    {attr(property, "name"), std::stoi(attr(property, "type")), attr(property, "value")});
            continue;
        }
        PbrMaterialInfo& pbr = model.pbrMaterials[name];
        pbr.name = name;
        pbr.parentLabel = attr(node, "parentLabel");
        pbr.hasBlendMode = hasAttr(node, "blendMode");
        pbr.blendMode = pbr.hasBlendMode ? std::stoi(attr(node, "blendMode")) : 0;
        pbr.hasTwoSided = hasAttr(node, "twoSided");
        pbr.twoSided = attr(node, "twoSided") == "true";
        for (xmlNode* e : children(node, "Expression")) {
            ExpressionInfo expression;
            expression.index = std::stoi(attr(e, "index"));
            expression.kind = std::stoi(attr(e, "kind"));
            expression.name = attr(e, "name");
            expression.function = attr(e, "function");
            expression.generic = attr(e, "generic");
            expression.boolValue = attr(e, "bool") == "true";
            expression.scalar = hasAttr(e, "scalar") ? number(attr(e, "scalar")) : 0.0f;
            expression.hasChannel = hasAttr(e, "channel");
            expression.channel = expression.hasChannel ? std::stoi(attr(e, "channel")) : 0;
            if (xmlNode* color = child(e, "Color"))
                vector(color, expression.color);
            if (xmlNode* texture = child(e, "TextureRef")) {
                readReference(texture, "texture", findings);
                // An absent attribute is empty, so joining the two picks whichever is present: no
                // "ref" and unresolved "Wood" gives "Wood". The same idiom is used for the
                // references further down.
                expression.texture = attr(texture, "ref") + attr(texture, "unresolved");
            }
            pbr.expressions.push_back(expression);
        }
        for (xmlNode* c : children(node, "Connection")) {
            ConnectionInfo connection;
            connection.source = std::stoi(attr(c, "source"));
            connection.output = std::stoi(attr(c, "output"));
            connection.target = hasAttr(c, "target") ? std::stoi(attr(c, "target")) : -1;
            connection.input = hasAttr(c, "input") ? std::stoi(attr(c, "input")) : 0;
            connection.materialInput = attr(c, "materialInput");
            pbr.connections.push_back(connection);
        }
    }
    for (xmlNode* node : children(child(root, "Actors"), "Actor")) {
        ActorInfo actor;
        actor.kind = attr(node, "kind");
        actor.name = attr(node, "name");
        actor.label = attr(node, "label");
        actor.displayName = attr(node, "displayName");
        actor.topLevel = attr(node, "topLevel") == "true";
        vector(child(node, "Translation"), actor.translation);
        vector(child(node, "Rotation"), actor.rotation);
        vector(child(node, "Scale"), actor.scale);
        if (xmlNode* mesh = child(node, "StaticMesh")) {
            readReference(mesh, "static mesh", findings);
            actor.mesh = hasAttr(mesh, "ref") ? attr(mesh, "ref") : attr(mesh, "unresolved");
        }
        for (xmlNode* override : children(node, "MaterialOverride")) {
            readReference(override, "material override", findings);
            actor.overrides.emplace_back(attr(override, "ref") + attr(override, "unresolved"),
                                         std::stoi(attr(override, "slot")));
        }
        for (xmlNode* instance : children(node, "Instance")) {
            std::array<float, 3> t{}, s{};
            std::array<float, 4> r{};
            vector(child(instance, "Translation"), t);
            vector(child(instance, "Rotation"), r);
            vector(child(instance, "Scale"), s);
            // Slots 0 to 2 hold the translation, 3 to 6 the rotation and 7 to 9 the scale.
            actor.instances.push_back({t[0], t[1], t[2], r[0], r[1], r[2], r[3], s[0], s[1], s[2]});
        }
        if (xmlNode* heightmap = child(node, "Heightmap")) {
            actor.heightmap = attr(heightmap, "file");
            if (!fs::is_regular_file(sceneDir / actor.heightmap))
                findings.push_back("landscape \"" + actor.name + "\": heightmap " + actor.heightmap + " is missing");
        }
        if (xmlNode* material = child(node, "LandscapeMaterial")) {
            readReference(material, "landscape material", findings);
            actor.landscapeMaterial = attr(material, "ref") + attr(material, "unresolved");
        }
        for (xmlNode* c : children(node, "Child")) {
            readReference(c, "child actor", findings);
            actor.children.emplace_back(attr(c, "ref") + attr(c, "unresolved"), std::stoi(attr(c, "rule")));
        }
        // A later actor of the same name replaces the earlier one, though the findings of both
        // remain.
        model.actors[actor.name] = actor;
    }
    for (xmlNode* node : children(child(root, "MetaDataList"), "MetaData")) {
        xmlNode* element = child(node, "Element");
        readReference(element, "metadata actor", findings);
        // Several MetaData elements for one target merge into a single map, with later values
        // replacing earlier ones of the same name.
        readProperties(node, model.metadata[attr(element, "ref") + attr(element, "unresolved")]);
    }
    for (xmlNode* setsNode : children(child(root, "LevelVariantSetsList"), "LevelVariantSets")) {
        // The references returned by emplace_back stay valid through the nested loops because
        // those append only to inner vectors; the vector holding the referenced element grows
        // again only in its own loop's next pass.
        LevelVariantSetsInfo& sets = model.levelVariantSets.emplace_back();
        sets.name = attr(setsNode, "name");
        for (xmlNode* setNode : children(setsNode, "VariantSet")) {
            VariantSetInfo& set = sets.variantSets.emplace_back();
            set.name = attr(setNode, "name");
            for (xmlNode* variantNode : children(setNode, "Variant")) {
                VariantInfo& variant = set.variants.emplace_back();
                variant.name = attr(variantNode, "name");
                for (xmlNode* bindingNode : children(variantNode, "Binding")) {
                    BindingInfo& binding = variant.bindings.emplace_back();
                    xmlNode* actor = child(bindingNode, "Actor");
                    readReference(actor, "binding actor", findings);
                    binding.actor = attr(actor, "ref") + attr(actor, "unresolved");
                    for (xmlNode* capture : children(bindingNode, "Capture"))
                        binding.captures.emplace_back(std::stoi(attr(capture, "category")), attr(capture, "data"));
                }
            }
        }
    }
    // The scene file lists its own name clashes, with the element name giving the kind. They are
    // reported from there because the name-keyed maps above keep one entry per name and cannot
    // show them.
    for (xmlNode* node : children(child(root, "Duplicates")))
        findings.push_back("duplicate " + std::string(reinterpret_cast<const char*>(node->name)) + " name \"" +
                           attr(node, "name") + "\"");
    // One file per mesh: a second mesh writing the same file has overwritten the first.
    std::map<std::string, std::string> meshOfFile;
    // When emplace finds the file already taken it leaves the first entry in place, so with meshes
    // A, B and C on one file the findings name A with B and A with C. File names are compared as
    // plain text.
    for (const auto& [name, mesh] : result.model.meshes)
        if (const auto [taken, fresh] = meshOfFile.emplace(mesh.file, name); !fresh)
            findings.push_back("meshes \"" + taken->second + "\" and \"" + name + "\" share the file " + mesh.file);
    return result;
}

} // namespace datasmithcheck
