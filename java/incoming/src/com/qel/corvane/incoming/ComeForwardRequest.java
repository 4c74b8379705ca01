package com.qel.corvane.incoming;

import java.io.IOException;
import java.lang.System.Logger.Level;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/**
 * The request to come forward that a launcher leaves beside the incoming folder when it is
 * started without documents. Looked at after every pass: removed, then reported, so each
 * request is reported once. Documents still settling in the incoming folder came with it or
 * before it, so it waits for them, a bounded time: the application comes forward with its new
 * documents. Times are clock nanoseconds, compared by difference.
 */
final class ComeForwardRequest {
    private static final System.Logger LOG = System.getLogger(ComeForwardRequest.class.getName());

    private final Path file;
    private final ComeForwardListener listener;
    private final IncomingDocuments.Removal removal;
    private final long waitNanos;
    private boolean seen;
    private long seenAt;
    private long notBefore;

    /**
     * @param waitNanos how long it waits for settling documents at most, and how long after a
     *     failed removal it tries again
     */
    ComeForwardRequest(
            Path file,
            ComeForwardListener listener,
            IncomingDocuments.Removal removal,
            long waitNanos) {
        this.file = file;
        this.listener = listener;
        this.removal = removal;
        this.waitNanos = waitNanos;
    }

    /** Reports the request if it is there and due. */
    void look(long now, boolean documentsSettling) {
        if (!Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS)) {
            seen = false;
            return;
        }
        if (!seen) {
            seen = true;
            seenAt = now;
            notBefore = now;
        }
        if (nanosUntilDue(now, documentsSettling) > 0) {
            return;
        }
        try {
            if (!removal.deleteIfExists(file)) {
                seen = false;
                return;
            }
        } catch (IOException e) {
            // Open elsewhere for a moment (a virus scanner on Windows): not reported until
            // it is gone, so that it is reported once.
            LOG.log(Level.DEBUG, "cannot remove " + file + " yet", e);
            notBefore = now + waitNanos;
            return;
        }
        seen = false;
        report();
    }

    /** How long until the request seen is due: 0 now, {@link Long#MAX_VALUE} without one. */
    long nanosUntilDue(long now, boolean documentsSettling) {
        if (!seen) {
            return Long.MAX_VALUE;
        }
        long wait = notBefore - now;
        if (documentsSettling) {
            wait = Math.max(wait, seenAt + waitNanos - now);
        }
        return Math.max(0, wait);
    }

    private void report() {
        try {
            listener.comeForward();
        } catch (VirtualMachineError fatal) {
            throw fatal;
        } catch (Throwable failure) {
            LOG.log(Level.WARNING, "listener failed on a request to come forward", failure);
        }
    }
}
