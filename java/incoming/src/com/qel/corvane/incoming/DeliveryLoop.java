package com.qel.corvane.incoming;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.lang.System.Logger.Level;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.ClosedWatchServiceException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.function.BiFunction;
import java.util.function.LongSupplier;
import java.util.function.Predicate;

/**
 * The delivery thread's work. Each pass lists the incoming folder, claims the documents
 * that have settled by moving them into the working folder, and hands the claimed ones to
 * the listener in the order in which they became complete. Between passes the thread
 * sleeps until a change is reported, a document may have settled, or the rescan is due.
 *
 * <p>A document is removed only from the working folder, and only there after its listener
 * returned: a newer copy that a launcher writes into the incoming folder meanwhile is a
 * new document and is never touched by that removal.
 */
final class DeliveryLoop implements Runnable {
    private static final System.Logger LOG = System.getLogger(DeliveryLoop.class.getName());

    private final Path incoming;
    private final Path claimed;
    private final long settleNanos;
    private final long rescanNanos;
    private final long[] retryNanos;
    private final LongSupplier clock;
    private final Predicate<Path> inUse;
    private final BiFunction<Path, String, Path> fileOf;
    private final IncomingDocuments.Removal removal;
    private final DocumentListener listener;
    private final FolderWatch watch;
    private final ComeForwardRequest request;

    /** Documents in the incoming folder, settling. */
    private final Map<String, Candidate> waiting = new HashMap<>();
    /** Documents in the working folder: claimed, failed, or delivered but not yet removed. */
    private final Map<String, Candidate> taken = new HashMap<>();

    private volatile boolean stopping;
    private final Object passMonitor = new Object();
    private long passes;
    private long noticedChanges;

    DeliveryLoop(
            IncomingDocuments settings, DocumentListener listener, ComeForwardListener requests) {
        this.incoming = settings.folder();
        this.claimed = settings.claimedFolder();
        this.settleNanos = settings.settleNanos();
        this.rescanNanos = settings.rescanNanos();
        this.retryNanos = settings.retryNanos();
        this.clock = settings.clock();
        this.inUse = settings.inUse();
        this.fileOf = settings.fileOf();
        this.removal = settings.removal();
        this.listener = listener;
        this.watch = new FolderWatch(incoming, settings.notified());
        // Long enough for documents that were complete when the request came to settle.
        this.request =
                new ComeForwardRequest(
                        settings.comeForwardRequest(), requests, removal, 2 * settleNanos);
    }

    @Override
    public void run() {
        try {
            takeLeftovers();
            while (!stopping) {
                passSafely();
                Set<String> changed = watch.await(nanosUntilNextPass());
                long now = clock.getAsLong();
                for (String name : changed) {
                    Candidate candidate = waiting.get(name);
                    if (candidate != null) {
                        candidate.touch(now);
                    }
                }
                countNoticed(changed.size());
            }
        } catch (ClosedWatchServiceException stopped) {
            // stop() closed the watch to end the wait.
        } finally {
            watch.close();
        }
    }

    void stop() {
        stopping = true;
        watch.close();
    }

    /** Documents that an earlier run claimed but did not finish: offered before all others. */
    private void takeLeftovers() {
        long settled = clock.getAsLong() - settleNanos;
        for (Path file : list(claimed)) {
            Snapshot snapshot = snapshotOf(file);
            if (snapshot != null) {
                String name = file.getFileName().toString();
                taken.put(name, new Candidate(name, snapshot, settled));
            }
        }
    }

    private void passSafely() {
        try {
            pass();
        } catch (ClosedWatchServiceException stopped) {
            throw stopped;
        } catch (RuntimeException unexpected) {
            // Keep delivering: the next pass starts from what is on disk.
            LOG.log(Level.ERROR, "delivery pass failed", unexpected);
        }
        synchronized (passMonitor) {
            passes++;
            passMonitor.notifyAll();
        }
    }

