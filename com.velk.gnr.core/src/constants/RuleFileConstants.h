#pragma once

#include "constants/ExtensionTables.h"

#include <array>
#include <string>
#include <string_view>

// Names by which compiled rule files and their parts are recognised.
namespace constants {

inline constexpr ExtensionIdentity SRB_DECODER = {L"com.velk.gnr.core.SRBDecoder", L"SRB Decoder",
                                                  L"SRB Byte Stream Reader"};
inline constexpr std::array<std::wstring_view, 2> SRB_DECODER_EXTENSIONS = {L".srb", L".class"};

inline constexpr ExtensionIdentity MEMORY_ADAPTOR = {L"com.velk.gnr.core.MemoryAdaptor", L"Memory Block Adaptor",
                                                     L"Reads data in memory into a stream for decoding."};

// Class-file attributes the reader interprets, in the order it compares them.
inline constexpr std::array<std::string_view, 14> CLASS_FILE_ATTRIBUTE_NAMES = {
    "Code",
    "ConstantValue",
    "Exceptions",
    "InnerClasses",
    "Synthetic",
    "SourceFile",
    "LineNumberTable",
    "LocalVariableTable",
    "Deprecated",
    "StackMap",
    "RuntimeVisibleAnnotations",
    "RuntimeInvisibleAnnotations",
    "RuntimeVisibleParameterAnnotations",
    "RuntimeInvisibleParameterAnnotations",
};

// Endings of class names inside descriptors, in the order the descriptor parser tests them.
inline constexpr std::string_view TYPE_NAME_STRING = "String";
inline constexpr std::string_view TYPE_NAME_FLOAT_ARRAY = "FloatArray";
inline constexpr std::string_view TYPE_NAME_BOOL_ARRAY = "BoolArray";
inline constexpr std::string_view TYPE_NAME_STRING_ARRAY = "StringArray";
inline constexpr std::array<std::string_view, 4> DESCRIPTOR_TYPE_NAMES = {TYPE_NAME_STRING, TYPE_NAME_FLOAT_ARRAY,
                                                                          TYPE_NAME_BOOL_ARRAY, TYPE_NAME_STRING_ARRAY};

// Descriptors of the rule language's string and array types, and the older Java-array forms.
inline constexpr std::string_view DESCRIPTOR_STRING = "Ljava/lang/String;";
inline constexpr std::string_view DESCRIPTOR_FLOAT_ARRAY = "Lcom/velk/gc/FloatArray;";
inline constexpr std::string_view DESCRIPTOR_BOOL_ARRAY = "Lcom/velk/gc/BoolArray;";
inline constexpr std::string_view DESCRIPTOR_STRING_ARRAY = "Lcom/velk/gc/StringArray;";
inline constexpr std::string_view LEGACY_DESCRIPTOR_FLOAT_ARRAY = "[D";
inline constexpr std::string_view LEGACY_DESCRIPTOR_BOOL_ARRAY = "[Z";
inline constexpr std::string_view LEGACY_DESCRIPTOR_STRING_ARRAY = "[Ljava/lang/String;";

inline constexpr std::string_view CONSTRUCTOR_NAME = "<init>";
// The rule file's method computing the attributes' default values, and its descriptor.
inline constexpr std::wstring_view ATTRIBUTE_INITIALISER_NAME = L"_$init";
inline constexpr std::wstring_view ATTRIBUTE_INITIALISER_DESCRIPTOR = L"()V";

// Built-in signatures (name and descriptor) of older compiled rule files, which write the
// rule language's arrays as Java arrays. Each is an alias of its rewritten form.
inline constexpr std::array<std::string_view, 23> LEGACY_BUILTIN_SIGNATURES = {
    "_$compBool(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[Z",
    "_$compFloat(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[D",
    "_$compStr(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[Ljava/lang/String;",
    "index([ZZ)D",
    "index([DD)D",
    "index([DDD)D",
    "index([Ljava/lang/String;Ljava/lang/String;)D",
    "print([Ljava/lang/String;)[Ljava/lang/String;",
    "print([Z)[Z",
    "print([D)[D",
    "setback([DLcom/velk/gc/SplitNode;)V",
    "setback([DDLcom/velk/gc/SplitNode;)V",
    "setbackToArea(D[DDLcom/velk/gc/SplitNode;)V",
    "setbackToArea(D[DLcom/velk/gc/SplitNode;)V",
    "setbackToArea(D[D[DLcom/velk/gc/SplitNode;)V",
    "setbackToArea(D[D[DDLcom/velk/gc/SplitNode;)V",
    "size([Z)D",
    "size([D)D",
    "size([Ljava/lang/String;)D",
    "splitString(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;",
    "_$item([ZD)Z",
    "_$item([DD)D",
    "_$item([Ljava/lang/String;D)Ljava/lang/String;",
};

// The current form of a legacy signature: every "[D", then every "[Z", then every
// "[Ljava/lang/String;" replaced by the rule language's array descriptor.
std::string rewriteLegacySignature(std::string_view signature);

} // namespace constants
