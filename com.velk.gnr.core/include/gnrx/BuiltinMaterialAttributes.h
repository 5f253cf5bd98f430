/*
 * Gives the fixed attributes of a material one virtual getter each, and a matching setter where
 * the key is writable, with access by key string on top. A caller that holds only a key goes
 * through the getBuiltin or setBuiltin functions, which lead to those virtuals; a caller that
 * knows the attribute calls the virtual directly. Reader and writer are separate class trees
 * without fields or a common base, so the implementing classes own the values. After a read by
 * name the caller tests `found`, and after a write by name the returned flag, before turning to
 * its own store.
 */
#pragma once

#include "gnr/Attributable.h"
#include "gnr/Export.h"
#include "gnrx/BuiltinAttributes.h"

#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// A forward declaration is enough because textures appear here only inside std::shared_ptr, which
// accepts an incomplete type. Code that creates a Texture or looks into one needs the full
// definition.
class Texture;

// The write side of fixed attributes: set by name returns false for a key that is not built in,
// so the caller can fall back to its own store.
class GNR_API BuiltinAttributesSetters {
public:
    // Public, yet the pure virtuals keep the class abstract, so this serves only the copying of
    // derived objects. Declaring it also removes the implicit default constructor, which is why
    // one is spelled out below.
    BuiltinAttributesSetters(const BuiltinAttributesSetters&) = default;
    // Public, unlike the destructor of BuiltinAttributes, so an object may be deleted through a
    // pointer to this interface, and the derived destructor runs.
    virtual ~BuiltinAttributesSetters() = default;

    // True means the key was built in and the caller is finished; on false the caller puts the
    // pair into its own store.
    virtual bool setBuiltinBool(const std::wstring& key, bool value) = 0;
    virtual bool setBuiltinFloat(const std::wstring& key, double value) = 0;
    // An implementation may also refuse a key by throwing, as the material builder does, so a
    // caller has three outcomes to expect: taken, not built in, refused.
    virtual bool setBuiltinString(const std::wstring& key, const std::wstring& value) = 0;

protected:
    BuiltinAttributesSetters() = default;
    // Protected so that outside code cannot assign through two references to this interface, which
    // would leave the derived parts uncopied.
    BuiltinAttributesSetters& operator=(const BuiltinAttributesSetters&) = default;
};

// The 82 built-in keys of a material, each with a getter named after the key ("." becomes "_"):
// 69 float keys and 13 string keys, both in ascending UTF-16 order, plus the four colours and the
// nine texture arrays as whole values. There are no built-in boolean keys; keys are
// case-sensitive ("opacitymap.cutoff" is built in, "opacityMap.cutoff" is a shader key).
class GNR_API BuiltinMaterialAttributes : public BuiltinAttributesGetters {
public:
    // Made public here although the base keeps it protected: a material may be deleted through
    // this type, but not through BuiltinAttributes.
    ~BuiltinMaterialAttributes() override;

    // Appends the 69 float keys, then the 13 string keys.
    void fillBuiltinKeys(std::vector<std::wstring>& keys) const override;
    // Gives PT_FLOAT for a key such as "metallic" and PT_STRING for one such as "name"; PT_BOOL
    // never comes back. The by-name functions are protected in the base and public here, so they
    // can be called on this type but not through a BuiltinAttributes reference.
    gnr::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const override;
    // With no boolean keys to match, `found` ends up false whatever the key is.
    bool getBuiltinBool(const std::wstring& key, bool& found) const override;
    // Looks among the float keys only: "opacitymap.cutoff" leads to opacitymap_cutoff(), while
    // "opacitymap.mode" is a string key and counts as not found here.
    double getBuiltinFloat(const std::wstring& key, bool& found) const override;
    // Test `found` rather than the text, since an empty result may also be the value of a key that
    // does exist.
    const std::wstring& getBuiltinString(const std::wstring& key, bool& found) const override;

