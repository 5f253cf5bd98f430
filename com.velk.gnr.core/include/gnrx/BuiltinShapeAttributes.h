/*
 * Answers the fixed attributes of a generated shape, either by key string or through one pure
 * virtual getter per key. The by-name functions belong to this layer and end in the getters, which
 * the concrete shape supplies, so the layer itself has no per-shape fields and all shapes share
 * the same key tables. A caller with only a key asks for its type, or calls the typed lookup and
 * tests `found`; on a miss the shape goes on to its own attributes. There is no writing side here,
 * unlike for materials.
 */
#pragma once

#include "gnrx/BuiltinAttributes.h"

#include "gnr/Attributable.h"
#include "gnr/Export.h"

#include <string>
#include <vector>

namespace gnrx {

// The 114 built-in attributes of every generated shape: 2 bool, 95 float and 17 string keys,
// each answered by its own getter. The key tables are process-wide, built once on first use
// (concurrent first users wait for the one that builds) and only read afterwards.
// Integer quantities (indices, counts, the seed) are answered as doubles.
class GNR_API BuiltinShapeAttributes : public BuiltinAttributesGetters {
public:
    // Copies no attribute values, as this class has no fields; a derived shape copies its own
    // state. Declaring it suppresses the implicit default constructor, hence the one below.
    BuiltinShapeAttributes(const BuiltinShapeAttributes&) = default;

protected:
    BuiltinShapeAttributes() = default;
    BuiltinShapeAttributes& operator=(const BuiltinShapeAttributes&) = default;
    // Stays protected, in contrast to BuiltinMaterialAttributes, so a shape cannot be deleted
    // through a pointer to this type. A derived class that is to be deleted from outside needs a
    // public destructor of its own.
    ~BuiltinShapeAttributes() override = default;

    // Adds 114 entries to whatever the list holds: 3 keys on entry make 117 on return, and a
    // second call on the same list makes every built-in key appear twice. This and the lookups
    // below are protected, so outside code reaches them only through what a derived shape exposes.
    void fillBuiltinKeys(std::vector<std::wstring>& keys) const override;
    // Gives PT_BOOL, PT_FLOAT or PT_STRING for built-in keys and never PT_INT, even for counts:
    // "split.total" is PT_FLOAT. Letter case counts, so "initialshape.name" gives PT_UNDEFINED
    // although "initialShape.name" is a string key.
    gnr::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const override;
    // Only the two trim keys can be found here. A false result says nothing until `found` is
    // tested, since it stands both for a trim that is off and for an unknown key.
    bool getBuiltinBool(const std::wstring& key, bool& found) const override;
    // A key of another type counts as missing: "trim.vertical" is built in, but asking for it as a
    // float leaves `found` false.
    double getBuiltinFloat(const std::wstring& key, bool& found) const override;
    // Finds "material.color.rgb" but not "material.color.r", which is a float key.
    const std::wstring& getBuiltinString(const std::wstring& key, bool& found) const override;

public:
    // One getter per built-in key, named after it; the implementing shape answers them.
    virtual bool getTrimHorizontal() const = 0; // trim.horizontal
    // The names follow one rule: drop the dots, start each part with a capital and put "get" in
    // front. So trim.vertical becomes getTrimVertical, and initialShape.startRule becomes
    // getInitialShapeStartRule.
    virtual bool getTrimVertical() const = 0;   // trim.vertical

