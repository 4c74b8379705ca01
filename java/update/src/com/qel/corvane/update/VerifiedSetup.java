package com.qel.corvane.update;

import java.nio.file.Path;

/** A downloaded setup whose size and SHA-256 matched the signed feed. */
public final class VerifiedSetup {
    final Update update;
    final Path file;

    VerifiedSetup(Update update, Path file) {
        this.update = update;
        this.file = file;
    }

    /** @return the update it installs */
    public Update update() {
        return update;
    }

    /** @return where it lies, in the user's local application data */
    public Path file() {
        return file;
    }
}
