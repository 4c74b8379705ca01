package com.qel.corvane.update;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.http.HttpResponse;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Clock;
import java.time.Duration;
import java.time.Instant;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Locale;
import java.util.Optional;
import java.util.concurrent.Flow;
import java.util.function.BooleanSupplier;
import java.util.function.UnaryOperator;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The updater of the installation this application runs from. The setup names its
 * update.properties with the system property {@value #PROPERTY}; without it (a start from an
 * IDE, a product without updates) the updater is not available and says why.
 *
 * <pre>{@code
 * Updater updater = Updater.ofThisInstallation();
 * Optional<Update> update = updater.checkAtMostEvery(Duration.ofDays(1));
 * if (update.isPresent()) {
 *     VerifiedSetup setup = updater.download(update.get(), progress, cancelled);
 *     updater.install(setup);   // then end the application
 * }
 * }</pre>
 *
 * <p>A check, a download and an install each block; call them off the event thread.
 */
public final class Updater {
    /** The system property that names this installation's update.properties. */
    public static final String PROPERTY = "corvane.update";

    /**
     * Off Windows, the program that starts a Windows program (for a test on another system);
     * never read on Windows.
     */
    public static final String WINDOWS_RUNNER_PROPERTY = "corvane.windowsRunner";

    private static final Pattern CONTENT_RANGE = Pattern.compile("bytes ([0-9]+)-([0-9]+)/([0-9]+)");

    private final Installation installation;
    private final String unavailable;
    private final Settings settings;

    /** What differs between this process and a test's. */
    static final class Settings {
        Duration connectTimeout = Duration.ofSeconds(15);
        /** The longest wait for an answer, and the longest silence within a body. */
        Duration timeout = Duration.ofSeconds(30);
        /** How often a download that broke off is resumed before it is given up. */
        int resumes = 2;
        Clock clock = Clock.systemUTC();
        UnaryOperator<String> environment = System::getenv;
        String systemName = System.getProperty("os.name", "");
        String userHome = System.getProperty("user.home", "");
        String windowsRunner = System.getProperty(WINDOWS_RUNNER_PROPERTY);
    }

    private Updater(Installation installation, String unavailable, Settings settings) {
        this.installation = installation;
        this.unavailable = unavailable;
        this.settings = settings;
    }

    /**
     * The updater of the installation named by {@value #PROPERTY}. Never throws: without the
     * property or its file, or with a file that is not valid, it is not available.
     *
     * @return the updater
     */
    public static Updater ofThisInstallation() {
        String file = System.getProperty(PROPERTY);
        if (file == null || file.isEmpty()) {
            return new Updater(
                    null, "This application was not started from an installation with updates.",
                    new Settings());
        }
        return of(Paths.get(file), new Settings());
    }

    static Updater of(Path file, Settings settings) {
        try {
            return new Updater(Installation.read(file), null, settings);
        } catch (UpdateException e) {
            return new Updater(null, e.getMessage(), settings);
        }
    }

    /** @return whether this installation can be updated from its feed */
    public boolean isAvailable() {
        return installation != null;
    }

    /** @return why it cannot, a sentence for the user, or empty when it can */
    public String unavailableReason() {
        return unavailable == null ? "" : unavailable;
    }

    /** @return the installed version, or empty when the updater is not available */
    public String installedVersion() {
        return installation == null ? "" : installation.version.toString();
    }

    /**
     * @return whether installing needs administrator rights: an installation for every user of
     *     the computer, whose setup asks for them (show the shield)
     */
    public boolean needsAdministrator() {
        return installation != null && installation.machine;
    }

    /**
     * @return whether {@link #install} may start a setup here; false where the shipper left
     *     updates of installations for every user to their administrators
     */
    public boolean canInstall() {
        return installation != null && installation.selfUpdate;
    }

