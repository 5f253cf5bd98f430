#pragma once

#include "org_tarnwick_util/Export.h"

// An RFC 1321 MD5 digest. After finish() the state holds the digest; a new digest needs a new
// object. Not shared between threads.
class TARNWICK_UTIL_API MD5Hash {
public:
    MD5Hash();
    MD5Hash(const MD5Hash& other);
    MD5Hash& operator=(const MD5Hash& other);
    virtual ~MD5Hash();

    void update(const unsigned char* input, unsigned int length);
    void finish();
    // The four state words (16 bytes).
    void getHash(unsigned int* out) const;
    // hashToString of the state: 32 upper-case hexadecimal digits and a NUL into `out` (33 chars).
    void getHashString(char* out) const;
    // The 16 bytes of `words`, each word least significant byte first, as 32 upper-case
    // hexadecimal digits and a NUL.
    static void hashToString(char* out, const unsigned int* words);

protected:
    void transform(const unsigned char* block);
    void F(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
           unsigned int ac) const;
    void G(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
           unsigned int ac) const;
    void H(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
           unsigned int ac) const;
    void I(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
           unsigned int ac) const;
    unsigned int rotateLeft(unsigned int x, int n) const;
    void uint8Touint32(unsigned int* out, const unsigned char* in, unsigned int length) const;
    void uint32Touint8(unsigned char* out, const unsigned int* in, unsigned int length) const;

private:
    unsigned char mBuffer[64]; // the part of a block not yet compressed
    unsigned int mCount[2];    // message bits taken, low word first
    unsigned int mState[4];    // A, B, C, D

    static const unsigned int MD5_INIT_STATE[4];
    static const unsigned char PADDING[64];
    // Entry 0 is not read; entries 1 to 64 are T[1] to T[64].
    static const unsigned int MD5_T[65];
    // Rotation amounts at 10 x round + position, both counted from 1.
    static const unsigned int MD5_S[45];
};
