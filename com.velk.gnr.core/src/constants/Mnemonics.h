#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Mnemonic and operand layout of every bytecode opcode, for listing compiled rule files as text.
namespace constants {

// Which bytes follow an opcode (multi-byte values are big-endian).
enum OperandKind : std::int32_t {
    OPERANDS_NONE = 1,
    OPERANDS_POOL_INDEX_2 = 2,          // 2-byte constant-pool index
    OPERANDS_LOCAL_INDEX = 3,           // 1-byte local-variable index
    OPERANDS_POOL_INDEX_1 = 4,          // 1-byte constant-pool index
    OPERANDS_POOL_INDEX_DIMENSIONS = 5, // 2-byte pool index, 1-byte dimension count
    OPERANDS_SHORT = 7,                 // 2-byte signed value
    OPERANDS_BRANCH_2 = 8,              // 2-byte signed branch offset
    OPERANDS_BRANCH_4 = 9,              // 4-byte signed branch offset
    OPERANDS_ARRAY_TYPE = 10,           // 1-byte array type code
    OPERANDS_INTERFACE_CALL = 11,       // 2-byte pool index, 1-byte argument count, 1 zero byte
    OPERANDS_LOCAL_INCREMENT = 12,      // 1-byte local index, 1-byte signed increment
    OPERANDS_BYTE = 14,                 // 1-byte signed value
    OPERANDS_TABLE_SWITCH = 15,         // padding, default, low, high, high - low + 1 offsets
    OPERANDS_LOOKUP_SWITCH = 16,        // padding, default, pair count, pairs
    OPERANDS_WIDE = 17,                 // next opcode, 2-byte local index (+ 2-byte increment for iinc)
    OPERANDS_LOCAL_0 = 18,              // none; addresses local variable 0
    OPERANDS_LOCAL_1 = 19,
    OPERANDS_LOCAL_2 = 20,
    OPERANDS_LOCAL_3 = 21,
};

struct Mnemonic {
    std::string_view name;
    std::int32_t kind; // an OperandKind
};

// Indexed by opcode byte; every byte value has an entry.
inline constexpr std::array<Mnemonic, 256> MNEMONICS = {{
    {"nop", 1},              // 0
    {"aconst_null", 1},      // 1
    {"iconst_m1", 1},        // 2
    {"iconst_0", 1},         // 3
    {"iconst_1", 1},         // 4
    {"iconst_2", 1},         // 5
    {"iconst_3", 1},         // 6
    {"iconst_4", 1},         // 7
    {"iconst_5", 1},         // 8
    {"lconst_0", 1},         // 9
    {"lconst_1", 1},         // 10
    {"fconst_0", 1},         // 11
    {"fconst_1", 1},         // 12
    {"fconst_2", 1},         // 13
    {"dconst_0", 1},         // 14
    {"dconst_1", 1},         // 15
    {"bipush", 14},          // 16
    {"sipush", 7},           // 17
    {"ldc", 4},              // 18
    {"ldc_w", 2},            // 19
    {"ldc2_w", 2},           // 20
    {"iload", 3},            // 21
    {"lload", 3},            // 22
    {"fload", 3},            // 23
    {"dload", 3},            // 24
    {"aload", 3},            // 25
    {"iload_0", 18},         // 26
    {"iload_1", 19},         // 27
    {"iload_2", 20},         // 28
    {"iload_3", 21},         // 29
    {"lload_0", 18},         // 30
    {"lload_1", 19},         // 31
    {"lload_2", 20},         // 32
    {"lload_3", 21},         // 33
    {"fload_0", 18},         // 34
    {"fload_1", 19},         // 35
    {"fload_2", 20},         // 36
    {"fload_3", 21},         // 37
    {"dload_0", 18},         // 38
    {"dload_1", 19},         // 39
    {"dload_2", 20},         // 40
    {"dload_3", 21},         // 41
    {"aload_0", 18},         // 42
    {"aload_1", 19},         // 43
    {"aload_2", 20},         // 44
    {"aload_3", 21},         // 45
    {"iaload", 1},           // 46
    {"laload", 1},           // 47
    {"faload", 1},           // 48
    {"daload", 1},           // 49
    {"aaload", 1},           // 50
    {"baload", 1},           // 51
    {"caload", 1},           // 52
    {"saload", 1},           // 53
    {"istore", 3},           // 54
    {"lstore", 3},           // 55
    {"fstore", 3},           // 56
    {"dstore", 3},           // 57
    {"astore", 3},           // 58
    {"istore_0", 18},        // 59
    {"istore_1", 19},        // 60
    {"istore_2", 20},        // 61
    {"istore_3", 21},        // 62
    {"lstore_0", 18},        // 63
    {"lstore_1", 19},        // 64
    {"lstore_2", 20},        // 65
    {"lstore_3", 21},        // 66
    {"fstore_0", 18},        // 67
    {"fstore_1", 19},        // 68
    {"fstore_2", 20},        // 69
    {"fstore_3", 21},        // 70
    {"dstore_0", 18},        // 71
    {"dstore_1", 19},        // 72
    {"dstore_2", 20},        // 73
    {"dstore_3", 21},        // 74
    {"astore_0", 18},        // 75
    {"astore_1", 19},        // 76
    {"astore_2", 20},        // 77
    {"astore_3", 21},        // 78
    {"iastore", 1},          // 79
    {"lastore", 1},          // 80
    {"fastore", 1},          // 81
    {"dastore", 1},          // 82
    {"aastore", 1},          // 83
    {"bastore", 1},          // 84
    {"castore", 1},          // 85
    {"sastore", 1},          // 86
    {"pop", 1},              // 87
    {"pop2", 1},             // 88
    {"dup", 1},              // 89
    {"dup_x1", 1},           // 90
    {"dup_x2", 1},           // 91
    {"dup2", 1},             // 92
    {"dup2_x1", 1},          // 93
    {"dup2_x2", 1},          // 94
    {"swap", 1},             // 95
    {"iadd", 1},             // 96
    {"ladd", 1},             // 97
    {"fadd", 1},             // 98
    {"dadd", 1},             // 99
    {"isub", 1},             // 100
    {"lsub", 1},             // 101
    {"fsub", 1},             // 102
    {"dsub", 1},             // 103
    {"imul", 1},             // 104
    {"lmul", 1},             // 105
    {"fmul", 1},             // 106
    {"dmul", 1},             // 107
    {"idiv", 1},             // 108
    {"ldiv", 1},             // 109
    {"fdiv", 1},             // 110
    {"ddiv", 1},             // 111
    {"irem", 1},             // 112
    {"lrem", 1},             // 113
    {"frem", 1},             // 114
    {"drem", 1},             // 115
    {"ineg", 1},             // 116
    {"lneg", 1},             // 117
    {"fneg", 1},             // 118
    {"dneg", 1},             // 119
    {"ishl", 1},             // 120
    {"lshl", 1},             // 121
    {"ishr", 1},             // 122
    {"lshr", 1},             // 123
    {"iushr", 1},            // 124
    {"lushr", 1},            // 125
    {"iand", 1},             // 126
    {"land", 1},             // 127
    {"ior", 1},              // 128
    {"lor", 1},              // 129
    {"ixor", 1},             // 130
    {"lxor", 1},             // 131
    {"iinc", 12},            // 132
    {"i2l", 1},              // 133
    {"i2f", 1},              // 134
    {"i2d", 1},              // 135
    {"l2i", 1},              // 136
    {"l2f", 1},              // 137
    {"l2d", 1},              // 138
    {"f2i", 1},              // 139
    {"f2l", 1},              // 140
    {"f2d", 1},              // 141
    {"d2i", 1},              // 142
    {"d2l", 1},              // 143
    {"d2f", 1},              // 144
    {"i2b", 1},              // 145
    {"i2c", 1},              // 146
    {"i2s", 1},              // 147
    {"lcmp", 1},             // 148
    {"fcmpl", 1},            // 149
    {"fcmpg", 1},            // 150
    {"dcmpl", 1},            // 151
    {"dcmpg", 1},            // 152
    {"ifeq", 8},             // 153
    {"ifne", 8},             // 154
    {"iflt", 8},             // 155
    {"ifge", 8},             // 156
    {"ifgt", 8},             // 157
    {"ifle", 8},             // 158
    {"if_icmpeq", 8},        // 159
    {"if_icmpne", 8},        // 160
    {"if_icmplt", 8},        // 161
    {"if_icmpge", 8},        // 162
    {"if_icmpgt", 8},        // 163
    {"if_icmple", 8},        // 164
    {"if_acmpeq", 8},        // 165
    {"if_acmpne", 8},        // 166
    {"goto", 8},             // 167
    {"jsr", 8},              // 168
    {"ret", 3},              // 169
    {"tableswitch", 15},     // 170
    {"lookupswitch", 16},    // 171
    {"ireturn", 1},          // 172
    {"lreturn", 1},          // 173
    {"freturn", 1},          // 174
    {"dreturn", 1},          // 175
    {"areturn", 1},          // 176
    {"return", 1},           // 177
    {"getstatic", 2},        // 178
    {"putstatic", 2},        // 179
    {"getfield", 2},         // 180
    {"putfield", 2},         // 181
    {"invokevirtual", 2},    // 182
    {"invokespecial", 2},    // 183
    {"invokestatic", 2},     // 184
    {"invokeinterface", 11}, // 185
    {"xxxunusedxxx", 1},     // 186
    {"new", 2},              // 187
    {"newarray", 10},        // 188
    {"anewarray class", 2},  // 189
    {"arraylength", 1},      // 190
    {"athrow", 1},           // 191
    {"checkcast", 2},        // 192
    {"instanceof", 2},       // 193
    {"monitorenter", 1},     // 194
    {"monitorexit", 1},      // 195
    {"wide", 17},            // 196
    {"multianewarray", 5},   // 197
    {"ifnull", 8},           // 198
    {"ifnonnull", 8},        // 199
    {"goto_w", 9},           // 200
    {"jsr_w", 9},            // 201
    {"breakpoint", 1},       // 202
    {"rserved203", 1},       // 203
    {"rserved204", 1},       // 204
    {"rserved205", 1},       // 205
    {"rserved206", 1},       // 206
    {"rserved207", 1},       // 207
    {"rserved208", 1},       // 208
    {"rserved209", 1},       // 209
    {"rserved210", 1},       // 210
    {"rserved211", 1},       // 211
    {"rserved212", 1},       // 212
    {"rserved213", 1},       // 213
    {"rserved214", 1},       // 214
    {"rserved215", 1},       // 215
    {"rserved216", 1},       // 216
    {"rserved217", 1},       // 217
    {"rserved218", 1},       // 218
    {"rserved219", 1},       // 219
    {"rserved220", 1},       // 220
    {"rserved221", 1},       // 221
    {"rserved222", 1},       // 222
    {"rserved223", 1},       // 223
    {"rserved224", 1},       // 224
    {"rserved225", 1},       // 225
    {"rserved226", 1},       // 226
    {"rserved227", 1},       // 227
    {"rserved228", 1},       // 228
    {"rserved229", 1},       // 229
    {"rserved230", 1},       // 230
    {"rserved231", 1},       // 231
    {"rserved232", 1},       // 232
    {"rserved233", 1},       // 233
    {"rserved234", 1},       // 234
    {"rserved235", 1},       // 235
    {"rserved236", 1},       // 236
    {"rserved237", 1},       // 237
    {"rserved238", 1},       // 238
    {"rserved239", 1},       // 239
    {"rserved240", 1},       // 240
    {"rserved241", 1},       // 241
    {"rserved242", 1},       // 242
    {"rserved243", 1},       // 243
    {"rserved244", 1},       // 244
    {"rserved245", 1},       // 245
    {"rserved246", 1},       // 246
    {"rserved247", 1},       // 247
    {"rserved248", 1},       // 248
    {"rserved249", 1},       // 249
    {"rserved250", 1},       // 250
    {"rserved251", 1},       // 251
    {"rserved252", 1},       // 252
    {"rserved253", 1},       // 253
    {"impdep1", 1},          // 254
    {"impdep2", 1},          // 255
}};

// Byte length of the instruction at `offset` in a method's `code` (offsets count from the start
// of the code, which is what switch padding aligns to). Empty when the instruction does not fit
// in the code or its operands are malformed (a switch table with high below low or a negative
// pair count); bytes past the end of the code are never read.
std::optional<std::size_t> instructionLength(std::span<const std::uint8_t> code, std::size_t offset);

} // namespace constants
