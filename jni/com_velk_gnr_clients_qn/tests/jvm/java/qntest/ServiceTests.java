package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.GNRCache;
import com.velk.gnr.clients.qn.QNClient;
import com.velk.gnr.clients.qn.QNLogHandler;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.tarnwick.util.BufferUtilities;

/** The caches, log handlers and resolve-map natives in a real VM. */
final class ServiceTests {
    private ServiceTests() {}

    static void caches() {
        GNRCache cache = new GNRCache();
        long h = QNClient._createCache(cache);
        check(h != 0, "_createCache");
        checkEquals("ok", ServiceNatives.roundTrip(h, 8), "blobs from eight threads");
        checkEquals(16, cache.size(), "eight persistent and eight transient blobs");
        QNClient._flushCacheEntry(3, "k\u00e9\ud83d\ude000".toCharArray(), h);
        checkEquals(15, cache.size(), "_flushCacheEntry");
        QNClient._flushAll(h);
        checkEquals(0, cache.size(), "_flushAll");

        // A throwing Java cache answers as an empty one; no buffer: the insert fails, nothing stored.
        cache.throwing = true;
        BufferUtilities.failing = true;
        checkEquals("given,null,false,null,GNRCache::insertPersistentBlobAndLock(): could not create byte buffer.",
                    ServiceNatives.failures(h), "failures");
        cache.throwing = false;
        BufferUtilities.failing = false;
        checkEquals(0, cache.size(), "nothing stored");
        QNClient._destroyCache(h);

        QNClient._destroyCache(0);
        QNClient._destroyDefaultCache(0);
        QNClient._deleteTransientBlob(0);
        long d = QNClient._createDefaultCache();
        check(d != 0, "_createDefaultCache");
        QNClient._destroyDefaultCache(d);

        Natives.installRecorder();
        QNClient._flushAll(0);
        QNClient._flushCacheEntry(0, new char[0], 0);
        checkEquals(List.of("4|Error in Java_com_velk_gnr_clients_qn_QNClient__1flushAll : 0-handle.",
                            "4|Error in Java_com_velk_gnr_clients_qn_QNClient__1flushCacheEntry : 0-handle."),
                    Arrays.asList(Natives.takeRecords()), "0-handle messages");
        checkEquals(0L, QNClient._createCache(null), "_createCache of null");
        checkEquals(0L, QNClient._createLogHandler(null), "_createLogHandler of null");
    }

    static void logHandler() throws InterruptedException {
        checkEquals(0, QNClient._init(new char[0][], 1000), "_init");
        QNLogHandler handler = new QNLogHandler();
        long h = QNClient._createLogHandler(handler);
        check(h != 0, "_createLogHandler");
        ServiceNatives.startLogging(4);
        for (int i = 0; i < 200 && handler.records.size() < 100; ++i) {
            Thread.sleep(5);
        }
        checkEquals(0L, QNClient._destroyLogHandler(h), "_destroyLogHandler");
        int after = handler.records.size();
        Thread.sleep(100);
        ServiceNatives.stopLogging();
        checkEquals(after, handler.records.size(), "no record after _destroyLogHandler");
        check(after >= 100, "records arrived: " + after);
        String first = handler.records.peek();
        check(first.startsWith("3|") && first.endsWith("spin \ud83d\ude00"), "record: " + first);
        checkEquals(0L, QNClient._destroyLogHandler(0), "_destroyLogHandler of 0");
        QNClient._exit();
    }

    private static char[] chars(String s) {
        return s.toCharArray();
    }

    static void resolveMaps(String pluginFolder, String examplePackage) {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init");
        char[][] pairs = QNClient._createResolveMap(chars(Path.of(examplePackage).toUri().toString()));
        check(pairs != null && pairs.length > 0 && pairs.length % 2 == 0, "key and URI pairs");
        List<String> keys = new ArrayList<>();
        for (int i = 0; i < pairs.length; i += 2) {
            keys.add(new String(pairs[i]));
            check(new String(pairs[i + 1]).contains(":"), "a URI: " + new String(pairs[i + 1]));
        }
        check(keys.containsAll(List.of("rules/main.srb", "Stra\u00dfe & file")), "the example's keys: " + keys);

        check(QNClient._createResolveMap(chars("nothing:at all")) == null, "an unreadable URI");

        // _searchKey: a found key of 16381 characters gives a result of 16382 (one buffer), one
        // of 16382 a result of 16383 (a second, larger buffer); both come back whole.
        for (int length : new int[] {16381, 16382}) {
            String key = "k".repeat(length - 2);
            // Strings: key prefix "p", the key, URI prefix "file:", URI "x".
            String text = "p" + key + "file:" + "x";
            int[] offsets = {0, 1, 1 + key.length(), 1 + key.length() + 5, text.length()};
            int[] entries = {0, 1, 2, 3};
            String expected = "p/" + key;
            char[] found = QNClient._searchKey(chars(text), offsets, chars(""), chars("p/*"), entries,
                                               new int[] {1 | 0x80000000});
            check(found != null, "found");
            checkEquals(expected.length() + 1, found.length, "result length for a key of " + expected.length());
            checkEquals(expected + ";", new String(found), "result");
        }
        QNClient._exit();
    }
}
