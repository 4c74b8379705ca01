package com.qel.corvane.update;

/** Told how far a download has come; called on a background thread, often. */
@FunctionalInterface
public interface DownloadProgress {
    /**
     * @param received the bytes of the setup received so far, also those of an earlier try
     * @param total the setup's size, as the signed feed gives it
     */
    void received(long received, long total);
}
