package com.qel.corvane.update;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Clock;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * One installation of version 2.0.0.0 per user, its update.properties naming a feed on a
 * loopback server, and a "setup" that is a shell script started through /bin/sh in place of
 * Wine: it writes the arguments it got into started.txt.
 */
final class Scenario implements AutoCloseable {
    static final String FOLDER = "C:\\Users\\Test User\\AppData\\Local\\Programs\\Corvane";

    final Path root;
    final FeedServer server;
    final Path properties;
    final Path started;
    final Updater.Settings settings = new Updater.Settings();
    /** The setup's bytes: a script, padded to 256 KiB with a comment. */
    final byte[] setup;

    Scenario(Path root, String scope, String selfUpdate) throws IOException {
        this.root = root;
        this.server = new FeedServer();
        this.started = root.resolve("started.txt");
        this.properties = root.resolve("update.properties");
        Files.writeString(properties, String.join("\n",
                "# written by the setup",
                "product=" + TestKeys.PRODUCT,
                "version=2.0.0.0",
                "feed=" + server.uri("/feed.txt"),
                "publicKey=" + TestKeys.SHIPPER_PUBLIC,
                "scope=" + scope,
                "folder=" + FOLDER,
                "selfUpdate=" + selfUpdate,
                ""));
        String script = "#!/bin/sh\nIFS='|'; printf '%s' \"$*\" > '" + started + ".part' && mv '"
                + started + ".part' '" + started + "'\n#";
        StringBuilder padded = new StringBuilder(script);
        while (padded.length() < 256 * 1024 - 1) {
            padded.append('x');
        }
        setup = padded.append('\n').toString().getBytes(StandardCharsets.US_ASCII);
        settings.timeout = Duration.ofSeconds(1);
        settings.connectTimeout = Duration.ofSeconds(5);
        settings.environment = name -> name.equals("LOCALAPPDATA") ? root.resolve("local").toString() : null;
        settings.systemName = "Linux";
        settings.windowsRunner = "/bin/sh";
        settings.clock = Clock.systemUTC();
    }

    Scenario(Path root) throws IOException {
        this(root, "user", "true");
    }

    Updater updater() {
        return Updater.of(properties, settings);
    }

    /** The feed's lines for the setup as served, each of which a case may replace. */
    Map<String, String> feedValues() {
        Map<String, String> values = new LinkedHashMap<>();
        values.put("corvane-feed", "1");
        values.put("product", TestKeys.PRODUCT);
        values.put("version", "2.0.0.1");
        values.put("published", "2027-01-02T10:00:00Z");
        values.put("setup", "corvane-setup.exe");
        values.put("size", String.valueOf(setup.length));
        values.put("sha256", sha256(setup));
        values.put("notes", "Starts faster.\nOpens documents of any size.");
        return values;
    }

    static String body(Map<String, String> values) {
        StringBuilder body = new StringBuilder();
        values.forEach((key, value) -> {
            for (String line : value.split("\n", -1)) {
                body.append(key).append(": ").append(line).append('\n');
            }
        });
        return body.toString();
    }

    /** Serves a feed of these values signed with the shipper's key, and the setup beside it. */
    void serve(Map<String, String> values) {
        server.answer("/feed.txt", FeedServer.bytes(TestKeys.signed(body(values), TestKeys.SHIPPER_PRIVATE)));
        server.answer("/corvane-setup.exe", FeedServer.file(setup));
    }

    /**
     * Check, download, install, as the application does them: "current", "refused: <why>" or
     * "started: <the setup's arguments, split at '|'>". The server's port reads PORT.
     */
    String update() throws Exception {
        Updater updater = updater();
        String outcome;
        try {
            var update = updater.check();
            if (update.isEmpty()) {
                outcome = "current";
            } else {
                VerifiedSetup verified = updater.download(update.get(), (received, total) -> {}, () -> false);
                Process setup = updater.startSetup(verified);
                setup.waitFor();
                outcome = "started: " + Files.readString(started);
            }
        } catch (UpdateException e) {
            outcome = "refused: " + e.getMessage();
        }
        return outcome.replace(":" + server.uri("/").getPort() + "/", ":PORT/")
                .replace(":" + server.uri("/").getPort() + " ", ":PORT ");
    }

    /** What the download folder holds, by name. */
    List<String> downloaded() throws IOException {
        Path folder = root.resolve("local").resolve(TestKeys.PRODUCT).resolve("update").resolve("download");
        if (!Files.isDirectory(folder)) {
            return List.of();
        }
        try (Stream<Path> entries = Files.list(folder)) {
            return entries.map(path -> path.getFileName().toString()).sorted().collect(Collectors.toList());
        }
    }

    static String sha256(byte[] bytes) {
        try {
            return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    static List<String> list(String... items) {
        return new ArrayList<>(List.of(items));
    }

    @Override
    public void close() {
        server.close();
    }

    static void executable(Path file) throws IOException {
        Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rwxr-xr-x"));
    }
}
