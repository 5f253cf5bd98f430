package com.velk.gnr.clients.qn;

import java.nio.ByteBuffer;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The application's cache: transient blobs as addresses, persistent blobs as the direct buffers
 * the bridge made. The runtime calls it from several worker threads at once: concurrent maps only.
 */
public class GNRCache {
    final Map<String, Long> transients = new ConcurrentHashMap<>();
    final Map<String, ByteBuffer> persistents = new ConcurrentHashMap<>();
    public final AtomicInteger calls = new AtomicInteger();
    /** Test switch: every method throws. */
    public volatile boolean throwing;

    private static String id(int type, char[] key) {
        return type + ":" + new String(key);
    }

    private void called() {
        calls.incrementAndGet();
        if (throwing) {
            throw new IllegalStateException("cache broken on purpose");
        }
    }

    public long getTransientBlob(int type, char[] key) {
        called();
        Long blob = transients.get(id(type, key));
        return blob == null ? 0 : blob;
    }

    public void releaseTransientBlob(int type, char[] key) {
        called();
    }

    public long insertAndGetTransientBlob(int type, char[] key, long blob) {
        called();
        Long before = transients.putIfAbsent(id(type, key), blob);
        return before == null ? blob : before;
    }

    public boolean tryLockPersistentBlobs(int type, char[] key) {
        called();
        return persistents.containsKey(id(type, key));
    }

    public void insertPersistentBlobAndLock(int type, char[] key, ByteBuffer bytes) {
        called();
        persistents.put(id(type, key), bytes);
    }

    public ByteBuffer getPersistentBlob(int type, char[] key) {
        called();
        return persistents.get(id(type, key));
    }

    public void releasePersistentBlob(int type, char[] key) {
        called();
    }

    public void unlockPersistentBlob(int type, char[] key) {
        called();
    }

    public void flushAll() {
        called();
        transients.clear();
        persistents.clear();
    }

    public void flushContentType(int type) {
        called();
        transients.keySet().removeIf(k -> k.startsWith(type + ":"));
        persistents.keySet().removeIf(k -> k.startsWith(type + ":"));
    }

    public void flushEntry(int type, char[] key) {
        called();
        transients.remove(id(type, key));
        persistents.remove(id(type, key));
    }

    public int size() {
        return transients.size() + persistents.size();
    }
}