    private void pass() {
        watch.follow();
        long now = clock.getAsLong();
        observeIncoming(now);
        claimSettled(now);
        deliverReady();
        removeDelivered();
        if (!stopping) {
            request.look(clock.getAsLong(), !waiting.isEmpty());
        }
    }

    private void observeIncoming(long now) {
        Set<String> present = new HashSet<>();
        for (Path file : list(incoming)) {
            Snapshot snapshot = snapshotOf(file);
            if (snapshot == null) {
                continue;
            }
            String name = file.getFileName().toString();
            present.add(name);
            waiting.computeIfAbsent(name, n -> new Candidate(n, snapshot, now))
                    .observe(snapshot, now);
        }
        waiting.keySet().retainAll(present);
    }

    private void claimSettled(long now) {
        for (Candidate candidate : inCompletionOrder(waiting, now)) {
            if (stopping) {
                return;
            }
            forDocument(candidate, "claim", incoming, () -> claim(candidate, now));
        }
    }

    /**
     * Moves a settled document into the working folder. The move is atomic and replaces a
     * kept copy of the same name there; on Windows it fails while a writer has the file open.
     */
    private void claim(Candidate candidate, long now) {
        Path source = fileOf.apply(incoming, candidate.name);
        if (inUse.test(source)) {
            candidate.touch(now);
            return;
        }
        Path target = fileOf.apply(claimed, candidate.name);
        try {
            Files.createDirectories(claimed);
            Files.move(source, target, StandardCopyOption.ATOMIC_MOVE);
        } catch (NoSuchFileException gone) {
            waiting.remove(candidate.name);
            return;
        } catch (AtomicMoveNotSupportedException e) {
            LOG.log(Level.ERROR, "cannot move documents into " + claimed + " in one step", e);
            candidate.touch(now);
            return;
        } catch (IOException busy) {
            LOG.log(Level.DEBUG, "not claimed yet: " + source, busy);
            candidate.touch(now);
            return;
        }
        waiting.remove(candidate.name);
        Snapshot moved = snapshotOf(target);
        if (moved == null) {
            return;
        }
        // A writer that opened the file just before the move writes on into the claimed
        // file: then it has to settle again there.
        long changedAt = moved.equals(candidate.snapshot()) ? candidate.changedAt() : now;
        taken.put(candidate.name, new Candidate(candidate.name, moved, changedAt));
    }

    private void deliverReady() {
        long now = clock.getAsLong();
        for (Candidate candidate : inCompletionOrder(taken, now)) {
            if (stopping) {
                return;
            }
            forDocument(candidate, "deliver", claimed, () -> deliver(candidate));
        }
    }

    private void deliver(Candidate candidate) {
        Path file = fileOf.apply(claimed, candidate.name);
        Snapshot current = snapshotOf(file);
        long now = clock.getAsLong();
        if (current == null) {
            taken.remove(candidate.name);
            return;
        }
        if (!current.equals(candidate.snapshot()) || inUse.test(file)) {
            candidate.observe(current, now);
            candidate.touch(now);
            return;
        }
        IncomingDocument document =
                new IncomingDocument(candidate.name, file, current.size, candidate.failures() + 1);
        try {
            listener.documentArrived(document);
        } catch (VirtualMachineError fatal) {
            throw fatal;
        } catch (Throwable failure) {
            candidate.failed(clock.getAsLong(), retryNanos);
            LOG.log(
                    Level.WARNING,
                    candidate.isKept()
                            ? "listener failed on " + document + "; kept in " + claimed
                                    + " until a newer copy arrives or the next start"
                            : "listener failed on " + document + "; offered again later",
                    failure);
            return;
        }
        candidate.markDelivered();
        forDocument(candidate, "remove delivered", claimed, () -> remove(candidate));
    }

    private void removeDelivered() {
        long now = clock.getAsLong();
        for (Candidate candidate : new ArrayList<>(taken.values())) {
            if (candidate.isDelivered() && candidate.isFaultRetryDue(now)) {
                forDocument(candidate, "remove delivered", claimed, () -> remove(candidate));
            }
        }
    }