    /**
     * Asks the feed now.
     *
     * @return the newer version it offers, or empty when this one is current
     * @throws UpdateException when the feed cannot be fetched or is refused (signature,
     *     product, not a feed)
     */
    public Optional<Update> check() throws UpdateException {
        Installation here = required();
        Transfer transfer = transfer();
        HttpResponse<Flow.Publisher<List<ByteBuffer>>> response =
                transfer.open(here.feed, null, () -> false);
        expectOk(response, "update feed");
        ByteArrayOutputStream feed = new ByteArrayOutputStream();
        UpdateException huge =
                new UpdateException("The update feed is larger than any feed can be: it was refused.");
        try {
            transfer.receive(response, Feed.MAX_BYTES, buffer -> {
                byte[] bytes = new byte[buffer.remaining()];
                buffer.get(bytes);
                feed.write(bytes);
            }, received -> {}, () -> false, huge);
        } catch (Transfer.Broken e) {
            throw new UpdateException("The update feed broke off: " + e.getMessage(), e);
        }
        Update update = Feed.read(feed.toByteArray(), here);
        rememberCheck();
        return Optional.ofNullable(update);
    }

    /**
     * Asks the feed unless it was asked less than {@code interval} ago (the time is kept in the
     * user's local application data): for a quiet check at every start.
     *
     * @param interval how long an answer holds
     * @return the newer version, or empty when this one is current or it was asked lately
     * @throws UpdateException as {@link #check()}
     */
    public Optional<Update> checkAtMostEvery(Duration interval) throws UpdateException {
        required();
        Instant last = lastCheck();
        Instant now = settings.clock.instant();
        if (last != null && !last.isAfter(now) && Duration.between(last, now).compareTo(interval) < 0) {
            return Optional.empty();
        }
        return check();
    }

