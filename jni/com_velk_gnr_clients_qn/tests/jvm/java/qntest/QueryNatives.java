package qntest;

import com.velk.gnr.clients.qn.MeshWrapper;

/** Test natives of the query tests (libcom_velk_gnr_clients_qn_test.so). */
final class QueryNatives {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn_test");
    }

    private QueryNatives() {}

    /** libpng's RGB8 pixels of the PNG, top row first; null when it refuses the bytes. */
    static native byte[] decodePNG(byte[] png);

    /** The URI form of _readTexturePixelData in this library's copy of the bridge (cache 0). */
    static native int readPixels(char[] uri, java.nio.ByteBuffer target);

    /** The URI form of _readTextureMetaData in this library's copy of the bridge (cache 0). */
    static native byte[] readMetadata(char[] uri);

    /** nativeRemoveFacesDouble with the raw boolean byte. */
    static native MeshWrapper removeFacesDouble(MeshWrapper mesh, byte flag);
}
