package com.qel.corvane.incoming;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.Arrays;
import java.util.Locale;
import java.util.Objects;
import java.util.function.BiFunction;
import java.util.function.LongSupplier;
import java.util.function.Predicate;
import java.util.function.UnaryOperator;

/**
 * Where to take documents from and how; {@link #start} begins the delivery.
 *
 * <p>Instances are immutable: every {@code with} method gives a new one.
 *
 * <pre>{@code
 * Delivery delivery = IncomingDocuments.ofCurrentUser().start(document -> {
 *     byte[] bytes = Files.readAllBytes(document.path());
 *     SwingUtilities.invokeLater(() -> open(document.name(), bytes));
 * });
 * // when the application ends:
 * delivery.stop();
 * }</pre>
 *
 * <p>To come to the front when the launcher is started again without documents, give a
 * second listener: {@code start(document -> ..., () -> SwingUtilities.invokeLater(window::raise))}.
 *
 * @see com.qel.corvane.incoming the package description for the rules of delivery
 */
public final class IncomingDocuments {
    /** How long a document must stay the same before it counts as complete, unless changed. */
    public static final Duration DEFAULT_SETTLE_TIME = Duration.ofMillis(500);

    /**
     * The system property that names the product's folder in the user's application data,
     * when it is not {@value #DEFAULT_DATA_FOLDER}. A launcher built for a product of its own
     * sets it on the Java command line, so the application needs no copy of the name.
     */
    public static final String DATA_FOLDER_PROPERTY = "corvane.dataFolder";

    /** The product's folder in the user's application data, unless the launcher names another. */
    public static final String DEFAULT_DATA_FOLDER = ".corvane";

    /** How often the folder is listed without a reported change, unless changed. */
    public static final Duration DEFAULT_RESCAN_INTERVAL = Duration.ofSeconds(5);

    private static final Duration[] DEFAULT_RETRY_DELAYS = {
        Duration.ofSeconds(1), Duration.ofSeconds(5), Duration.ofSeconds(30)
    };
    private static final Predicate<Path> OPEN_ELSEWHERE = ExclusiveAccess.forThisSystem();

    /** How the delivery removes a file: {@link Files#deleteIfExists}, unless a test says. */
    interface Removal {
        /** @return false when there was no such file */
        boolean deleteIfExists(Path file) throws IOException;
    }

    private final Path folder;
    // Changed only on copies that no one else has seen yet (see the with methods).
    private Duration settleTime = DEFAULT_SETTLE_TIME;
    private Duration rescanInterval = DEFAULT_RESCAN_INTERVAL;
    private Duration[] retryDelays = DEFAULT_RETRY_DELAYS;
    private LongSupplier clock = System::nanoTime;
    private Predicate<Path> inUse = OPEN_ELSEWHERE;
    private BiFunction<Path, String, Path> fileOf = Path::resolve;
    private Removal removal = Files::deleteIfExists;
    private boolean notified = true;

    private IncomingDocuments(Path folder) {
        this.folder = folder;
    }

    private IncomingDocuments copy() {
        IncomingDocuments copy = new IncomingDocuments(folder);
        copy.settleTime = settleTime;
        copy.rescanInterval = rescanInterval;
        copy.retryDelays = retryDelays;
        copy.clock = clock;
        copy.inUse = inUse;
        copy.fileOf = fileOf;
        copy.removal = removal;
        copy.notified = notified;
        return copy;
    }

    /**
     * The incoming folder of the user this process runs for.
     *
     * @return the documents of {@link #currentUserFolder()}
     * @throws IllegalStateException on Windows when {@code APPDATA} is not set
     */
    public static IncomingDocuments ofCurrentUser() {
        return in(currentUserFolder());
    }

    /**
     * Any folder; its working folder is the sibling {@code <name>.claimed}.
     *
     * @param folder the incoming folder, which need not exist yet
     * @return the documents of that folder
     * @throws IllegalArgumentException when the folder has no parent (a root)
     */
    public static IncomingDocuments in(Path folder) {
        Path absolute = folder.toAbsolutePath().normalize();
        if (absolute.getParent() == null || absolute.getFileName() == null) {
            throw new IllegalArgumentException("an incoming folder needs a parent: " + folder);
        }
        return new IncomingDocuments(absolute);
    }

