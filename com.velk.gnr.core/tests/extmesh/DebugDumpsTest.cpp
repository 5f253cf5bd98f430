// The text forms of gnrx::DebugUtils and its box geometry.
#include "ExtGeometrySupport.h"

#include "texture/TextureImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/DebugUtils.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/TrimPlane.h"

#include "gnrtest/LogRecorder.h"

#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gnrx::Attributable;

// Keys in the order given, each of the type given; values fixed per type.
class FakeAttributable final : public Attributable {
public:
    // The vector keeps the given order for getKeys, while the map, sorted by key, only answers
    // type lookups. A key given twice would be listed twice, with the later type for both.
    explicit FakeAttributable(std::vector<std::pair<std::wstring, std::uint8_t>> keys) {
        for (const auto& [key, type] : keys) {
            mKeys.push_back(key);
            mTypes[key] = type;
        }
    }
    const std::vector<std::wstring>& getKeys() const override { return mKeys; }
    bool hasKey(const std::wstring& key) const override { return mTypes.count(key) != 0; }
    // An unknown key gives type 0 instead of an exception.
    gnr::Attributable::PrimitiveType getType(const std::wstring& key) const override {
        const auto found = mTypes.find(key);
        return static_cast<gnr::Attributable::PrimitiveType>(found == mTypes.end() ? 0 : found->second);
    }
    bool getBool(const std::wstring&) const override { return true; }
    std::int32_t getInt(const std::wstring&) const override { return -7; }
    double getFloat(const std::wstring&) const override { return 2.5; }
    const std::wstring& getString(const std::wstring&) const override { return mString; }
    // The getters return references into the members below, which therefore have to live as long
    // as the object.
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring&) const override { return mBools; }
    const std::vector<std::int32_t>& getIntArray(const std::wstring&) const override { return mInts; }
    const std::vector<double>& getFloatArray(const std::wstring&) const override { return mFloats; }
    const std::vector<std::wstring>& getStringArray(const std::wstring&) const override { return mStrings; }
    void* getBlindData(const std::wstring&) const override { return nullptr; }

private:
    std::vector<std::wstring> mKeys;
    std::map<std::wstring, std::uint8_t> mTypes;
    std::wstring mString = L"red brick";
    std::vector<std::uint8_t> mBools{1, 0};
    std::vector<std::int32_t> mInts{3, -4};
    std::vector<double> mFloats{0.5, 1};
    std::vector<std::wstring> mStrings{L"a", L"b c"};
};

// Passes a payload filled by hand to the base class, so a test can set edge, flags and mesh
// directly without a conversion.
class TestTrimPlane final : public gnrx::TrimPlane {
public:
    explicit TestTrimPlane(Payload* payload) : gnrx::TrimPlane(payload) {}
};

// A texture of one pixel with three channels: 1 * 1 * 3 = 3 bytes, which make_unique sets to zero.
// Only the name matters here, since it is what the dump prints.
std::shared_ptr<gnrx::Texture> validTexture(const std::wstring& name) {
    auto pixels = std::make_unique<std::uint8_t[]>(3);
    return std::make_shared<core::TextureImpl>(
        std::make_shared<const util::SimpleTexture>(name, 1, 1, 3, std::move(pixels)));
}

// A triangle named "tri" with normals, UV set 0 empty and UV set 1 filled.
std::shared_ptr<gnrx::Mesh> triangle(const std::wstring& name = L"tri") {
    gnrx::MeshBuilder b;
    b.setName(name);
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    b.addNormalCoords(std::vector<double>{0, 1, 0});
    // Filling set 1 alone leaves set 0 empty, and the dump skips an empty set: the expected text
    // has a uvCoords(1) line and none for 0.
    b.addUVCoords(1, std::vector<double>{0, 0, 1, 0, 0.5, 1});
    // The last argument holds one index list per UV set, so set 0 needs an empty list in front of
    // the indices of set 1. All three corners share normal 0.
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {{}, {0, 1, 2}});
    b.addMaterial(exttest::material());
    return b.createSharedAndReset();
}

// The number in parentheses counts the coordinates, not the points: 3 vertices of 3 values give
// (9), 3 UV pairs give (6).
const std::wstring TRIANGLE_TEXT = L"Mesh 'tri'\n"
                                   L"    faceCount    : 1\n"
                                   L"    vertexCoords : (9) [ 0, 0, 0, 1, 0, 0, 0, 0, 1 ]\n"
                                   L"    normalCoords : (3) [ 0, 1, 0 ]\n"
                                   L"    uvCoords(1) : (6) [ 0, 0, 1, 0, 0.5, 1 ]\n";