    // The float getters stand in ascending key order: 2 for comp, 6 for initialShape, 69 for
    // material, 6 for pivot, 9 for scope, then seedian and 2 for split, 95 in all. Indices and
    // totals are whole numbers held in doubles, so convert them before using them as an array
    // index.
    virtual double getCompIndex() const = 0;                // comp.index
    virtual double getCompTotal() const = 0;                // comp.total
    // The six suffixes from ox to pz return under pivot, so the prefix alone tells the two sets
    // apart.
    virtual double getInitialShapeOriginOx() const = 0;     // initialShape.origin.ox
    virtual double getInitialShapeOriginOy() const = 0;     // initialShape.origin.oy
    virtual double getInitialShapeOriginOz() const = 0;     // initialShape.origin.oz
    virtual double getInitialShapeOriginPx() const = 0;     // initialShape.origin.px
    virtual double getInitialShapeOriginPy() const = 0;     // initialShape.origin.py
    virtual double getInitialShapeOriginPz() const = 0;     // initialShape.origin.pz
    // From here to material.specularmap.tv come the float keys of BuiltinMaterialAttributes with
    // "material." in front. The two classes share no declarations, so a key added to one does not
    // appear in the other by itself; both lists, and the counts stated for them, have to be kept
    // in step by hand.
    virtual double getMaterialAmbientB() const = 0;         // material.ambient.b
    virtual double getMaterialAmbientG() const = 0;         // material.ambient.g
    virtual double getMaterialAmbientR() const = 0;         // material.ambient.r
    virtual double getMaterialBumpValue() const = 0;        // material.bumpValue
    virtual double getMaterialBumpmapRw() const = 0;        // material.bumpmap.rw
    virtual double getMaterialBumpmapSu() const = 0;        // material.bumpmap.su
    virtual double getMaterialBumpmapSv() const = 0;        // material.bumpmap.sv
    virtual double getMaterialBumpmapTu() const = 0;        // material.bumpmap.tu
    virtual double getMaterialBumpmapTv() const = 0;        // material.bumpmap.tv
    virtual double getMaterialColorB() const = 0;           // material.color.b
    virtual double getMaterialColorG() const = 0;           // material.color.g
    virtual double getMaterialColorR() const = 0;           // material.color.r
    virtual double getMaterialColormapRw() const = 0;       // material.colormap.rw
    virtual double getMaterialColormapSu() const = 0;       // material.colormap.su
    virtual double getMaterialColormapSv() const = 0;       // material.colormap.sv
    virtual double getMaterialColormapTu() const = 0;       // material.colormap.tu
    virtual double getMaterialColormapTv() const = 0;       // material.colormap.tv
    virtual double getMaterialDirtmapRw() const = 0;        // material.dirtmap.rw
    virtual double getMaterialDirtmapSu() const = 0;        // material.dirtmap.su
    virtual double getMaterialDirtmapSv() const = 0;        // material.dirtmap.sv
    virtual double getMaterialDirtmapTu() const = 0;        // material.dirtmap.tu
    virtual double getMaterialDirtmapTv() const = 0;        // material.dirtmap.tv
    virtual double getMaterialEmissiveB() const = 0;        // material.emissive.b
    virtual double getMaterialEmissiveG() const = 0;        // material.emissive.g
    virtual double getMaterialEmissiveR() const = 0;        // material.emissive.r
    virtual double getMaterialEmissivemapRw() const = 0;    // material.emissivemap.rw
    virtual double getMaterialEmissivemapSu() const = 0;    // material.emissivemap.su
    virtual double getMaterialEmissivemapSv() const = 0;    // material.emissivemap.sv
    virtual double getMaterialEmissivemapTu() const = 0;    // material.emissivemap.tu
    virtual double getMaterialEmissivemapTv() const = 0;    // material.emissivemap.tv
    virtual double getMaterialMetallic() const = 0;         // material.metallic
    virtual double getMaterialMetallicmapRw() const = 0;    // material.metallicmap.rw
    virtual double getMaterialMetallicmapSu() const = 0;    // material.metallicmap.su
    virtual double getMaterialMetallicmapSv() const = 0;    // material.metallicmap.sv
    virtual double getMaterialMetallicmapTu() const = 0;    // material.metallicmap.tu
    virtual double getMaterialMetallicmapTv() const = 0;    // material.metallicmap.tv
    virtual double getMaterialNormalmapRw() const = 0;      // material.normalmap.rw
    virtual double getMaterialNormalmapSu() const = 0;      // material.normalmap.su
    virtual double getMaterialNormalmapSv() const = 0;      // material.normalmap.sv
    virtual double getMaterialNormalmapTu() const = 0;      // material.normalmap.tu
    virtual double getMaterialNormalmapTv() const = 0;      // material.normalmap.tv
    virtual double getMaterialOcclusionmapRw() const = 0;   // material.occlusionmap.rw
    virtual double getMaterialOcclusionmapSu() const = 0;   // material.occlusionmap.su
    virtual double getMaterialOcclusionmapSv() const = 0;   // material.occlusionmap.sv
    virtual double getMaterialOcclusionmapTu() const = 0;   // material.occlusionmap.tu
    virtual double getMaterialOcclusionmapTv() const = 0;   // material.occlusionmap.tv
    virtual double getMaterialOpacity() const = 0;          // material.opacity
    // Its companion material.opacitymap.mode is a string, so reading the pair by name takes one
    // float lookup and one string lookup.
    virtual double getMaterialOpacitymapCutoff() const = 0; // material.opacitymap.cutoff
    virtual double getMaterialOpacitymapRw() const = 0;     // material.opacitymap.rw
    virtual double getMaterialOpacitymapSu() const = 0;     // material.opacitymap.su
    virtual double getMaterialOpacitymapSv() const = 0;     // material.opacitymap.sv
    virtual double getMaterialOpacitymapTu() const = 0;     // material.opacitymap.tu
    virtual double getMaterialOpacitymapTv() const = 0;     // material.opacitymap.tv
    virtual double getMaterialReflectivity() const = 0;     // material.reflectivity
    virtual double getMaterialRoughness() const = 0;        // material.roughness
    virtual double getMaterialRoughnessmapRw() const = 0;   // material.roughnessmap.rw
    virtual double getMaterialRoughnessmapSu() const = 0;   // material.roughnessmap.su
    virtual double getMaterialRoughnessmapSv() const = 0;   // material.roughnessmap.sv
    virtual double getMaterialRoughnessmapTu() const = 0;   // material.roughnessmap.tu
    virtual double getMaterialRoughnessmapTv() const = 0;   // material.roughnessmap.tv
    virtual double getMaterialShininess() const = 0;        // material.shininess
    virtual double getMaterialSpecularB() const = 0;        // material.specular.b
    virtual double getMaterialSpecularG() const = 0;        // material.specular.g
    virtual double getMaterialSpecularR() const = 0;        // material.specular.r
    virtual double getMaterialSpecularmapRw() const = 0;    // material.specularmap.rw
    virtual double getMaterialSpecularmapSu() const = 0;    // material.specularmap.su
    virtual double getMaterialSpecularmapSv() const = 0;    // material.specularmap.sv
    virtual double getMaterialSpecularmapTu() const = 0;    // material.specularmap.tu
    virtual double getMaterialSpecularmapTv() const = 0;    // material.specularmap.tv
    virtual double getPivotOx() const = 0;                  // pivot.ox
    virtual double getPivotOy() const = 0;                  // pivot.oy
    virtual double getPivotOz() const = 0;                  // pivot.oz
    virtual double getPivotPx() const = 0;                  // pivot.px
    virtual double getPivotPy() const = 0;                  // pivot.py
    virtual double getPivotPz() const = 0;                  // pivot.pz
    // The scope getters run through the r, s and t groups because the keys are sorted. Match them
    // by key, not by position, against a list kept in another order.
    virtual double getScopeRx() const = 0;                  // scope.rx
    virtual double getScopeRy() const = 0;                  // scope.ry
    virtual double getScopeRz() const = 0;                  // scope.rz
    virtual double getScopeSx() const = 0;                  // scope.sx
    virtual double getScopeSy() const = 0;                  // scope.sy
    virtual double getScopeSz() const = 0;                  // scope.sz
    virtual double getScopeTx() const = 0;                  // scope.tx
    virtual double getScopeTy() const = 0;                  // scope.ty
    virtual double getScopeTz() const = 0;                  // scope.tz
    // The one key without a dot. A double holds every 32-bit integer exactly, so a seed of that
    // size survives the conversion to double and back unchanged; whole numbers beyond 2^53 may
    // not.
    virtual double getSeedian() const = 0;                  // seedian
    virtual double getSplitIndex() const = 0;               // split.index
    virtual double getSplitTotal() const = 0;               // split.total

