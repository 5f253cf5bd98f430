// Scene export: <output>/<name>.udatasmith, the stand-in's own XML (udatasmith-standin.xsd beside
// this layer). Names are keys per kind; every reference is an attribute "ref" that the schema's
// keyrefs check, or "unresolved" when its target is not in the scene. A later element of a name
// already taken in its kind is written under Duplicates, where no key reaches it.
#include "SdkState.h"
#include "datasmith/DatasmithExport.h"

#include "util/base/StringConversion.h"

#include <libxml/xmlwriter.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// XML 1.0 text: characters it forbids become U+FFFD.
std::string xmlText(const std::wstring& text) {
    // Works on a copy, one wchar_t at a time. A NUL is among the forbidden values, so none is left
    // to cut the text short when attr passes it on as a C string. Markup characters such as < and
    // & stay as they are, because the libxml2 writer escapes them in attribute values.
    std::wstring clean = text;
    for (wchar_t& c : clean) {
        const auto u = static_cast<uint32_t>(c);
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
        if (!allowed)
            c = 0xFFFD;
    }
    return util::toOSNarrow(clean);
}

std::string floatText(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[64];
    // to_chars adds no terminating NUL, so the string is cut at the end pointer it returns.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string hexText(const std::vector<uint8_t>& bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        // High half first, two digits per byte: 0x1F becomes "1F". No bytes give an empty string.
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

const char* actorKindName(EDatasmithActorKind kind) {
    switch (kind) {
    case EDatasmithActorKind::Actor:
        return "actor";
    case EDatasmithActorKind::MeshActor:
        return "meshActor";
    case EDatasmithActorKind::HierarchicalInstancedActor:
        return "hierarchicalInstancedActor";
    case EDatasmithActorKind::Landscape:
        return "landscape";
    }
    // Reached only by a value outside the enumerators. As the switch has no default, a compiler
    // can still warn when a new kind is not handled.
    return "actor";
}

// Builds the whole document in memory. collect() sorts the elements into kept and duplicate lists,
// then the write functions walk those lists and turn links into references. A bad link or a
// repeated name adds a line to the error list and writing goes on; only a failing libxml2 call
// throws.
class Writer {
public:
    Writer(const IDatasmithScene& scene, fs::path sceneDir, std::vector<std::wstring>& errors)
        : mScene(scene), mSceneDir(std::move(sceneDir)), mErrors(errors) {
        mBuffer = xmlBufferCreate();
        mXml = mBuffer ? xmlNewTextWriterMemory(mBuffer, 0) : nullptr;
        if (!mXml)
            throw std::bad_alloc();
        xmlTextWriterSetIndent(mXml, 1);
    }
    // The writer does not own the buffer, so both are freed here. The writer goes first because
    // freeing it flushes what it still holds into the buffer.
    ~Writer() {
        if (mXml)
            xmlFreeTextWriter(mXml);
        if (mBuffer)
            xmlBufferFree(mBuffer);
    }

    std::string write() {
        // Must come before the first element is written: the references in every section are
        // decided by the name sets and actor tables filled here.
        collect();
        // A null version makes libxml2 write "1.0"; the last null leaves out the standalone
        // declaration.
        check(xmlTextWriterStartDocument(mXml, nullptr, "UTF-8", nullptr));
        start("DatasmithStandInScene");
        attr("format", datasmith::STANDIN_FORMAT);
        attr("version", std::to_string(datasmith::STANDIN_FORMAT_VERSION));
        attr("name", mScene.name());
        start("Texts");
        for (const auto& text : mScene.texts()) {
            start("Text");
            attr("setter", text.setter);
            attr("value", text.value);
            end();
        }
        end();
        start("Meshes");
        for (const auto* mesh : mMeshes)
            writeMesh(*mesh);
        end();
        start("Textures");
        for (const auto* texture : mTextures)
            writeTexture(*texture);
        end();
        start("Materials");
        for (const auto* material : mMaterials)
            writeMaterial(*material);
        end();
        start("Actors");
        for (const auto* actor : mActors)
            writeActor(*actor);
        end();
        start("MetaDataList");
        for (const auto* metadata : mMetaData)
            writeMetaData(*metadata);
        end();
        // Variant sets do not pass through split, so two with the same name are both written here
        // and no duplicate error is raised.
        start("LevelVariantSetsList");
        for (const auto& sets : mScene.levelVariantSets())
            writeLevelVariantSets(*sets);
        end();
        // Keeps the order of the duplicate lists. An actor's "duplicate" number is its position
        // among the actors in this section, counted from 0 and leaving out the other kinds, so the
        // actor list must be written complete and in order.
        start("Duplicates");
        for (const auto* mesh : mDuplicateMeshes)
            writeMesh(*mesh);
        for (const auto* texture : mDuplicateTextures)
            writeTexture(*texture);
        for (const auto* material : mDuplicateMaterials)
            writeMaterial(*material);
        for (const auto* actor : mDuplicateActors)
            writeActor(*actor);
        for (const auto* metadata : mDuplicateMetaData)
            writeMetaData(*metadata);
        end();
        end();
        check(xmlTextWriterEndDocument(mXml));
        // Flushes the last output into mBuffer, so this has to precede reading the content.
        // Clearing mXml keeps the destructor from freeing it again, and it also means write() can
        // run only once per Writer.
        xmlFreeTextWriter(mXml);
        mXml = nullptr;
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(mBuffer)), xmlBufferLength(mBuffer));
    }