// The static type of the argument selects the overload of dump, which is why some callers cast to
// a base class first.
template <class Object> std::wstring dumped(const Object& object) {
    std::wostringstream out;
    gnrx::DebugUtils::dump(out, object);
    return out.str();
}

// The result is widened character by character so that both stream kinds fit the same table of
// wide strings. This is enough for the digits, brackets and commas a box prints.
std::wstring narrowBox(const gnrx::BoundingBox& box) {
    std::ostringstream out;
    gnrx::DebugUtils::operator<<(out, box);
    const std::string text = out.str();
    return std::wstring(text.begin(), text.end());
}

std::wstring wideBox(const gnrx::BoundingBox& box) {
    std::wostringstream out;
    gnrx::DebugUtils::operator<<(out, box);
    return out.str();
}

TEST(DebugDumps, TextForms) {
    // The keys are deliberately not in alphabetical order, as the dump has to follow getKeys. The
    // blind one sits in the middle to show that the keys after it are still printed.
    const FakeAttributable attributable({{L"s", Attributable::PT_STRING},
                                         {L"f", Attributable::PT_FLOAT},
                                         {L"b", Attributable::PT_BOOL},
                                         {L"i", Attributable::PT_INT},
                                         {L"blind", Attributable::PT_BLIND_DATA},
                                         {L"sa", Attributable::PT_STRING_ARRAY},
                                         {L"fa", Attributable::PT_FLOAT_ARRAY},
                                         {L"ba", Attributable::PT_BOOL_ARRAY},
                                         {L"ia", Attributable::PT_INT_ARRAY}});
    // The vector forms of three and of no elements: one normal (1, 2, 3), no UV coordinates.
    gnrx::MeshBuilder bareBuilder;
    bareBuilder.setName(L"bare");
    bareBuilder.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    bareBuilder.addNormalCoords(std::vector<double>{1, 2, 3});
    bareBuilder.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {});
    const auto bare = bareBuilder.createSharedAndReset();
    gnrx::MeshBuilder noNormalsBuilder;
    noNormalsBuilder.setName(L"noNormals");
    noNormalsBuilder.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    noNormalsBuilder.addFace({0, 1, 2}, {}, 0, {}, {});
    const auto noNormals = noNormalsBuilder.createSharedAndReset();
    // The expected text for two meshes is put together from TRIANGLE_TEXT: its first 6 characters
    // are "Mesh '", characters 6 to 8 are the name tri, and from 9 on follows the closing quote
    // with the rest. Replacing the name in between gives the second mesh.
    const auto geometry = exttest::geometryOf({triangle(), triangle(L"second")});
    // A texture without an underlying object prints as <invalid>.
    const core::TextureImpl invalid(nullptr);
    const auto valid = validTexture(L"memory://1/brick.png");

    // The vertical flag is not set here, and the dump is expected to show it as 0.
    auto* payload = new gnrx::TrimPlane::Payload;
    payload->origEdgeCoords = {0, 0.5, 0, 1, 0.5, 2};
    payload->horizontal = true;
    payload->limited = true;
    payload->mesh = triangle();
    const TestTrimPlane trimPlane(payload);
    const gnrx::BoundingBox box(std::vector<double>{0, 0, 0}, std::vector<double>{1, 2, 3});

    // Each entry pairs a deferred dump with its text. The lambdas run only in the loop below, so
    // that whatever a dump logs falls into the recorder of its own case.
    const std::vector<std::pair<std::function<std::wstring()>, std::wstring>> cases = {
        {[&] { return dumped(attributable); }, L"s : PT_STRING = red brick\n"
                                               L"f : PT_FLOAT = 2.5\n"
                                               L"b : PT_BOOL = true\n"
                                               L"i : PT_INT = -7\n"
                                               L"sa : PT_STRING_ARRAY[2] = [ a b c ]\n"
                                               L"fa : PT_FLOAT_ARRAY[2] = [ 0.5 1 ]\n"
                                               L"ba : PT_BOOL_ARRAY[2] = [ true false ]\n"
                                               L"ia : PT_INT_ARRAY[2] = [ 3 -4 ]\n"},
        {[&] { return dumped(*bare); }, L"Mesh 'bare'\n"
                                        L"    faceCount    : 1\n"
                                        L"    vertexCoords : (9) [ 0, 0, 0, 1, 0, 0, 0, 0, 1 ]\n"
                                        L"    normalCoords : (3) [ 1, 2, 3 ]\n"},
        {[&] { return dumped(*noNormals); }, L"Mesh 'noNormals'\n"
                                             L"    faceCount    : 1\n"
                                             L"    vertexCoords : (9) [ 0, 0, 0, 1, 0, 0, 0, 0, 1 ]\n"
                                             L"    normalCoords : (0) [ ]\n"},
        {[&] { return dumped(*triangle()); }, TRIANGLE_TEXT},
        {[&] { return dumped(*geometry); },
         TRIANGLE_TEXT + TRIANGLE_TEXT.substr(0, 6) + L"second" + TRIANGLE_TEXT.substr(9)},
        {[&] { return dumped(static_cast<const gnrx::Texture&>(invalid)); }, L"<invalid>"},
        {[&] { return dumped(*valid); }, L"memory://1/brick.png"},
        {[&] { return dumped(trimPlane); },
         L"TrimPlane, isHorizontal = 1, isVertical = 0, isLimited = 1, orig edge: (0, 0.5, 0) - (1, 0.5, 2), mesh = " +
             TRIANGLE_TEXT},
        {[&] { return narrowBox(box); }, L"[ (0, 1) (0, 2) (0, 3) ]"},
        {[&] { return wideBox(box); }, L"[ (0, 1) (0, 2) (0, 3) ]"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh recorder per case keeps the log lines apart. Only case 0, the attributable with
        // the blind key, may log anything; all others must leave the debug log empty.
        gnrtest::ScopedLogRecorder log;
        EXPECT_EQ(cases[i].first(), cases[i].second) << "case " << i;
        EXPECT_EQ(log.lines(gnr::LOG_DEBUG),
                  i == 0 ? std::vector<std::wstring>{L"DebugUtils::dump(): ignored atttribute 'blind' with type 9"}
                         : std::vector<std::wstring>{})
            << "case " << i;
    }
}

