#pragma once

// The factory of the web scene document encoder (registration row "WebSceneEncoderFactory").

#include "EncoderFactorySingleton.h"
#include "webscene/WebSceneEncoder.h"

class WebSceneEncoderFactory
    : public EncoderFactorySingleton<WebSceneEncoderFactory, WebSceneEncoder, WebSceneEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