private:
    template <typename T>
    void split(const std::vector<TSharedPtr<T>>& all, const char* kind, std::vector<const T*>& kept,
               std::vector<const T*>& duplicates, std::set<std::wstring>& names) {
        for (const auto& element : all) {
            if (!element)
                continue;
            if (names.insert(element->name()).second) {
                kept.push_back(element.get());
            } else {
                duplicates.push_back(element.get());
                mErrors.push_back(L"duplicate " + util::fromOSNarrow(kind) + L" name \"" + element->name() + L"\"");
            }
        }
    }

    void collect() {
        split(mScene.meshes(), "mesh", mMeshes, mDuplicateMeshes, mMeshNames);
        split(mScene.textures(), "texture", mTextures, mDuplicateTextures, mTextureNames);
        split(mScene.materials(), "material", mMaterials, mDuplicateMaterials, mMaterialNames);
        // Actors in pre-order from the top-level ones; each object once, whatever the cycles.
        std::vector<TSharedPtr<IDatasmithActorElement>> ordered;
        // Holds objects, not names: a shared child is listed once, while two different actors with
        // the same name both get through and are told apart by split.
        std::unordered_set<const IDatasmithActorElement*> seen;
        // A std::function rather than a plain lambda, because the body has to call itself by name.
        std::function<void(const TSharedPtr<IDatasmithActorElement>&)> visit =
            [&](const TSharedPtr<IDatasmithActorElement>& actor) {
                // The actor is marked as seen before its children are visited. That order ends the
                // recursion when a child leads back to one of its ancestors.
                if (!actor || !seen.insert(actor.get()).second)
                    return;
                ordered.push_back(actor);
                for (const auto& child : actor->children())
                    visit(child.actor);
            };
        for (const auto& actor : mScene.actors()) {
            // Recorded even if the visit below returns at once, so an actor already reached as the
            // child of an earlier one still counts as top-level.
            mTopLevel.insert(actor.get());
            visit(actor);
        }
        // Pre-order decides who keeps a name. If top-level A has a child named "x" and a later
        // top-level actor is also named "x", the child keeps the name and the later actor becomes
        // a duplicate.
        split(ordered, "actor", mActors, mDuplicateActors, mActorNames);
        for (const auto* actor : mActors)
            mWrittenActors.insert(actor);
        for (size_t i = 0; i < mDuplicateActors.size(); ++i)
            mDuplicateIndex[mDuplicateActors[i]] = i;
        split(mScene.metaData(), "metadata", mMetaData, mDuplicateMetaData, mMetaDataNames);
    }

    void start(const char* name) { check(xmlTextWriterStartElement(mXml, BAD_CAST name)); }
    void end() { check(xmlTextWriterEndElement(mXml)); }
    // An attribute can be written only while the start tag of its element is still open. Once a
    // child has been started libxml2 returns an error and check throws, so each write function
    // must put out its attributes before its child elements.
    void attr(const char* name, const std::string& value) {
        check(xmlTextWriterWriteAttribute(mXml, BAD_CAST name, BAD_CAST value.c_str()));
    }
    void attr(const char* name, const std::wstring& value) { attr(name, xmlText(value)); }
    void attr(const char* name, float value) { attr(name, floatText(value)); }
    // Has its own name because an integer passed to attr would pick the float overload and be
    // rounded: 16777217 would come out as 16777216.
    void attrInt(const char* name, int64_t value) { attr(name, std::to_string(value)); }
    // The libxml2 writer calls return -1 on failure and otherwise a byte count, which may be 0.
    static void check(int rc) {
        if (rc < 0)
            throw std::runtime_error("XML writer failed");
    }

    // Makes a path relative to the scene file's folder, with forward slashes. With the scene in
    // /out, /out/Demo_Assets/T.png becomes Demo_Assets/T.png and /tex/T.png becomes ../tex/T.png.
    // A path that is already relative is first resolved against the current directory, not the
    // scene folder.
    std::wstring relativePath(const std::wstring& file) {
        if (file.empty())
            return file;
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(util::toOSNarrow(file)), ec);
        if (ec)
            return file;
        // Works on the text of the paths alone, so the file need not exist. The result is empty
        // when there is no relative form, as between two Windows drives, and then the absolute
        // path is written.
        const fs::path relative = absolute.lexically_relative(mSceneDir);
        return util::fromOSNarrow((relative.empty() ? absolute : relative).generic_string());
    }

    // A name reference: ref when the name is among the written ones of its kind.
    void nameRef(const std::set<std::wstring>& names, const std::wstring& target, const char* targetKind,
                 const std::wstring& from, const char* fromKind) {
        // A duplicate shares its name with a kept element, so a link meant for it resolves to the
        // kept one. An empty target has no special case: unless an element has an empty name, it
        // is written as unresolved and reported.
        if (names.count(target)) {
            attr("ref", target);
        } else {
            attr("unresolved", target);
            mErrors.push_back(util::fromOSNarrow(fromKind) + L" \"" + from + L"\" refers to " +
                              util::fromOSNarrow(targetKind) + L" \"" + target + L"\", which is not in the scene");
        }
    }

    // Actors are linked by object, so the test is on the pointer and not the name. If two actors
    // are named "x", a link to the second must not become ref="x", which would lead to the first;
    // it is written as duplicate="0" if it is the first of the duplicate actors.
    void actorRef(const IDatasmithElement* target, const std::wstring& from, const char* fromKind) {
        const auto* actor = dynamic_cast<const IDatasmithActorElement*>(target);
        if (actor && mWrittenActors.count(actor)) {
            attr("ref", actor->name());
        } else if (auto found = mDuplicateIndex.find(actor); actor && found != mDuplicateIndex.end()) {
            attrInt("duplicate", static_cast<int64_t>(found->second));
        } else {
            // Covers a null target, which gives an empty name, as well as an element that is no
            // actor and an actor the walk in collect never reached.
            const std::wstring name = target ? target->name() : std::wstring();
            attr("unresolved", name);
            mErrors.push_back(util::fromOSNarrow(fromKind) + L" \"" + from + L"\" refers to actor \"" + name +
                              L"\", which is not in the scene");
        }
    }

    // n may be at most 4, the number of axis names, and v must hold at least n floats.
    void vector(const char* element, const float* v, int n) {
        static constexpr const char* AXES[] = {"x", "y", "z", "w"};
        start(element);
        for (int i = 0; i < n; ++i)
            attr(AXES[i], v[i]);
        end();
    }

    void writeMesh(const IDatasmithMeshElement& mesh) {
        start("Mesh");
        attr("name", mesh.name());
        attr("file", relativePath(mesh.file()));
        attrInt("lightmapUV", static_cast<int>(mesh.lightmapUV()));
        for (const auto& level : mesh.levels()) {
            start("Level");
            attrInt("vertices", level.vertices);
            attrInt("faces", level.faces);
            // A list separated by spaces: channels 2 and 1 give "2 1", and no channels give an
            // empty attribute.
            std::string channels;
            for (int32_t c : level.uvChannels)
                channels += (channels.empty() ? "" : " ") + std::to_string(c);
            attr("uvChannels", channels);
            attr("colors", std::string(level.colors ? "true" : "false"));
            end();
        }
        for (const auto& slot : mesh.slots()) {
            start("Slot");
            attrInt("index", slot.index);
            nameRef(mMaterialNames, slot.material, "material", mesh.name(), "mesh");
            end();
        }
        end();
    }

    void writeTexture(const IDatasmithTextureElement& texture) {
        start("Texture");
        attr("name", texture.name());
        attr("file", relativePath(texture.file()));
        attrInt("mode", texture.textureMode());
        attrInt("addressX", texture.addressX());
        attrInt("addressY", texture.addressY());
        // Left out when no colour space was set, so that a reader can tell unset from any set
        // value.
        if (texture.hasColorSpace())
            attrInt("colorSpace", texture.colorSpace());
        end();
    }

    void writeProperty(const IDatasmithKeyValueProperty& property, const std::wstring& owner, const char* ownerKind) {
        start("Property");
        attr("name", property.name());
        attrInt("type", property.propertyType());
        attr("value", property.value());
        // For a texture property the value is a texture name. It stays in the value attribute and
        // is written again as a reference, which also reports a missing texture. owner and
        // ownerKind serve only that error text.
        if (property.propertyType() == KEY_VALUE_TEXTURE) {
            start("TextureRef");
            nameRef(mTextureNames, property.value(), "texture", owner, ownerKind);
            end();
        }
        end();
    }

    void writeMaterial(const IDatasmithBaseMaterialElement& material) {
        if (const auto* master = dynamic_cast<const IDatasmithMasterMaterialElement*>(&material)) {
            start("MasterMaterial");
            attr("name", master->name());
            attrInt("quality", master->quality());
            attrInt("type", master->materialType());
            attr("path", master->customMaterialPath());
            for (const auto& property : master->properties())
                if (property)
                    writeProperty(*property, master->name(), "material");
            end();
            return;
        }
        // The reference form of the cast throws std::bad_cast if the material is of neither class,
        // so a new material class needs its own branch above.
        const auto& pbr = dynamic_cast<const IDatasmithUEPbrMaterialElement&>(material);
        start("PbrMaterial");
        attr("name", pbr.name());
        attr("parentLabel", pbr.parentLabel());
        // The blend mode and the two-sided flag are written only if they were set.
        if (pbr.hasBlendMode())
            attrInt("blendMode", pbr.blendMode());
        if (pbr.hasTwoSided())
            attr("twoSided", std::string(pbr.twoSided() ? "true" : "false"));
        for (const auto& expression : pbr.expressions()) {
            start("Expression");
            attrInt("index", expression->index());
            attrInt("kind", static_cast<int>(expression->kind()));
            attr("name", expression->name());
            // Each kind adds its own value, as an attribute or as a child element. The shared
            // attributes above must stay ahead of the switch, since some cases open a child.
            switch (expression->kind()) {
            case EDatasmithExpressionKind::BoolParameter:
                attr("bool", std::string(expression->boolValue() ? "true" : "false"));
                break;
            case EDatasmithExpressionKind::ColorParameter: {
                const FLinearColor& c = expression->colorValue();
                // vector labels the parts by axis, so red, green, blue and alpha come out as x, y,
                // z and w.
                const float rgba[] = {c.R, c.G, c.B, c.A};
                vector("Color", rgba, 4);
                break;
            }
            case EDatasmithExpressionKind::Scalar:
                attr("scalar", expression->scalarValue());
                break;
            case EDatasmithExpressionKind::FunctionCall:
                attr("function", expression->functionPath());
                break;
            case EDatasmithExpressionKind::Generic:
                attr("generic", expression->expressionName());
                break;
            case EDatasmithExpressionKind::TextureSample:
                start("TextureRef");
                nameRef(mTextureNames, expression->textureName(), "texture", pbr.name(), "material");
                end();
                break;
            case EDatasmithExpressionKind::TextureCoordinate:
                if (expression->hasCoordinateIndex())
                    attrInt("channel", expression->coordinateIndex());
                break;
            }
            end();
        }
        for (const auto& c : pbr.connections()) {
            start("Connection");
            attrInt("source", c.sourceExpression);
            attrInt("output", c.outputIndex);
            // A target of 0 or more is an expression, and targetInput is then the number of one of
            // its inputs. A negative target means the material itself, and targetInput is then an
            // EDatasmithMaterialInput value, written by name.
            if (c.targetExpression >= 0) {
                attrInt("target", c.targetExpression);
                attrInt("input", c.targetInput);
            } else {
                attr("materialInput",
                     std::string(materialInputName(static_cast<EDatasmithMaterialInput>(c.targetInput))));
            }
            end();
        }
        end();
    }

    void writeActor(const IDatasmithActorElement& actor) {
        start("Actor");
        attr("kind", std::string(actorKindName(actor.kind())));
        attr("name", actor.name());
        attr("label", actor.label());
        attr("displayName", actor.displayName());
        attr("topLevel", std::string(mTopLevel.count(&actor) ? "true" : "false"));
        vector("Translation", actor.translation().data(), 3);
        vector("Rotation", actor.rotation().data(), 4);
        vector("Scale", actor.scale().data(), 3);
        // This and the next two tests go by class, not by kind(), and do not exclude each other:
        // an actor that matches several gets the parts of each.
        if (const auto* meshActor = dynamic_cast<const IDatasmithMeshActorElement*>(&actor)) {
            start("StaticMesh");
            // Written for every mesh actor, so one whose mesh name was never set normally shows up
            // as unresolved with an error.
            nameRef(mMeshNames, meshActor->staticMesh(), "mesh", actor.name(), "actor");
            end();
            for (const auto& override : meshActor->materialOverrides()) {
                start("MaterialOverride");
                attrInt("slot", override.slot);
                nameRef(mMaterialNames, override.material, "material", actor.name(), "actor");
                end();
            }
        }
        if (const auto* hism = dynamic_cast<const IDatasmithHierarchicalInstancedStaticMeshActorElement*>(&actor)) {
            for (const auto& instance : hism->instances()) {
                start("Instance");
                vector("Translation", instance.translation.data(), 3);
                vector("Rotation", instance.rotation.data(), 4);
                vector("Scale", instance.scale.data(), 3);
                end();
            }
        }
        if (const auto* landscape = dynamic_cast<const IDatasmithLandscapeElement*>(&actor)) {
            // An empty heightmap path leaves the element out, whereas the landscape material below
            // is always written, if need be as unresolved.
            if (!landscape->heightmap().empty()) {
                start("Heightmap");
                attr("file", relativePath(landscape->heightmap()));
                end();
            }
            start("LandscapeMaterial");
            nameRef(mMaterialNames, landscape->material(), "material", actor.name(), "landscape");
            end();
        }
        // Children are written as references and not nested. The actor list stays flat, so a
        // shared child or a cycle cannot repeat an actor's content.
        for (const auto& child : actor.children()) {
            start("Child");
            attrInt("rule", child.rule);
            actorRef(child.actor.get(), actor.name(), "actor");
            end();
        }
        end();
    }

    void writeMetaData(const IDatasmithMetaDataElement& metadata) {
        start("MetaData");
        attr("name", metadata.name());
        start("Element");
        // Always written. actorRef accepts only actors, so metadata tied to nothing or to another
        // kind of element is unresolved and reported.
        actorRef(metadata.associatedElement().get(), metadata.name(), "metadata");
        end();
        for (const auto& property : metadata.properties())
            if (property)
                writeProperty(*property, metadata.name(), "metadata");
        end();
    }

    void writeLevelVariantSets(const IDatasmithLevelVariantSetsElement& sets) {
        start("LevelVariantSets");
        attr("name", sets.name());
        for (const auto& set : sets.variantSets()) {
            start("VariantSet");
            attr("name", set->name());
            for (const auto& variant : set->variants()) {
                start("Variant");
                attr("name", variant->name());
                for (const auto& binding : variant->bindings()) {
                    start("Binding");
                    start("Actor");
                    // Errors about a binding name the variant around it.
                    actorRef(binding->actor().get(), variant->name(), "variant");
                    end();
                    for (const auto& capture : binding->captures()) {
                        start("Capture");
                        attrInt("category", capture->category());
                        attr("data", hexText(capture->recordedData()));
                        end();
                    }
                    end();
                }
                end();
            }
            end();
        }
        end();
    }

    // The scene and the error list are borrowed from the caller and must outlive the Writer.
    const IDatasmithScene& mScene;
    // The absolute folder of the scene file, the base for relativePath.
    fs::path mSceneDir;
    std::vector<std::wstring>& mErrors;
    xmlBufferPtr mBuffer = nullptr;
    xmlTextWriterPtr mXml = nullptr;
    // Filled once by collect. The pointers belong to the scene.
    std::vector<const IDatasmithMeshElement*> mMeshes, mDuplicateMeshes;
    std::vector<const IDatasmithTextureElement*> mTextures, mDuplicateTextures;
    std::vector<const IDatasmithBaseMaterialElement*> mMaterials, mDuplicateMaterials;
    std::vector<const IDatasmithActorElement*> mActors, mDuplicateActors;
    std::vector<const IDatasmithMetaDataElement*> mMetaData, mDuplicateMetaData;
    // The mesh, texture and material names also serve nameRef. The actor and metadata names only
    // find duplicates, because actors are linked by object.
    std::set<std::wstring> mMeshNames, mTextureNames, mMaterialNames, mActorNames, mMetaDataNames;
    std::unordered_set<const IDatasmithActorElement*> mTopLevel, mWrittenActors;
    // Position of each duplicate actor in mDuplicateActors, which is the number actorRef writes.
    std::unordered_map<const IDatasmithActorElement*, size_t> mDuplicateIndex;
};

} // namespace