    /**
     * Runs one document's step. What fails there belongs to that document: it stays where it
     * is and waits a growing delay (the retry delays, then the last of them again) before it
     * is tried again, while the others go on. Each kind of failure is logged once for it.
     */
    private void forDocument(Candidate candidate, String step, Path folder, Runnable work) {
        try {
            work.run();
        } catch (RuntimeException failure) {
            long delay = faultDelay(candidate.faults());
            boolean newKind = candidate.faulted(failure, clock.getAsLong(), delay);
            LOG.log(
                    newKind ? Level.WARNING : Level.DEBUG,
                    "cannot " + step + " " + candidate.name + " in " + folder
                            + "; it stays there and is tried again in "
                            + TimeUnit.NANOSECONDS.toMillis(delay) + " ms",
                    failure);
        }
    }

    /** The wait after the document's failure number {@code earlier} + 1. */
    private long faultDelay(int earlier) {
        if (retryNanos.length == 0) {
            return rescanNanos;
        }
        return retryNanos[Math.min(earlier, retryNanos.length - 1)];
    }

    /**
     * Removes a delivered document. A file still open elsewhere (Windows) cannot be removed
     * yet: that is a failure of this document, tried again after its next delay.
     */
    private void remove(Candidate candidate) {
        try {
            removal.deleteIfExists(fileOf.apply(claimed, candidate.name));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        taken.remove(candidate.name);
    }

    private List<Candidate> inCompletionOrder(Map<String, Candidate> candidates, long now) {
        List<Candidate> ready = new ArrayList<>();
        for (Candidate candidate : candidates.values()) {
            if (candidate.isReady(now, settleNanos)) {
                ready.add(candidate);
            }
        }
        ready.sort(Candidate.COMPLETION_ORDER);
        return ready;
    }

    private long nanosUntilNextPass() {
        long now = clock.getAsLong();
        long next = Math.min(rescanNanos, request.nanosUntilDue(now, !waiting.isEmpty()));
        for (Map<String, Candidate> candidates : List.of(waiting, taken)) {
            for (Candidate candidate : candidates.values()) {
                next = Math.min(next, candidate.nanosUntilReady(now, settleNanos));
            }
        }
        return next;
    }

    private List<Path> list(Path folder) {
        List<Path> files = new ArrayList<>();
        if (!Files.isDirectory(folder)) {
            return files;
        }
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder)) {
            entries.forEach(files::add);
        } catch (IOException e) {
            LOG.log(Level.WARNING, "cannot list " + folder, e);
        }
        return files;
    }

    private static Snapshot snapshotOf(Path file) {
        try {
            return Snapshot.of(file);
        } catch (IOException e) {
            LOG.log(Level.DEBUG, "cannot look at " + file, e);
            return null;
        }
    }

    private void countNoticed(int changes) {
        if (changes > 0) {
            synchronized (passMonitor) {
                noticedChanges += changes;
                passMonitor.notifyAll();
            }
        }
    }

    long passes() {
        synchronized (passMonitor) {
            return passes;
        }
    }

    long noticedChanges() {
        synchronized (passMonitor) {
            return noticedChanges;
        }
    }

    boolean awaitPasses(long count, Duration bound) throws InterruptedException {
        return awaitCount(() -> passes, count, bound);
    }

    /** Waits until at least {@code count} reported changes have restarted settle times. */
    boolean awaitNoticedChanges(long count, Duration bound) throws InterruptedException {
        return awaitCount(() -> noticedChanges, count, bound);
    }

    private boolean awaitCount(LongSupplier counter, long count, Duration bound)
            throws InterruptedException {
        long deadline = System.nanoTime() + bound.toNanos();
        synchronized (passMonitor) {
            while (counter.getAsLong() < count) {
                long left = deadline - System.nanoTime();
                if (left <= 0) {
                    return false;
                }
                TimeUnit.NANOSECONDS.timedWait(passMonitor, left);
            }
            return true;
        }
    }
}
