package com.qel.corvane.update;

import java.io.IOException;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.security.KeyFactory;
import java.security.NoSuchAlgorithmException;
import java.security.PublicKey;
import java.security.spec.InvalidKeySpecException;
import java.security.spec.X509EncodedKeySpec;
import java.util.Base64;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

/**
 * What the setup recorded for this installation in its update.properties: one {@code
 * key=value} a line, split at the first '=', no escapes, '#' lines comments.
 */
final class Installation {
    final String product;
    final Version version;
    final URI feed;
    final PublicKey publicKey;
    final boolean machine;
    final String folder;
    final boolean selfUpdate;

    private Installation(
            String product,
            Version version,
            URI feed,
            PublicKey publicKey,
            boolean machine,
            String folder,
            boolean selfUpdate) {
        this.product = product;
        this.version = version;
        this.feed = feed;
        this.publicKey = publicKey;
        this.machine = machine;
        this.folder = folder;
        this.selfUpdate = selfUpdate;
    }

    /** Reads the file; a missing file or key, or a value that is not one, says which. */
    static Installation read(Path file) throws UpdateException {
        String text;
        try {
            text =
                    StandardCharsets.UTF_8
                            .newDecoder()
                            .onMalformedInput(CodingErrorAction.REPORT)
                            .decode(java.nio.ByteBuffer.wrap(Files.readAllBytes(file)))
                            .toString();
        } catch (NoSuchFileException e) {
            throw new UpdateException("This installation has no updater: " + file + " is missing.");
        } catch (CharacterCodingException e) {
            throw new UpdateException(file + " is not UTF-8 text.");
        } catch (IOException e) {
            throw new UpdateException("Cannot read " + file + ": " + e.getMessage(), e);
        }
        Map<String, String> values = new HashMap<>();
        for (String line : text.split("\r?\n")) {
            int equals = line.indexOf('=');
            if (line.isBlank() || line.startsWith("#") || equals < 0) {
                continue;
            }
            values.put(line.substring(0, equals).trim(), line.substring(equals + 1).trim());
        }
        Values in = new Values(file, values);
        String product = in.required("product").toUpperCase(Locale.ROOT);
        Version version = Version.parse(in.required("version"));
        if (version == null) {
            throw in.invalid("version");
        }
        URI feed;
        try {
            feed = new URI(in.required("feed"));
        } catch (URISyntaxException e) {
            throw in.invalid("feed");
        }
        PublicKey key = publicKey(in.required("publicKey"), in);
        String scope = in.required("scope");
        if (!scope.equals("user") && !scope.equals("machine")) {
            throw in.invalid("scope");
        }
        String selfUpdate = values.getOrDefault("selfUpdate", "true");
        if (!selfUpdate.equals("true") && !selfUpdate.equals("false")) {
            throw in.invalid("selfUpdate");
        }
        return new Installation(
                product,
                version,
                feed,
                key,
                scope.equals("machine"),
                in.required("folder"),
                selfUpdate.equals("true"));
    }

    private static PublicKey publicKey(String base64, Values in) throws UpdateException {
        try {
            return KeyFactory.getInstance("Ed25519")
                    .generatePublic(new X509EncodedKeySpec(Base64.getDecoder().decode(base64)));
        } catch (IllegalArgumentException | InvalidKeySpecException e) {
            throw in.invalid("publicKey");
        } catch (NoSuchAlgorithmException e) {
            throw new UpdateException("This Java runtime cannot check Ed25519 signatures.", e);
        }
    }

    private static final class Values {
        private final Path file;
        private final Map<String, String> values;

        Values(Path file, Map<String, String> values) {
            this.file = file;
            this.values = values;
        }

        String required(String key) throws UpdateException {
            String value = values.get(key);
            if (value == null || value.isEmpty()) {
                throw new UpdateException(file + " names no " + key + ".");
            }
            return value;
        }

        UpdateException invalid(String key) {
            return new UpdateException(file + ": " + key + " is not valid: " + values.get(key));
        }
    }
}