    // The float keys add up as four colours of three channels (12), six single values from
    // bumpValue to shininess, ten maps of five values (50) and opacitymap_cutoff: 12 + 6 + 50 + 1
    // = 69. A new pure virtual here leaves each implementing class abstract until it answers it,
    // and the by-name lookup has to learn the key too.
    virtual double ambient_b() const = 0;
    virtual double ambient_g() const = 0;
    virtual double ambient_r() const = 0;
    // Stands before bumpmap_rw because the order goes by code unit: 'V' is 0x56 and 'm' is 0x6D.
    // Sorting without regard to case would move it behind bumpmap_tv.
    virtual double bumpValue() const = 0;
    virtual double bumpmap_rw() const = 0;
    virtual double bumpmap_su() const = 0;
    virtual double bumpmap_sv() const = 0;
    virtual double bumpmap_tu() const = 0;
    virtual double bumpmap_tv() const = 0;
    // The dot (0x2E) sorts before every letter, so "color.b" precedes "colormap.rw". The same
    // holds for the emissive and specular groups.
    virtual double color_b() const = 0;
    virtual double color_g() const = 0;
    virtual double color_r() const = 0;
    virtual double colormap_rw() const = 0;
    virtual double colormap_su() const = 0;
    virtual double colormap_sv() const = 0;
    virtual double colormap_tu() const = 0;
    virtual double colormap_tv() const = 0;
    virtual double dirtmap_rw() const = 0;
    virtual double dirtmap_su() const = 0;
    virtual double dirtmap_sv() const = 0;
    virtual double dirtmap_tu() const = 0;
    virtual double dirtmap_tv() const = 0;
    virtual double emissive_b() const = 0;
    virtual double emissive_g() const = 0;
    virtual double emissive_r() const = 0;
    virtual double emissivemap_rw() const = 0;
    virtual double emissivemap_su() const = 0;
    virtual double emissivemap_sv() const = 0;
    virtual double emissivemap_tu() const = 0;
    virtual double emissivemap_tv() const = 0;
    virtual double metallic() const = 0;
    virtual double metallicmap_rw() const = 0;
    virtual double metallicmap_su() const = 0;
    virtual double metallicmap_sv() const = 0;
    virtual double metallicmap_tu() const = 0;
    virtual double metallicmap_tv() const = 0;
    virtual double normalmap_rw() const = 0;
    virtual double normalmap_su() const = 0;
    virtual double normalmap_sv() const = 0;
    virtual double normalmap_tu() const = 0;
    virtual double normalmap_tv() const = 0;
    virtual double occlusionmap_rw() const = 0;
    virtual double occlusionmap_su() const = 0;
    virtual double occlusionmap_sv() const = 0;
    virtual double occlusionmap_tu() const = 0;
    virtual double occlusionmap_tv() const = 0;
    virtual double opacity() const = 0;
    // Gives opacitymap six float keys where the other maps have five.
    virtual double opacitymap_cutoff() const = 0;
    virtual double opacitymap_rw() const = 0;
    virtual double opacitymap_su() const = 0;
    virtual double opacitymap_sv() const = 0;
    virtual double opacitymap_tu() const = 0;
    virtual double opacitymap_tv() const = 0;
    virtual double reflectivity() const = 0;
    virtual double roughness() const = 0;
    virtual double roughnessmap_rw() const = 0;
    virtual double roughnessmap_su() const = 0;
    virtual double roughnessmap_sv() const = 0;
    virtual double roughnessmap_tu() const = 0;
    virtual double roughnessmap_tv() const = 0;
    virtual double shininess() const = 0;
    virtual double specular_b() const = 0;
    virtual double specular_g() const = 0;
    virtual double specular_r() const = 0;
    virtual double specularmap_rw() const = 0;
    virtual double specularmap_su() const = 0;
    virtual double specularmap_sv() const = 0;
    virtual double specularmap_tu() const = 0;
    virtual double specularmap_tv() const = 0;

    // Ten of these strings are texture URIs that can be read by name but not written by name. Mind
    // the letter case: bumpmap() is the URI string, bumpMap() further down is the texture array.
    // As references are returned, an implementation must hand out a string it keeps, not one built
    // inside the call.
    virtual const std::wstring& bumpmap() const = 0;
    virtual const std::wstring& colormap() const = 0;
    virtual const std::wstring& dirtmap() const = 0;
    virtual const std::wstring& emissivemap() const = 0;
    virtual const std::wstring& metallicmap() const = 0;
    virtual const std::wstring& name() const = 0;
    virtual const std::wstring& normalmap() const = 0;
    virtual const std::wstring& occlusionmap() const = 0;
    virtual const std::wstring& opacitymap() const = 0;
    virtual const std::wstring& opacitymap_mode() const = 0;
    virtual const std::wstring& roughnessmap() const = 0;
    virtual const std::wstring& shader() const = 0;
    virtual const std::wstring& specularmap() const = 0;