void FDatasmithSceneExporter::SetName(const TCHAR* name) {
    mName = FDatasmithUtils::SanitizeFileName(FString(name)).str();
}

std::wstring FDatasmithSceneExporter::sceneFilePath() const {
    // Output path "out" and name "Demo" give out/Demo.udatasmith.
    const fs::path path = fs::path(util::toOSNarrow(mOutputPath)) / util::toOSNarrow(mName + L".udatasmith");
    return util::fromOSNarrow(path.string());
}

// Without a logger the text is queued in the process-wide record, where the next Export picks it
// up.
void FDatasmithSceneExporter::error(const std::wstring& text) {
    if (mLogger)
        mLogger->AddGeneralError(text.c_str());
    else
        datasmith::detail::addPendingError(text);
}

void FDatasmithSceneExporter::PreExport() {
    // The folder is built from the output path and the name, so both must be set before PreExport
    // runs.
    const fs::path assets = fs::path(util::toOSNarrow(mOutputPath)) / util::toOSNarrow(mName + L"_Assets");
    std::error_code ec;
    // Makes one level only, so the output folder must already exist. A folder that is already
    // there is not an error.
    fs::create_directory(assets, ec);
    if (ec || !fs::is_directory(assets, ec))
        error(L"cannot create the assets folder " + util::fromOSNarrow(assets.string()));
    // Set even when the folder could not be made; the failure is only reported.
    mAssetsPath = util::fromOSNarrow(assets.string());
}

