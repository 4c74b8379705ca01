package com.qel.corvane.incoming;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.util.Objects;

/** What is seen of a file from outside: while it is written, this keeps changing. */
final class Snapshot {
    final long size;
    final FileTime modified;
    private final Object fileKey;

    private Snapshot(long size, FileTime modified, Object fileKey) {
        this.size = size;
        this.modified = modified;
        this.fileKey = fileKey;
    }

    /** The file's snapshot, or null when it is gone or not a regular file. */
    static Snapshot of(Path file) throws IOException {
        BasicFileAttributes attributes;
        try {
            attributes =
                    Files.readAttributes(
                            file, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException gone) {
            return null;
        }
        if (!attributes.isRegularFile()) {
            return null;
        }
        return new Snapshot(
                attributes.size(), attributes.lastModifiedTime(), attributes.fileKey());
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Snapshot)) {
            return false;
        }
        Snapshot that = (Snapshot) other;
        return size == that.size
                && modified.equals(that.modified)
                && Objects.equals(fileKey, that.fileKey);
    }

    @Override
    public int hashCode() {
        return Objects.hash(size, modified, fileKey);
    }
}
