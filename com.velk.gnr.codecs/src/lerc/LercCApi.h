#ifndef GNR_LERC_C_API_H
#define GNR_LERC_C_API_H

/* The LERC library's C functions. Every function returns a result code: 0 success, 1 failure,
   2 bad argument, 3 short buffer. Type codes 0-7: int8, uint8, int16, uint16, int32, uint32,
   float32, float64. Pixels: bands x rows x cols values, band after band, row after row.
   Validity bytes: rows x cols, shared by all bands; 0 marks a pixel invalid (decoders write 1 or
   0). No exception leaves these functions. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GNR_LERC_EXPORT __attribute__((visibility("default")))
#else
#define GNR_LERC_EXPORT
#endif

typedef unsigned int gnr_lerc_status;

GNR_LERC_EXPORT gnr_lerc_status gnr_lerc_computeCompressedSize(const void* pData, unsigned int dataType, int nCols,
                                                               int nRows, int nBands, const unsigned char* pValidBytes,
                                                               double maxZErr, unsigned int* numBytes);

GNR_LERC_EXPORT gnr_lerc_status gnr_lerc_encode(const void* pData, unsigned int dataType, int nCols, int nRows,
                                                int nBands, const unsigned char* pValidBytes, double maxZErr,
                                                unsigned char* pOutBuffer, unsigned int outBufferSize,
                                                unsigned int* nBytesWritten);

/* infoArray: version (0 for LERC1), data type, cols, rows, bands, valid pixels, blob size;
   rangeArray: zMin, zMax, maxZError. */
GNR_LERC_EXPORT gnr_lerc_status gnr_lerc_getBlobInfo(const unsigned char* pLercBlob, unsigned int blobSize,
                                                     unsigned int* infoArray, double* dataRangeArray, int infoArraySize,
                                                     int dataRangeArraySize);

GNR_LERC_EXPORT gnr_lerc_status gnr_lerc_decode(const unsigned char* pLercBlob, unsigned int blobSize,
                                                unsigned char* pValidBytes, int nCols, int nRows, int nBands,
                                                unsigned int dataType, void* pData);

GNR_LERC_EXPORT gnr_lerc_status gnr_lerc_decodeToDouble(const unsigned char* pLercBlob, unsigned int blobSize,
                                                        unsigned char* pValidBytes, int nCols, int nRows, int nBands,
                                                        double* pData);

#ifdef __cplusplus
}
#endif

#endif /* GNR_LERC_C_API_H */
