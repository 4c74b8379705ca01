package com.qel.corvane.incoming;

import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/**
 * What the delivery thread logs at WARNING or above while this is open. The library logs
 * through System.Logger, which the JDK hands to java.util.logging.
 */
final class LogRecords extends Handler implements AutoCloseable {
    private final Logger logger = Logger.getLogger(DeliveryLoop.class.getName());
    private final List<LogRecord> records = new ArrayList<>();

    LogRecords() {
        logger.addHandler(this);
    }

    @Override
    public synchronized void publish(LogRecord record) {
        if (record.getLevel().intValue() >= Level.WARNING.intValue()) {
            records.add(record);
        }
    }

    /** Level and exception of each record whose message holds {@code text}: "WARNING Xyz". */
    synchronized List<String> about(String text) {
        List<String> found = new ArrayList<>();
        for (LogRecord record : records) {
            if (record.getMessage().contains(text)) {
                Throwable thrown = record.getThrown();
                found.add(
                        record.getLevel()
                                + " "
                                + (thrown == null ? "-" : thrown.getClass().getSimpleName()));
            }
        }
        return found;
    }

    /** The messages that hold {@code text}. */
    synchronized List<String> messagesAbout(String text) {
        List<String> found = new ArrayList<>();
        for (LogRecord record : records) {
            if (record.getMessage().contains(text)) {
                found.add(record.getMessage());
            }
        }
        return found;
    }

    @Override
    public void flush() {}

    @Override
    public void close() {
        logger.removeHandler(this);
    }
}
