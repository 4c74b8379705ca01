package com.qel.corvane.update;

import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.PublicKey;
import java.security.Signature;
import java.time.Instant;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * The update feed: UTF-8 lines of {@code key: value}, the first {@code corvane-feed: 1}, the
 * last {@code signature: <base64>}, the Ed25519 signature over every byte before that line.
 * Nothing in it is read before the signature holds.
 */
final class Feed {
    /** Larger than any real feed by far, small enough that a hostile server cannot fill memory. */
    static final int MAX_BYTES = 64 * 1024;

    private static final String FIRST_LINE = "corvane-feed: 1";
    private static final String SIGNATURE = "signature: ";
    private static final List<String> SINGLE_KEYS =
            List.of("corvane-feed", "product", "version", "published", "setup", "size", "sha256");
    /** A setup is a plain file name beside the feed: no folder, no way up. */
    private static final String SETUP_NAME = "[A-Za-z0-9][A-Za-z0-9._-]{0,99}\\.exe";

    private Feed() {}

    /**
     * The update the feed offers, or null when its version is not newer than the installed
     * one (nothing to do: the same release, or an old feed played back).
     */
    static Update read(byte[] bytes, Installation installation) throws UpdateException {
        int signatureLine = signatureLine(bytes);
        byte[] signed = Arrays.copyOf(bytes, signatureLine);
        String signatureText =
                new String(bytes, signatureLine, bytes.length - signatureLine, StandardCharsets.US_ASCII);
        byte[] signature;
        try {
            signature = Base64.getDecoder().decode(signatureText.substring(SIGNATURE.length()).trim());
        } catch (IllegalArgumentException e) {
            throw notAFeed();
        }
        if (!verifies(signed, signature, installation.publicKey)) {
            throw new UpdateException(
                    "The update feed is not signed with this product's key: it was refused.");
        }
        Map<String, String> values = new HashMap<>();
        List<String> notes = new ArrayList<>();
        String[] lines = utf8(signed).split("\n", -1);
        if (!lines[0].equals(FIRST_LINE)) {
            throw notAFeed();
        }
        for (String line : Arrays.asList(lines).subList(0, lines.length - 1)) {
            int colon = line.indexOf(':');
            if (colon < 0) {
                throw notAFeed();
            }
            String key = line.substring(0, colon);
            String value = line.substring(colon + 1);
            value = value.startsWith(" ") ? value.substring(1) : value;
            if (key.equals("notes")) {
                notes.add(value);
            } else if (SINGLE_KEYS.contains(key) && values.put(key, value) != null) {
                throw notAFeed();
            }
        }
        String product = required(values, "product");
        if (!product.equalsIgnoreCase(installation.product)) {
            throw new UpdateException(
                    "The update feed is for another product (" + product + "): it was refused.");
        }
        Version version = Version.parse(required(values, "version"));
        if (version == null) {
            throw notAFeed();
        }
        if (version.compareTo(installation.version) <= 0) {
            return null;
        }
        String setup = required(values, "setup");
        String sha256 = required(values, "sha256").toLowerCase(Locale.ROOT);
        long size;
        Instant published;
        try {
            size = Long.parseLong(required(values, "size"));
            published = Instant.parse(required(values, "published"));
        } catch (NumberFormatException | DateTimeParseException e) {
            throw notAFeed();
        }
        if (!setup.matches(SETUP_NAME) || !sha256.matches("[0-9a-f]{64}") || size <= 0) {
            throw notAFeed();
        }
        return new Update(version, String.join("\n", notes).strip(), setup, size, sha256, published);
    }

    /** Where the last line, the signature's, begins. */
    private static int signatureLine(byte[] bytes) throws UpdateException {
        if (bytes.length < 2 || bytes[bytes.length - 1] != '\n') {
            throw notAFeed();
        }
        int start = bytes.length - 1;
        while (start > 0 && bytes[start - 1] != '\n') {
            start--;
        }
        byte[] prefix = SIGNATURE.getBytes(StandardCharsets.US_ASCII);
        if (start == 0
                || bytes.length - start < prefix.length
                || !Arrays.equals(bytes, start, start + prefix.length, prefix, 0, prefix.length)) {
            throw notAFeed();
        }
        return start;
    }

    private static boolean verifies(byte[] signed, byte[] signature, PublicKey key)
            throws UpdateException {
        try {
            Signature check = Signature.getInstance("Ed25519");
            check.initVerify(key);
            check.update(signed);
            return check.verify(signature);
        } catch (java.security.SignatureException e) {
            return false;
        } catch (GeneralSecurityException e) {
            throw new UpdateException("This Java runtime cannot check Ed25519 signatures.", e);
        }
    }

    private static String utf8(byte[] bytes) throws UpdateException {
        try {
            return StandardCharsets.UTF_8
                    .newDecoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(bytes))
                    .toString();
        } catch (CharacterCodingException e) {
            throw notAFeed();
        }
    }

    private static String required(Map<String, String> values, String key) throws UpdateException {
        String value = values.get(key);
        if (value == null || value.isEmpty()) {
            throw notAFeed();
        }
        return value;
    }

    static UpdateException notAFeed() {
        return new UpdateException("The server's answer is not an update feed: it was refused.");
    }
}
