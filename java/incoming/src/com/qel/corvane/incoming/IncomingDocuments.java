package com.qel.corvane.incoming;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.Arrays;
import java.util.Objects;
import java.util.function.BiFunction;
import java.util.function.LongSupplier;
import java.util.function.Predicate;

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
    public static final Duration DEFAULT_SETTLE_TIME = Duration.ofMillis(500);
    public static final Duration DEFAULT_RESCAN_INTERVAL = Duration.ofSeconds(5);
    private static final Duration[] DEFAULT_RETRY_DELAYS = {
        Duration.ofSeconds(1), Duration.ofSeconds(5), Duration.ofSeconds(30)
    };
    private static final Predicate<Path> OPEN_ELSEWHERE = ExclusiveAccess.forThisSystem();

    private final Path folder;
    // Changed only on copies that no one else has seen yet (see the with methods).
    private Duration settleTime = DEFAULT_SETTLE_TIME;
    private Duration rescanInterval = DEFAULT_RESCAN_INTERVAL;
    private Duration[] retryDelays = DEFAULT_RETRY_DELAYS;
    private LongSupplier clock = System::nanoTime;
    private Predicate<Path> inUse = OPEN_ELSEWHERE;
    private BiFunction<Path, String, Path> fileOf = Path::resolve;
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
        copy.notified = notified;
        return copy;
    }

    /** The incoming folder of the user this process runs for. */
    public static IncomingDocuments ofCurrentUser() {
        return in(currentUserFolder());
    }

    /** Any folder; its working folder is the sibling {@code <name>.claimed}. */
    public static IncomingDocuments in(Path folder) {
        Path absolute = folder.toAbsolutePath().normalize();
        if (absolute.getParent() == null || absolute.getFileName() == null) {
            throw new IllegalArgumentException("an incoming folder needs a parent: " + folder);
        }
        return new IncomingDocuments(absolute);
    }

    /**
     * {@code %APPDATA%\.corvane\system\incoming}: the folder the launcher copies into.
     *
     * @throws IllegalStateException when {@code APPDATA} is not set
     */
    public static Path currentUserFolder() {
        String appData = System.getenv("APPDATA");
        if (appData == null || appData.isEmpty()) {
            throw new IllegalStateException("APPDATA is not set: no incoming folder");
        }
        return Paths.get(appData, ".corvane", "system", "incoming");
    }

    /** The folder that the launcher writes into. */
    public Path folder() {
        return folder;
    }

    /**
     * The private working folder beside it: documents are moved there before they are
     * delivered, and documents left there by an earlier run are delivered first.
     */
    public Path claimedFolder() {
        return folder.resolveSibling(folder.getFileName() + ".claimed");
    }

    /**
     * How long a document's size and time must have stayed the same before it counts as
     * complete (default {@link #DEFAULT_SETTLE_TIME}).
     */
    public IncomingDocuments withSettleTime(Duration settleTime) {
        IncomingDocuments copy = copy();
        copy.settleTime = positive(settleTime);
        return copy;
    }

    /**
     * How often the folder is listed although no change was reported (default
     * {@link #DEFAULT_RESCAN_INTERVAL}): the safety net for lost notifications.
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

    /** Tests take notifications away to see what the rescans alone catch. */
    IncomingDocuments withoutChangeNotification() {
        IncomingDocuments copy = copy();
        copy.notified = false;
        return copy;
    }

    /**
     * The file by which a launcher started without documents asks the application to come
     * forward: the sibling {@code <name>.come-forward}.
     */
    public Path comeForwardRequest() {
        return folder.resolveSibling(folder.getFileName() + ".come-forward");
    }

    /**
     * Starts delivering to the listener on a new background (daemon) thread and returns at
     * once. The folder need not exist yet. Run one delivery per folder at a time. Requests to
     * come forward are removed unreported: see {@link #start(DocumentListener,
     * ComeForwardListener)}.
     */
    public Delivery start(DocumentListener listener) {
        return start(listener, () -> {});
    }

    /**
     * As {@link #start(DocumentListener)}, and tells {@code requests} on the same thread
     * whenever the launcher was started again without documents, after the documents that
     * came with the request.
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