bool FDatasmithSceneExporter::Export(const TSharedRef<IDatasmithScene>& scene, bool cleanUp) {
    // Comes first, so a call from another thread throws before anything is recorded or written.
    datasmith::detail::requireSdkThread("Export");
    datasmith::detail::recordExportFlag(cleanUp);
    // The queue is emptied into a separate list before the loop. error() can therefore queue a
    // text again when there is no logger without changing the list being walked.
    for (const std::wstring& pending : datasmith::detail::takePendingErrors())
        error(pending);
    if (!scene)
        throw std::invalid_argument("FDatasmithSceneExporter::Export: no scene");

    const fs::path path = fs::path(util::toOSNarrow(sceneFilePath()));
    std::error_code ec;
    const fs::path sceneDir = fs::absolute(path, ec).parent_path();
    std::vector<std::wstring> errors;
    // The document is complete before a file is opened, so an exception from the Writer leaves an
    // earlier scene file as it was.
    const std::string document = Writer(*scene, sceneDir, errors).write();
    // These errors do not stop the export: it can still return true for a scene with duplicates or
    // unresolved references.
    for (const std::wstring& text : errors)
        error(text);

    // Written beside the target, as Demo.udatasmith.partial, and renamed once complete. A failed
    // write thus leaves the previous scene file in place.
    fs::path temporary = path;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(document.data(), static_cast<std::streamsize>(document.size()));
        // Closing flushes the last bytes, so it has to precede the test of the stream, which then
        // covers a failed open, write or flush. The file is also closed before it is renamed.
        out.close();
        if (out) {
            fs::rename(temporary, path, ec);
            if (!ec)
                return true;
        }
    }
    // Reached after a failed write or a failed rename. If the temporary file was never created,
    // remove does nothing.
    fs::remove(temporary, ec);
    error(L"cannot write scene file " + util::fromOSNarrow(path.string()));
    return false;
}
