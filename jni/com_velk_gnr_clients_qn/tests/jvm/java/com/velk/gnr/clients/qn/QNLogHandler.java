package com.velk.gnr.clients.qn;

import java.util.concurrent.ConcurrentLinkedQueue;

/** Receives the runtime's log records, from any thread; records them only. */
public class QNLogHandler {
    public final ConcurrentLinkedQueue<String> records = new ConcurrentLinkedQueue<>();

    public void logEvent(char[] message, int level) {
        records.add(level + "|" + new String(message));
    }
}