    // The whole colours and the texture arrays are not keys: asking for "ambientColor" by name
    // finds nothing built in. The vector type does not fix the number of components, so code that
    // indexes it relies on the implementing class for the length.
    virtual const std::vector<double>& ambientColor() const = 0;
    virtual const std::vector<double>& diffuseColor() const = 0;
    virtual const std::vector<double>& emissiveColor() const = 0;
    virtual const std::vector<double>& specularColor() const = 0;

    // There are nine arrays for ten maps, because dirtmap has only its URI string and its five
    // floats.
    virtual const std::vector<std::shared_ptr<Texture>>& bumpMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& diffuseMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& emissiveMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& metallicMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& normalMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& occlusionMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& opacityMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& roughnessMap() const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& specularMap() const = 0;

protected:
    // Has to be declared because the copy constructor below suppresses the implicit default one.
    BuiltinMaterialAttributes();
    BuiltinMaterialAttributes(const BuiltinMaterialAttributes&) = default;
};

// The setters of the writable built-in keys: the 69 float keys, "name", "opacitymap.mode" and
// "shader", the four colours and the nine texture arrays. The ten texture-URI keys are reserved:
// setBuiltinString throws std::domain_error "Key <key> reserved." for them.
class GNR_API BuiltinMaterialAttributesBuilder : public BuiltinAttributesSetters {
public:
    ~BuiltinMaterialAttributesBuilder() override;

    // Always false: there are no built-in boolean keys.
    bool setBuiltinBool(const std::wstring& key, bool value) override;
    // Passes the value to the setter named after the key: "color.r" with 0.5 becomes color_r(0.5).
    bool setBuiltinFloat(const std::wstring& key, double value) override;
    // "shader" goes to shader() and gives true, "bumpmap" throws with the text "Key bumpmap
    // reserved.", and a key that is not built in gives false. Because a reserved key throws
    // instead of giving false, it does not reach the caller's own store, where the built-in key of
    // the same name would hide it.
    bool setBuiltinString(const std::wstring& key, const std::wstring& value) override;

    // The setters share their names with the getters of BuiltinMaterialAttributes. Names inherited
    // from two separate bases do not overload each other in C++, so a class that derives from both
    // has to declare both forms itself, or a plain call is ambiguous.
    virtual void ambient_b(double value) = 0;
    virtual void ambient_g(double value) = 0;
    virtual void ambient_r(double value) = 0;
    virtual void bumpValue(double value) = 0;
    virtual void bumpmap_rw(double value) = 0;
    virtual void bumpmap_su(double value) = 0;
    virtual void bumpmap_sv(double value) = 0;
    virtual void bumpmap_tu(double value) = 0;
    virtual void bumpmap_tv(double value) = 0;
    virtual void color_b(double value) = 0;
    virtual void color_g(double value) = 0;
    virtual void color_r(double value) = 0;
    virtual void colormap_rw(double value) = 0;
    virtual void colormap_su(double value) = 0;
    virtual void colormap_sv(double value) = 0;
    virtual void colormap_tu(double value) = 0;
    virtual void colormap_tv(double value) = 0;
    virtual void dirtmap_rw(double value) = 0;
    virtual void dirtmap_su(double value) = 0;
    virtual void dirtmap_sv(double value) = 0;
    virtual void dirtmap_tu(double value) = 0;
    virtual void dirtmap_tv(double value) = 0;
    virtual void emissive_b(double value) = 0;
    virtual void emissive_g(double value) = 0;
    virtual void emissive_r(double value) = 0;
    virtual void emissivemap_rw(double value) = 0;
    virtual void emissivemap_su(double value) = 0;
    virtual void emissivemap_sv(double value) = 0;
    virtual void emissivemap_tu(double value) = 0;
    virtual void emissivemap_tv(double value) = 0;
    virtual void metallic(double value) = 0;
    virtual void metallicmap_rw(double value) = 0;
    virtual void metallicmap_su(double value) = 0;
    virtual void metallicmap_sv(double value) = 0;
    virtual void metallicmap_tu(double value) = 0;
    virtual void metallicmap_tv(double value) = 0;
    virtual void normalmap_rw(double value) = 0;
    virtual void normalmap_su(double value) = 0;
    virtual void normalmap_sv(double value) = 0;
    virtual void normalmap_tu(double value) = 0;
    virtual void normalmap_tv(double value) = 0;
    virtual void occlusionmap_rw(double value) = 0;
    virtual void occlusionmap_su(double value) = 0;
    virtual void occlusionmap_sv(double value) = 0;
    virtual void occlusionmap_tu(double value) = 0;
    virtual void occlusionmap_tv(double value) = 0;
    virtual void opacity(double value) = 0;
    virtual void opacitymap_cutoff(double value) = 0;
    virtual void opacitymap_rw(double value) = 0;
    virtual void opacitymap_su(double value) = 0;
    virtual void opacitymap_sv(double value) = 0;
    virtual void opacitymap_tu(double value) = 0;
    virtual void opacitymap_tv(double value) = 0;
    virtual void reflectivity(double value) = 0;
    virtual void roughness(double value) = 0;
    virtual void roughnessmap_rw(double value) = 0;
    virtual void roughnessmap_su(double value) = 0;
    virtual void roughnessmap_sv(double value) = 0;
    virtual void roughnessmap_tu(double value) = 0;
    virtual void roughnessmap_tv(double value) = 0;
    virtual void shininess(double value) = 0;
    virtual void specular_b(double value) = 0;
    virtual void specular_g(double value) = 0;
    virtual void specular_r(double value) = 0;
    virtual void specularmap_rw(double value) = 0;
    virtual void specularmap_su(double value) = 0;
    virtual void specularmap_sv(double value) = 0;
    virtual void specularmap_tu(double value) = 0;
    virtual void specularmap_tv(double value) = 0;