    /**
     * The incoming folder of the user this process runs for: {@code
     * %APPDATA%\.corvane\system\incoming}, the folder the launcher copies into, or, when the
     * launcher names its product's own folder with {@value #DATA_FOLDER_PROPERTY}, that folder
     * in place of {@code .corvane}. Where {@code
     * APPDATA} is not set, outside Windows (an application run from an IDE on a developer's
     * machine), the same folders below the platform's own folder for a user's application
     * data: {@code ~/Library/Application Support} on macOS; {@code $XDG_DATA_HOME}, or {@code
     * ~/.local/share} when that is not set, on Linux and other systems.
     *
     * @return the folder, which need not exist yet
     * @throws IllegalStateException on Windows when {@code APPDATA} is not set, or when {@value
     *     #DATA_FOLDER_PROPERTY} is not one plain folder name
     */
    public static Path currentUserFolder() {
        return currentUserFolder(
                System::getenv,
                System.getProperty("os.name"),
                System.getProperty("user.home"),
                System.getProperty(DATA_FOLDER_PROPERTY));
    }

    /**
     * The rule of {@link #currentUserFolder()} on any environment, system name, home and value
     * of {@value #DATA_FOLDER_PROPERTY} (null when it is not set).
     */
    static Path currentUserFolder(
            UnaryOperator<String> environment, String systemName, String userHome, String product) {
        String dataFolder = dataFolderOf(product);
        String appData = environment.apply("APPDATA");
        if (appData != null && !appData.isEmpty()) {
            return incomingBelow(Paths.get(appData), dataFolder);
        }
        String system = systemName == null ? "" : systemName.toLowerCase(Locale.ROOT);
        if (system.startsWith("windows")) {
            throw new IllegalStateException("APPDATA is not set: no incoming folder");
        }
        if (system.startsWith("mac")) {
            return incomingBelow(Paths.get(userHome, "Library", "Application Support"), dataFolder);
        }
        // Relative values are to be ignored, as the XDG base directory rules say.
        String dataHome = environment.apply("XDG_DATA_HOME");
        if (dataHome != null && !dataHome.isEmpty() && Paths.get(dataHome).isAbsolute()) {
            return incomingBelow(Paths.get(dataHome), dataFolder);
        }
        return incomingBelow(Paths.get(userHome, ".local", "share"), dataFolder);
    }

    private static Path incomingBelow(Path userData, String dataFolder) {
        return userData.resolve(dataFolder).resolve("system").resolve("incoming");
    }

    // One folder name, as the launcher's build allows it: a value that could
    // climb out of the user's data, or name a path, is refused rather than followed.
    private static String dataFolderOf(String product) {
        if (product == null || product.isEmpty()) {
            return DEFAULT_DATA_FOLDER;
        }
        if (!product.matches("[A-Za-z0-9._-]+") || product.matches("\\.+")) {
            throw new IllegalStateException(
                    DATA_FOLDER_PROPERTY + " is not one folder name: " + product);
        }
        return product;
    }

    /**
     * The folder that the launcher writes into.
     *
     * @return the incoming folder, absolute
     */
    public Path folder() {
        return folder;
    }

    /**
     * The private working folder beside it: documents are moved there before they are
     * delivered, and documents left there by an earlier run are delivered first.
     *
     * @return {@code <incoming folder>.claimed}
     */
    public Path claimedFolder() {
        return folder.resolveSibling(folder.getFileName() + ".claimed");
    }

    /**
     * How long a document's size and time must have stayed the same before it counts as
     * complete (default {@link #DEFAULT_SETTLE_TIME}).
     *
     * @param settleTime more than zero
     * @return a copy with this settle time
     */
    public IncomingDocuments withSettleTime(Duration settleTime) {
        IncomingDocuments copy = copy();
        copy.settleTime = positive(settleTime);
        return copy;
    }

    /**
     * How often the folder is listed although no change was reported (default
     * {@link #DEFAULT_RESCAN_INTERVAL}): the safety net for lost notifications.
     *
     * @param rescanInterval more than zero
     * @return a copy with this interval
     */
    public IncomingDocuments withRescanInterval(Duration rescanInterval) {
        IncomingDocuments copy = copy();
        copy.rescanInterval = positive(rescanInterval);
        return copy;
    }

