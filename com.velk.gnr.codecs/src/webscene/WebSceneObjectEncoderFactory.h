#pragma once

// The factory of the web scene object encoder (registration row "WebSceneObjectEncoderFactory").

#include "EncoderFactorySingleton.h"
#include "webscene/WebSceneObjectEncoder.h"

class WebSceneObjectEncoderFactory : public EncoderFactorySingleton<WebSceneObjectEncoderFactory, WebSceneObjectEncoder,
                                                                    WebSceneObjectEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