    // These three are the string keys open to setBuiltinString; the other ten string keys have no
    // single-string setter.
    virtual void name(const std::wstring& value) = 0;
    virtual void opacitymap_mode(const std::wstring& value) = 0;
    virtual void shader(const std::wstring& value) = 0;

    // Nothing at this level ties a whole colour to its channel setters such as ambient_r; keeping
    // the two consistent is up to the implementing builder.
    virtual void ambientColor(const std::vector<double>& values) = 0;
    virtual void diffuseColor(const std::vector<double>& values) = 0;
    virtual void emissiveColor(const std::vector<double>& values) = 0;
    virtual void specularColor(const std::vector<double>& values) = 0;

    // The URIs arrive in the same call as the textures, and setBuiltinString refuses the URI keys,
    // so neither list is replaced alone through this interface.
    virtual void bumpMap(const std::vector<std::shared_ptr<Texture>>& textures,
                         const std::vector<std::wstring>& uris) = 0;
    virtual void diffuseMap(const std::vector<std::shared_ptr<Texture>>& textures,
                            const std::vector<std::wstring>& uris) = 0;
    virtual void emissiveMap(const std::vector<std::shared_ptr<Texture>>& textures,
                             const std::vector<std::wstring>& uris) = 0;
    virtual void metallicMap(const std::vector<std::shared_ptr<Texture>>& textures,
                             const std::vector<std::wstring>& uris) = 0;
    virtual void normalMap(const std::vector<std::shared_ptr<Texture>>& textures,
                           const std::vector<std::wstring>& uris) = 0;
    virtual void occlusionMap(const std::vector<std::shared_ptr<Texture>>& textures,
                              const std::vector<std::wstring>& uris) = 0;
    virtual void opacityMap(const std::vector<std::shared_ptr<Texture>>& textures,
                            const std::vector<std::wstring>& uris) = 0;
    virtual void roughnessMap(const std::vector<std::shared_ptr<Texture>>& textures,
                              const std::vector<std::wstring>& uris) = 0;
    virtual void specularMap(const std::vector<std::shared_ptr<Texture>>& textures,
                             const std::vector<std::wstring>& uris) = 0;

protected:
    BuiltinMaterialAttributesBuilder();
    BuiltinMaterialAttributesBuilder(const BuiltinMaterialAttributesBuilder&) = default;
};

} // namespace gnrx