TEST(DebugDumps, NumbersFollowTheStream) {
    const FakeAttributable attributable({{L"b", Attributable::PT_BOOL}, {L"f", Attributable::PT_FLOAT}});
    auto* payload = new gnrx::TrimPlane::Payload;
    payload->origEdgeCoords = {0, 0, 0, 1, 0, 0};
    payload->vertical = true;
    payload->mesh = triangle();
    const TestTrimPlane trimPlane(payload);
    std::wostringstream out;
    // Both flags stay set on the stream for the two dumps. With std::fixed and the default
    // precision of 6, the value 2.5 becomes 2.500000.
    out << std::boolalpha << std::fixed;
    gnrx::DebugUtils::dump(out, attributable);
    gnrx::DebugUtils::dump(out, trimPlane);
    // The attributable's bools stay words; the trim plane's flags follow the stream.
    const std::wstring expected = L"b : PT_BOOL = true\nf : PT_FLOAT = 2.500000\n"
                                  L"TrimPlane, isHorizontal = false, isVertical = true, isLimited = false, "
                                  L"orig edge: (0.000000, 0.000000, 0.000000) - (1.000000, 0.000000, 0.000000), "
                                  L"mesh = Mesh 'tri'\n    faceCount    : 1\n";
    // Only the beginning is compared, up to the face count; the coordinate lines of the mesh are
    // left out.
    EXPECT_EQ(out.str().substr(0, expected.size()), expected);
}

TEST(DebugDumps, BoxThroughTheLogFormatter) {
    gnrtest::ScopedLogRecorder log;
    gnrx::LogFormatter(gnr::LOG_WARNING) %
        gnrx::BoundingBox(std::vector<double>{0, 0, 0}, std::vector<double>{1, 2, 3});
    // Minimum and maximum differ in length here. Only complete pairs are printed, so 0.5 meets 1.5
    // and the 2 is dropped. Each statement ends its temporary formatter and yields one log line.
    gnrx::LogFormatter(gnr::LOG_WARNING) % gnrx::BoundingBox(std::vector<double>{0.5}, std::vector<double>{1.5, 2});
    EXPECT_EQ(log.lines(gnr::LOG_WARNING), (std::vector<std::wstring>{L"[ (0, 1) (0, 2) (0, 3) ]", L"[ (0.5, 1.5) ]"}));
}

