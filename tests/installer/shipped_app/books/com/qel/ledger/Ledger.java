package com.qel.ledger;

import java.net.URISyntaxException;
import java.nio.file.Paths;
import java.security.CodeSource;

/** The test application's second jar (books.jar): the main class can start only when it is found. */
public final class Ledger {
    private Ledger() {}

    /** The jar (or folder) that a class was loaded from. */
    public static String loadedFrom(Class<?> type) throws URISyntaxException {
        CodeSource source = type.getProtectionDomain().getCodeSource();
        return source == null ? "" : Paths.get(source.getLocation().toURI()).toString();
    }
}
