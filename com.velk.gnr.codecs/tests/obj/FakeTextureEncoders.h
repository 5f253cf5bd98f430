/*
 * Records texture encodes in one process-wide TextureWorld and passes the pixels on to the output
 * callbacks. addFakeTextureEncoders registers two factories with the extension manager, and these
 * create the encoders that code under test asks for by id. A test can set the fail flag beforehand
 * and read the counter and option strings afterwards. That state outlives a single test, so a test
 * has to reset it or compare against earlier values.
 */
#pragma once

// Stand-ins for the JPG and PNG texture encoders (not built yet): they write the texture's
// pixels through common::TextureOutputHandle under "textureName", and count what they do.

#include "common/TextureOutputHandle.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace objtest {

// The atomics can be used without a lock; the mutex guards the options vector, which several
// encodes may append to at once.
struct TextureWorld {
    std::atomic<int> encodes{0};
    std::atomic<bool> fail{false};
    std::mutex mutex;
    std::vector<std::wstring> options; // per encode: "textureName|existingFiles|textureFlipH"
};

// A static inside an inline function is one object for the whole program, however many sources
// include the header.
inline TextureWorld& textureWorld() {
    static TextureWorld world;
    return world;
}

class FakeTextureEncoder : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;

    // Counting and recording come before the failure check, so a call that throws still shows up
    // in both.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override {
        ++textureWorld().encodes;
        const gnr::AttributeMap* o = getOptions();
        const std::wstring name = o->getString(L"textureName");
        {
            // The inner scope releases the lock before the throw and before any callback runs. An
            // entry looks like "a.jpg|OVERWRITE|noflip".
            std::lock_guard<std::mutex> lock(textureWorld().mutex);
            textureWorld().options.push_back(name + L"|" + o->getString(L"existingFiles") + L"|" +
                                             (o->getBool(L"textureFlipH") ? L"flip" : L"noflip"));
        }
        if (textureWorld().fail)
            throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED, "texture encoder failure");
        auto* out = dynamic_cast<gnr::SimpleOutputCallbacks*>(getCallbacks());
        if (out == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
        // Just the first content is written; at() throws std::out_of_range for an empty list.
        const auto* texture = dynamic_cast<const gnrx::Texture*>(contents.at(0).get());
        // If the handle did not open, the encode ends without writing and without an error.
        common::TextureOutputHandle handle(out, getID(), name, o);
        if (handle.isOpened())
            out->write(handle.getHandle(), texture->getBuffer(), texture->getBufferSize());
    }
};

class FakeTextureFactory : public gnrx::EncoderFactory {
public:
    FakeTextureFactory(const std::wstring& id, const std::vector<std::wstring>& extensions)
        : gnrx::EncoderFactory(info(id, extensions)) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new FakeTextureEncoder(getID(), options, callbacks);
    }

private:
    // Static because it runs to build the base class argument, before the factory object itself
    // exists.
    static const gnr::EncoderInfo* info(const std::wstring& id, const std::vector<std::wstring>& extensions) {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(gnr::CT_TEXTURE);
        builder.setID(id);
        builder.setName(L"fake " + id);
        builder.setDescription(L"writes the pixels unchanged");
        builder.setExtensions(gnrx::FileExtensions(extensions));
        // Gives defaults to the three keys that encode reads. The map builder is destroyed by hand
        // once the map has been made.
        gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
        options->setString(L"textureName", L"texture");
        options->setBool(L"textureFlipH", false);
        options->setString(L"existingFiles", L"OVERWRITE");
        builder.setDefaultOptions(options->createAttributeMap()); // the builder owns it
        options->destroy();
        return builder.create();
    }
};

// Adds the two fakes to the running manager once.
inline void addFakeTextureEncoders() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls harmless: the two ids are registered a single
    // time per process.
    std::call_once(once, [] {
        gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        manager->addFactory(new FakeTextureFactory(L"com.velk.gnr.codecs.JPGEncoder", std::vector<std::wstring>{L".jpg", L".jpeg"}));
        manager->addFactory(new FakeTextureFactory(L"com.velk.gnr.codecs.PNGEncoder", std::vector<std::wstring>{L".png"}));
    });
}

} // namespace objtest