    /**
     * Downloads the update's setup into the user's local application data and verifies its size
     * and SHA-256 against the signed feed. A setup downloaded before that still matches is taken
     * as it is; one that broke off is resumed; everything else in the folder is removed.
     *
     * @param update what {@link #check()} found
     * @param progress told of every step
     * @param cancelled asked often; true ends the download and deletes what it received
     * @return the verified setup
     * @throws UpdateException when it fails, is cancelled or does not match; nothing of it is
     *     left
     */
    public VerifiedSetup download(Update update, DownloadProgress progress, BooleanSupplier cancelled)
            throws UpdateException {
        Installation here = required();
        Path folder = downloads();
        Path target = folder.resolve(update.setupName);
        Path part = folder.resolve(update.setupName + ".part");
        try {
            Files.createDirectories(folder);
            removeAllBut(folder, target, part);
            if (Files.isRegularFile(target)) {
                if (matches(update, target)) {
                    progress.received(update.size, update.size);
                    return new VerifiedSetup(update, target);
                }
                Files.delete(target);
            }
        } catch (IOException e) {
            throw new UpdateException("Cannot prepare the download folder " + folder + ": " + e.getMessage(), e);
        }
        URI source = here.feed.resolve(update.setupName);
        try {
            Attempt attempt = null;
            for (int tries = 0; tries <= settings.resumes; tries++) {
                attempt = fetchInto(part, source, update, progress, cancelled);
                if (attempt.broken == null) {
                    break;
                }
            }
            if (attempt.broken != null) {
                throw new UpdateException(
                        "The download broke off " + (settings.resumes + 1)
                                + " times: it was given up and deleted.",
                        attempt.broken);
            }
            if (Files.size(part) != update.size || !sameHash(attempt.sha256, update)) {
                throw new UpdateException(
                        "The downloaded setup does not match the update feed (size or SHA-256): it was deleted.");
            }
            Files.move(part, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            return new VerifiedSetup(update, target);
        } catch (IOException e) {
            deleteQuietly(part);
            throw new UpdateException("Cannot write the download into " + folder + ": " + e.getMessage(), e);
        } catch (UpdateException e) {
            deleteQuietly(part);
            throw e;
        }
    }

    /** One request's end: the whole part's SHA-256, or how it broke off (the part kept). */
    private static final class Attempt {
        final byte[] sha256;
        final Transfer.Broken broken;

        Attempt(byte[] sha256, Transfer.Broken broken) {
            this.sha256 = sha256;
            this.broken = broken;
        }
    }

    /**
     * One request for what the part file lacks: from its end (a Range request) when it holds a
     * beginning, else the whole setup.
     */
    private Attempt fetchInto(
            Path part, URI source, Update update, DownloadProgress progress, BooleanSupplier cancelled)
            throws IOException, UpdateException {
        long have = Files.isRegularFile(part) ? Files.size(part) : 0;
        if (have >= update.size) {
            MessageDigest digest = sha256();
            digestFile(part, digest);
            return new Attempt(digest.digest(), null);
        }
        Transfer transfer = transfer();
        HttpResponse<Flow.Publisher<List<ByteBuffer>>> response =
                transfer.open(source, have > 0 ? "bytes=" + have + "-" : null, cancelled);
        if (response.statusCode() == 206 && !resumesAt(response, have, update.size)) {
            have = 0;
            Files.deleteIfExists(part);
            return new Attempt(null, new Transfer.Broken("the server sent another part than asked for", null));
        } else if (response.statusCode() != 206) {
            expectOk(response, "new setup");
            have = 0;
        }
        long announced = response.headers().firstValueAsLong("Content-Length").orElse(-1);
        UpdateException tooLarge =
                new UpdateException("The server sends a larger setup than the update feed announced: it was deleted.");
        if (announced > update.size - have) {
            throw tooLarge;
        }
        long start = have;
        try (FileChannel file = FileChannel.open(part, StandardOpenOption.CREATE, StandardOpenOption.WRITE)) {
            file.truncate(start);
            file.position(start);
            try (TrailingDigest digest = new TrailingDigest(part, start)) {
                long received = transfer.receive(response, update.size - start, buffer -> {
                    while (buffer.hasRemaining()) {
                        file.write(buffer);
                    }
                }, bytes -> {
                    digest.written(start + bytes);
                    progress.received(start + bytes, update.size);
                }, cancelled, tooLarge);
                if (start + received < update.size) {
                    return new Attempt(null, new Transfer.Broken(
                            "the server ended after " + (start + received) + " of " + update.size + " bytes", null));
                }
                return new Attempt(digest.finish(update.size), null);
            } catch (Transfer.Broken e) {
                return new Attempt(null, e);
            }
        }
    }

    private static boolean resumesAt(HttpResponse<?> response, long have, long size) {
        Matcher range = CONTENT_RANGE.matcher(response.headers().firstValue("Content-Range").orElse(""));
        return range.matches()
                && Long.parseLong(range.group(1)) == have
                && Long.parseLong(range.group(2)) == size - 1
                && Long.parseLong(range.group(3)) == size;
    }

    /**
     * Starts the verified setup in its update mode for this installation's scope and folder,
     * after checking it once more. The setup waits until the application has ended, then
     * switches to the new version and starts it; so end the application next.
     *
     * @param setup what {@link #download} gave
     * @throws UpdateException when this installation is not updated by itself, the setup no
     *     longer matches (it is deleted) or cannot be started
     */
    public void install(VerifiedSetup setup) throws UpdateException {
        startSetup(setup);
    }

    /** {@link #install}, giving the setup's process. */
    Process startSetup(VerifiedSetup setup) throws UpdateException {
        Installation here = required();
        if (!here.selfUpdate) {
            throw new UpdateException(
                    "This installation for every user is updated by its administrator, not by the application.");
        }
        try {
            if (!matches(setup.update, setup.file)) {
                deleteQuietly(setup.file);
                throw new UpdateException("The downloaded setup changed since it was verified: it was deleted.");
            }
        } catch (IOException e) {
            throw new UpdateException("Cannot read the downloaded setup: " + e.getMessage(), e);
        }
        List<String> command = setupCommand(setup.file.toString(), here);
        if (!settings.systemName.toLowerCase(Locale.ROOT).startsWith("windows")) {
            if (settings.windowsRunner == null || settings.windowsRunner.isEmpty()) {
                throw new UpdateException("This system cannot start the Windows setup.");
            }
            command.add(0, settings.windowsRunner);
        }
        try {
            Process started =
                    new ProcessBuilder(command)
                            .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                            .redirectError(ProcessBuilder.Redirect.DISCARD)
                            .start();
            started.getOutputStream().close();
            return started;
        } catch (IOException e) {
            throw new UpdateException("Cannot start the setup: " + e.getMessage(), e);
        }
    }

    /**
     * The setup's command: {@code /S /Update /CurrentUser|/AllUsers /Restart /D=<folder>}. The
     * setup takes the rest of its command line after {@code /D=} as the folder, unquoted, while
     * Java quotes every argument that holds a blank: so the folder goes in as one argument per
     * blank-separated piece, which are joined by single blanks again. Two blanks in a row would
     * become one; such a folder is refused.
     */
    static List<String> setupCommand(String setup, Installation installation) throws UpdateException {
        String folder = installation.folder;
        if (folder.contains("  ") || folder.contains("\t") || folder.contains("\"")) {
            throw new UpdateException("The installation folder " + folder + " cannot be given to the setup.");
        }
        List<String> command = new ArrayList<>(List.of(
                setup, "/S", "/Update", installation.machine ? "/AllUsers" : "/CurrentUser", "/Restart"));
        command.addAll(List.of(("/D=" + folder).split(" ")));
        return command;
    }

    private Installation required() throws UpdateException {
        if (installation == null) {
            throw new UpdateException(unavailable);
        }
        return installation;
    }

    private Transfer transfer() {
        return new Transfer(settings.connectTimeout, settings.timeout);
    }

    private static void expectOk(HttpResponse<?> response, String what) throws UpdateException {
        int status = response.statusCode();
        if (status == 200) {
            return;
        }
        if (status == 404) {
            throw new UpdateException("The " + what + " was not found on the server (HTTP 404): " + response.uri());
        }
        throw new UpdateException("The update server answered HTTP " + status + " for the " + what + ": " + response.uri());
    }

    /** Whether the file has the update's size and SHA-256. */
    private static boolean matches(Update update, Path file) throws IOException {
        if (Files.size(file) != update.size) {
            return false;
        }
        MessageDigest digest = sha256();
        digestFile(file, digest);
        return sameHash(digest, update);
    }

    private static void digestFile(Path file, MessageDigest digest) throws IOException {
        byte[] block = new byte[1 << 16];
        try (InputStream in = Files.newInputStream(file)) {
            for (int read; (read = in.read(block)) > 0; ) {
                digest.update(block, 0, read);
            }
        }
    }

    private static boolean sameHash(MessageDigest digest, Update update) {
        return sameHash(digest.digest(), update);
    }

    private static boolean sameHash(byte[] sha256, Update update) {
        return MessageDigest.isEqual(
                HexFormat.of().formatHex(sha256).getBytes(StandardCharsets.US_ASCII),
                update.sha256.getBytes(StandardCharsets.US_ASCII));
    }

    private static MessageDigest sha256() {
        try {
            return MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every Java runtime has SHA-256", e);
        }
    }

    private static void removeAllBut(Path folder, Path... kept) throws IOException {
        List<Path> keep = List.of(kept);
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder)) {
            for (Path entry : entries) {
                if (!keep.contains(entry)) {
                    deleteTree(entry);
                }
            }
        }
    }

    private static void deleteTree(Path path) throws IOException {
        if (Files.isDirectory(path, java.nio.file.LinkOption.NOFOLLOW_LINKS)) {
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(path)) {
                for (Path entry : entries) {
                    deleteTree(entry);
                }
            }
        }
        Files.deleteIfExists(path);
    }

    private static void deleteQuietly(Path file) {
        try {
            Files.deleteIfExists(file);
        } catch (IOException e) {
            // Nothing runs from it without a new verification.
        }
    }

    /** The product's folder in the user's local application data, named by its GUID. */
    private Path dataFolder() throws UpdateException {
        String local = settings.environment.apply("LOCALAPPDATA");
        if (local != null && !local.isEmpty()) {
            return Paths.get(local, installation.product);
        }
        if (settings.systemName.toLowerCase(Locale.ROOT).startsWith("windows")) {
            throw new UpdateException("LOCALAPPDATA is not set: nowhere to keep the download.");
        }
        return Paths.get(settings.userHome, ".local", "share", installation.product);
    }

    /** Holds nothing but the setup being downloaded, or one verified setup. */
    Path downloads() throws UpdateException {
        return dataFolder().resolve("update").resolve("download");
    }

    private Path lastCheckFile() throws UpdateException {
        return dataFolder().resolve("update").resolve("last-check.txt");
    }

    private Instant lastCheck() throws UpdateException {
        try {
            return Instant.parse(Files.readString(lastCheckFile()).trim());
        } catch (IOException | DateTimeParseException e) {
            return null;
        }
    }

    private void rememberCheck() throws UpdateException {
        Path file = lastCheckFile();
        try {
            Files.createDirectories(file.getParent());
            Path written = file.resolveSibling(file.getFileName() + ".new");
            Files.writeString(written, settings.clock.instant() + "\n");
            Files.move(written, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            // The next start asks again: no harm.
        }
    }
}
