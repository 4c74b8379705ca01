package com.qel.corvane.update;

/**
 * An update that cannot go on: the feed cannot be fetched or is not trustworthy, the download
 * failed or does not match, the setup cannot be started. The message is a sentence for the
 * user; nothing downloaded has been run and a refused download has been deleted.
 */
public final class UpdateException extends Exception {
    private static final long serialVersionUID = 1L;

    /** Whether the caller cancelled it. */
    private final boolean cancelled;

    UpdateException(String message) {
        this(message, null, false);
    }

    UpdateException(String message, Throwable cause) {
        this(message, cause, false);
    }

    private UpdateException(String message, Throwable cause, boolean cancelled) {
        super(message, cause);
        this.cancelled = cancelled;
    }

    static UpdateException cancelled() {
        return new UpdateException("The download was cancelled.", null, true);
    }

    /** @return whether the caller cancelled it, rather than a fault */
    public boolean isCancelled() {
        return cancelled;
    }
}