TEST(DebugDumps, MaterialWithAColourMap) {
    gnrx::MaterialBuilder builder;
    builder.name(L"brick");
    // Slot 0 of the diffuse map is also expected to show up as the string colormap, with the URI
    // given here.
    builder.setTextureArrayItem(L"diffuseMap", 0, validTexture(L"memory://1/brick.png"), L"memory://1/brick.png");
    const auto material = builder.createSharedAndReset();
    gnrtest::ScopedLogRecorder log;
    const std::wstring text = dumped(*material);
    // Texture keys of the built-in shader, in its key order; the dirt map of the diffuse map is
    // empty.
    const std::vector<std::pair<std::wstring, int>> textureKeys = {
        {L"bumpMap", 11},      {L"diffuseMap", 12}, {L"emissiveMap", 11},  {L"metallicMap", 11}, {L"normalMap", 11},
        {L"occlusionMap", 11}, {L"opacityMap", 11}, {L"roughnessMap", 11}, {L"specularMap", 11}};
    std::wstring textureLines;
    std::vector<std::wstring> ignored;
    // Every texture key leaves two traces: a line at the end of the text and, because the
    // attribute part of the dump does not support types 11 and 12, a debug message. Type 11 is
    // printed as a single texture, type 12 as an array.
    for (const auto& [key, type] : textureKeys) {
        textureLines += type == 11 ? key + L" : PT_TEXTURE = <invalid>\n"
                                   : key + L" : PT_TEXTURE_ARRAY = [ memory://1/brick.png <invalid> ]\n";
        ignored.push_back(L"DebugUtils::dump(): ignored atttribute '" + key + L"' with type " + std::to_wstring(type));
    }
    const std::wstring heading = L"Material, name = 'brick'\n";
    // Guards the unsigned subtractions below, which would wrap around if the text were shorter
    // than its two fixed parts.
    ASSERT_GT(text.size(), heading.size() + textureLines.size());
    EXPECT_EQ(text.substr(0, heading.size()), heading);
    EXPECT_EQ(text.substr(text.size() - textureLines.size()), textureLines);
    // What lies between heading and texture lines is the attribute part.
    const std::wstring middle = text.substr(heading.size(), text.size() - heading.size() - textureLines.size());
    // The leading line break makes a match start at the beginning of a line, so a longer key with
    // the same ending cannot satisfy it.
    for (const wchar_t* line : {L"\nname : PT_STRING = brick\n", L"\ncolormap : PT_STRING = memory://1/brick.png\n",
                                L"\ndiffuseColor : PT_FLOAT_ARRAY[3] = [ 1 1 1 ]\n"})
        EXPECT_NE(middle.find(line), std::wstring::npos) << line;
    // Has to come before the next check, which dumps the same attributes again while the recorder
    // is still active and so repeats the messages.
    EXPECT_EQ(log.lines(gnr::LOG_DEBUG), ignored);
    EXPECT_EQ(middle, dumped(static_cast<const Attributable&>(*material)));
}

TEST(DebugDumps, BoxGeometry) {
    const gnrx::BoundingBox box(std::vector<double>{10, -2, 0.1}, std::vector<double>{11.5, 2, 0.4});
    // An empty name selects the default, BoundingBoxAsset; the last check passes a name, which
    // then becomes the URI.
    const auto geometry = gnrx::DebugUtils::toGeometry(box, L"");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getURI()->getText(), gnrx::URI::create(L"BoundingBoxAsset")->getText());
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    const gnrx::Mesh& mesh = *geometry->getMeshes()[0];
    EXPECT_EQ(mesh.getName(), L"BoundingBoxMesh");
    EXPECT_EQ(mesh.getFaceCount(), 6u);
    const std::vector<double>& coords = mesh.getVertexCoords();
    ASSERT_EQ(coords.size(), 24u);
    const double min[3] = {10, -2, 0.1};
    // The extents are expected in float precision while the minimum stays double. For 1.5 and 4
    // this makes no difference, but 0.4 - 0.1 is not exact in float, so the upper z differs
    // slightly from 0.4 and an exact comparison needs the same rounding.
    const double size[3] = {static_cast<float>(11.5 - 10), static_cast<float>(2 - -2), static_cast<float>(0.4 - 0.1)};
    // Sets make the comparison independent of the vertex order. A corner that occurred twice would
    // leave fewer than eight entries and fail.
    std::set<std::vector<double>> corners, expected;
    for (std::size_t v = 0; v < 8; ++v)
        corners.insert({coords[3 * v], coords[3 * v + 1], coords[3 * v + 2]});
    // Each bit of c chooses the lower or upper end of one axis. For c = 5, bits 0 and 2 are set,
    // which gives upper x, lower y and upper z: (11.5, -2, 0.1 + size[2]).
    for (int c = 0; c < 8; ++c)
        expected.insert(
            {min[0] + ((c & 1) ? size[0] : 0), min[1] + ((c & 2) ? size[1] : 0), min[2] + ((c & 4) ? size[2] : 0)});
    EXPECT_EQ(corners, expected);

    EXPECT_EQ(gnrx::DebugUtils::toGeometry(box, L"box \u00e9")->getURI()->getText(),
              gnrx::URI::create(L"box \u00e9")->getText());
}

} // namespace