    // Of the 17 strings, 3 belong to comp and initialShape and 14 to the material. Each getter
    // returns a reference, so the shape must keep the string alive after the call; returning a
    // local string would leave the caller with a dangling reference.
    virtual const std::wstring& getCompSel() const = 0;                // comp.sel
    virtual const std::wstring& getInitialShapeName() const = 0;       // initialShape.name
    virtual const std::wstring& getInitialShapeStartRule() const = 0;  // initialShape.startRule
    // The texture attributes of a shape are plain strings here; this interface has no counterpart
    // to the Texture arrays of BuiltinMaterialAttributes.
    virtual const std::wstring& getMaterialBumpmap() const = 0;        // material.bumpmap
    // Has no counterpart among the 13 string keys of BuiltinMaterialAttributes, which is why the
    // material group counts 14 here. An implementation that composes this text from the separate
    // channels has to store the result before it can return a reference to it.
    virtual const std::wstring& getMaterialColorRgb() const = 0;       // material.color.rgb
    virtual const std::wstring& getMaterialColormap() const = 0;       // material.colormap
    virtual const std::wstring& getMaterialDirtmap() const = 0;        // material.dirtmap
    virtual const std::wstring& getMaterialEmissivemap() const = 0;    // material.emissivemap
    virtual const std::wstring& getMaterialMetallicmap() const = 0;    // material.metallicmap
    virtual const std::wstring& getMaterialName() const = 0;           // material.name
    virtual const std::wstring& getMaterialNormalmap() const = 0;      // material.normalmap
    virtual const std::wstring& getMaterialOcclusionmap() const = 0;   // material.occlusionmap
    virtual const std::wstring& getMaterialOpacitymap() const = 0;     // material.opacitymap
    // Sorts directly after material.opacitymap, since a key comes before any longer key that
    // starts with it.
    virtual const std::wstring& getMaterialOpacitymapMode() const = 0; // material.opacitymap.mode
    virtual const std::wstring& getMaterialRoughnessmap() const = 0;   // material.roughnessmap
    virtual const std::wstring& getMaterialShader() const = 0;         // material.shader
    virtual const std::wstring& getMaterialSpecularmap() const = 0;    // material.specularmap
};

} // namespace gnrx
