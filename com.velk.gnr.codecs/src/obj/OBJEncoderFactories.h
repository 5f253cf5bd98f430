#pragma once

#include "EncoderFactorySingleton.h"
#include "obj/MTLEncoder.h"
#include "obj/OBJEncoder.h"

class OBJEncoderFactory : public EncoderFactorySingleton<OBJEncoderFactory, OBJEncoder, OBJOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

class MTLEncoderFactory : public EncoderFactorySingleton<MTLEncoderFactory, MTLEncoder, MTLOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
