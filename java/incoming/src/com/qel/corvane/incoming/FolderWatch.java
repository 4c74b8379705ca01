package com.qel.corvane.incoming;

import java.io.IOException;
import java.lang.System.Logger.Level;
import java.nio.file.ClosedWatchServiceException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardWatchEventKinds;
import java.nio.file.WatchEvent;
import java.nio.file.WatchKey;
import java.nio.file.WatchService;
import java.util.HashSet;
import java.util.Set;
import java.util.concurrent.TimeUnit;

/**
 * Change notification for the incoming folder, and the delivery thread's only way to wait.
 *
 * <p>While the folder does not exist, its nearest existing ancestor is watched instead, so
 * that its creation wakes the thread. While it exists, its parent is watched too, for the
 * request to come forward that a launcher leaves there. Without a watch service (the
 * system's limit on watches reached) the thread waits for the next rescan.
 */
final class FolderWatch implements AutoCloseable {
    private static final System.Logger LOG = System.getLogger(FolderWatch.class.getName());

    private final Path folder;
    private final WatchService service;
    private final Object idle = new Object();
    private Path watched;
    private WatchKey key;
    private WatchKey parentKey;
    private boolean closed;

    FolderWatch(Path folder, boolean notified) {
        this.folder = folder;
        this.service = notified ? openService() : null;
    }

    private static WatchService openService() {
        try {
            return FileSystems.getDefault().newWatchService();
        } catch (IOException | UnsupportedOperationException e) {
            LOG.log(Level.WARNING, "no change notification; the folder is rescanned only", e);
            return null;
        }
    }

    /**
     * Watches the folder, or the nearest ancestor that exists. Called before every pass:
     * it follows the folder's creation (and removal) one level at a time.
     */
    void follow() {
        if (service == null) {
            return;
        }
        Path target = nearestExisting();
        while (target != null && (!target.equals(watched) || key == null || !key.isValid())) {
            register(target);
            // A folder created between the look and the registration sent no event here.
            Path now = nearestExisting();
            target = now != null && now.equals(target) ? null : now;
        }
        followParent();
    }

    /**
     * Watches the folder's parent for files created there while the folder itself is
     * watched; otherwise the parent is the nearest existing ancestor, or does not exist.
     */
    private void followParent() {
        boolean wanted = key != null && folder.equals(watched);
        if (!wanted) {
            // Registering a folder twice gives the same key: the ancestor's may be this one.
            if (parentKey != null && parentKey != key) {
                parentKey.cancel();
            }
            parentKey = null;
            return;
        }
        if (parentKey != null && parentKey.isValid()) {
            return;
        }
        try {
            parentKey = folder.getParent().register(service, StandardWatchEventKinds.ENTRY_CREATE);
        } catch (IOException e) {
            parentKey = null;
            LOG.log(Level.DEBUG, "cannot watch " + folder.getParent() + "; rescanning", e);
        }
    }

    private Path nearestExisting() {
        for (Path candidate = folder; candidate != null; candidate = candidate.getParent()) {
            if (Files.isDirectory(candidate)) {
                return candidate;
            }
        }
        return null;
    }

    private void register(Path target) {
        if (key != null) {
            key.cancel();
            key = null;
        }
        watched = target;
        try {
            key =
                    target.equals(folder)
                            ? target.register(
                                    service,
                                    StandardWatchEventKinds.ENTRY_CREATE,
                                    StandardWatchEventKinds.ENTRY_MODIFY)
                            : target.register(service, StandardWatchEventKinds.ENTRY_CREATE);
        } catch (IOException e) {
            LOG.log(Level.DEBUG, "cannot watch " + target + "; rescanning", e);
        }
    }

    /**
     * Waits until something changes or the time is up, and gives the names of the files in
     * the folder that were reported changed (empty after a time-out or an overflow).
     *
     * @throws ClosedWatchServiceException when the watch was closed: the delivery ends
     */
    Set<String> await(long nanos) {
        Set<String> changed = new HashSet<>();
        if (service == null) {
            sleep(nanos);
            return changed;
        }
        try {
            WatchKey signalled = service.poll(nanos, TimeUnit.NANOSECONDS);
            while (signalled != null) {
                collect(signalled, changed);
                signalled = service.poll();
            }
        } catch (InterruptedException e) {
            // Waking early is harmless: the pass that follows looks at everything.
        }
        return changed;
    }

    private void collect(WatchKey signalled, Set<String> changed) {
        boolean ofFolder = signalled == key && folder.equals(watched);
        for (WatchEvent<?> event : signalled.pollEvents()) {
            if (ofFolder && event.context() instanceof Path) {
                changed.add(event.context().toString());
            }
        }
        signalled.reset();
    }

    private void sleep(long nanos) {
        synchronized (idle) {
            if (closed) {
                throw new ClosedWatchServiceException();
            }
            try {
                TimeUnit.NANOSECONDS.timedWait(idle, nanos);
            } catch (InterruptedException e) {
                // As above: an early pass does no harm.
            }
            if (closed) {
                throw new ClosedWatchServiceException();
            }
        }
    }

    /** Ends every wait, now and later: the thread in {@link #await} wakes at once. */
    @Override
    public void close() {
        synchronized (idle) {
            closed = true;
            idle.notifyAll();
        }
        if (service != null) {
            try {
                service.close();
            } catch (IOException e) {
                LOG.log(Level.DEBUG, "closing the watch service", e);
            }
        }
    }
}
