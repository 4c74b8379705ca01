package com.qel.corvane.incoming;

import java.nio.file.Path;

/** A complete document, handed to a {@link DocumentListener}. */
public final class IncomingDocument {
    private final String name;
    private final Path path;
    private final long size;
    private final int attempt;

    IncomingDocument(String name, Path path, long size, int attempt) {
        this.name = name;
        this.path = path;
        this.size = size;
        this.attempt = attempt;
    }

    /**
     * The name of the document.
     *
     * @return the file name under which the launcher handed the document over
     */
    public String name() {
        return name;
    }

    /**
     * Where the document can be read.
     *
     * @return the document's file in the working folder, valid only until the listener returns
     */
    public Path path() {
        return path;
    }

    /**
     * The size of the document.
     *
     * @return its size in bytes
     */
    public long size() {
        return size;
    }

    /**
     * How often this copy has been offered.
     *
     * @return 1 on the first offer of this copy, higher when an earlier offer failed
     */
    public int attempt() {
        return attempt;
    }

    @Override
    public String toString() {
        return name + " (" + size + " bytes)";
    }
}
