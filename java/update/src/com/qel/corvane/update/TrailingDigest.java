package com.qel.corvane.update;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;

/**
 * The SHA-256 of a file being written, taken by a thread of its own that reads what the writer
 * has written so far: the hash costs the download no time of its own.
 */
final class TrailingDigest implements AutoCloseable {
    private static final int BLOCK = 1 << 20;

    private final FileChannel file;
    private final MessageDigest digest;
    private final Thread thread;
    // Guarded by this.
    private long written;
    private boolean complete;
    private boolean closed;
    private IOException failure;

    /** Starts hashing the file, of which {@code written} bytes are there already. */
    TrailingDigest(Path path, long written) throws IOException {
        this.file = FileChannel.open(path, StandardOpenOption.READ);
        this.written = written;
        try {
            this.digest = MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every Java runtime has SHA-256", e);
        }
        this.thread = new Thread(this::hash, "corvane-update-sha256");
        thread.setDaemon(true);
        thread.start();
    }

    /** The writer has written this many bytes of the file in all. */
    synchronized void written(long total) {
        written = total;
        notifyAll();
    }

    /** The hash of the file's first {@code total} bytes, once the thread has read them. */
    byte[] finish(long total) throws IOException {
        synchronized (this) {
            written = total;
            complete = true;
            notifyAll();
        }
        join();
        synchronized (this) {
            if (failure != null) {
                throw failure;
            }
        }
        return digest.digest();
    }

    @Override
    public void close() throws IOException {
        synchronized (this) {
            closed = true;
            notifyAll();
        }
        join();
        file.close();
    }

    private void join() {
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    private void hash() {
        ByteBuffer block = ByteBuffer.allocateDirect(BLOCK);
        long hashed = 0;
        try {
            while (true) {
                long target;
                synchronized (this) {
                    while (hashed == written && !complete && !closed) {
                        wait();
                    }
                    if (closed || (hashed == written && complete)) {
                        return;
                    }
                    target = written;
                }
                while (hashed < target) {
                    block.clear().limit((int) Math.min(BLOCK, target - hashed));
                    int read = file.read(block, hashed);
                    if (read <= 0) {
                        throw new IOException("the file ended at " + hashed + " bytes");
                    }
                    block.flip();
                    digest.update(block);
                    hashed += read;
                }
            }
        } catch (IOException e) {
            synchronized (this) {
                failure = e;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