    /**
     * The waits before offering a document again after its listener threw, one per retry
     * (default 1 s, 5 s, 30 s). After the last retry the document stays in the working
     * folder until a newer copy of the same name arrives or the next start. No delays: a
     * document whose listener threw is kept at once. A document that cannot be taken at all
     * waits the same delays, and the last one again and again (with no delays, the rescan
     * interval).
     *
     * @param delays none negative
     * @return a copy with these delays
     */
    public IncomingDocuments withRetryDelays(Duration... delays) {
        Duration[] checked = Arrays.copyOf(delays, delays.length);
        for (Duration delay : checked) {
            if (delay.isNegative()) {
                throw new IllegalArgumentException("negative retry delay: " + delay);
            }
        }
        IncomingDocuments copy = copy();
        copy.retryDelays = checked;
        return copy;
    }

    /** Tests steer time with this: nanoseconds, as {@link System#nanoTime()}. */
    IncomingDocuments withClock(LongSupplier clock) {
        IncomingDocuments copy = copy();
        copy.clock = clock;
        return copy;
    }

    /** Tests stand in for the check that another process still has a file open. */
    IncomingDocuments withInUseCheck(Predicate<Path> inUse) {
        IncomingDocuments copy = copy();
        copy.inUse = inUse;
        return copy;
    }

    /**
     * Tests stand in for the step that turns a document's name into its file in a folder,
     * to make it fail for one document.
     */
    IncomingDocuments withFileOf(BiFunction<Path, String, Path> fileOf) {
        IncomingDocuments copy = copy();
        copy.fileOf = fileOf;
        return copy;
    }

    /**
     * Tests stand in for the removal of delivered documents and of requests to come forward,
     * to make it fail as on Windows while another program (a virus scanner) has the file open.
     */
    IncomingDocuments withRemoval(Removal removal) {
        IncomingDocuments copy = copy();
        copy.removal = removal;
        return copy;
    }

    /** Tests take notifications away to see what the rescans alone catch. */
    IncomingDocuments withoutChangeNotification() {
        IncomingDocuments copy = copy();
        copy.notified = false;
        return copy;
    }

    /**
     * The file by which a launcher started without documents asks the application to come
     * forward: the sibling {@code <name>.come-forward}.
     *
     * @return the request file's path, whether or not it exists
     */
    public Path comeForwardRequest() {
        return folder.resolveSibling(folder.getFileName() + ".come-forward");
    }

    /**
     * Starts delivering to the listener on a new background (daemon) thread and returns at
     * once. The folder need not exist yet. Run one delivery per folder at a time. Requests to
     * come forward are removed unreported: see {@link #start(DocumentListener,
     * ComeForwardListener)}.
     *
     * @param listener receives the documents, one at a time
     * @return the running delivery, to stop it when the application ends
     */
    public Delivery start(DocumentListener listener) {
        return start(listener, () -> {});
    }

    /**
     * As {@link #start(DocumentListener)}, and tells {@code requests} on the same thread
     * whenever the launcher was started again without documents, after the documents that
     * came with the request.
     *
     * @param listener receives the documents, one at a time
     * @param requests told of each request to come forward, once
     * @return the running delivery, to stop it when the application ends
     */
    public Delivery start(DocumentListener listener, ComeForwardListener requests) {
        Objects.requireNonNull(listener, "listener");
        Objects.requireNonNull(requests, "requests");
        return Delivery.start(new DeliveryLoop(this, listener, requests));
    }

    long settleNanos() {
        return settleTime.toNanos();
    }

    long rescanNanos() {
        return rescanInterval.toNanos();
    }

    long[] retryNanos() {
        return Arrays.stream(retryDelays).mapToLong(Duration::toNanos).toArray();
    }

    LongSupplier clock() {
        return clock;
    }

    Predicate<Path> inUse() {
        return inUse;
    }

    BiFunction<Path, String, Path> fileOf() {
        return fileOf;
    }

    Removal removal() {
        return removal;
    }

    boolean notified() {
        return notified;
    }

    private static Duration positive(Duration duration) {
        if (duration.isNegative() || duration.isZero()) {
            throw new IllegalArgumentException("must be positive: " + duration);
        }
        return duration;
    }
}
