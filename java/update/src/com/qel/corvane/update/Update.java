package com.qel.corvane.update;

import java.time.Instant;

/** A newer version that the signed feed offers for this installation. */
public final class Update {
    final Version version;
    private final String notes;
    final String setupName;
    final long size;
    final String sha256;
    private final Instant published;

    Update(Version version, String notes, String setupName, long size, String sha256, Instant published) {
        this.version = version;
        this.notes = notes;
        this.setupName = setupName;
        this.size = size;
        this.sha256 = sha256;
        this.published = published;
    }

    /** @return the new version, as the feed writes it (2.0.0.1) */
    public String version() {
        return version.toString();
    }

    /** @return the release notes, plain text (lines separated by '\n'), or empty */
    public String notes() {
        return notes;
    }

    /** @return the size of the setup to download, in bytes */
    public long size() {
        return size;
    }

    /** @return when the release was made */
    public Instant published() {
        return published;
    }

    @Override
    public String toString() {
        return "update to " + version + " (" + setupName + ", " + size + " bytes)";
    }
}
