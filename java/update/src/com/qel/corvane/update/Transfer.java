package com.qel.corvane.update;

import java.io.IOException;
import java.net.ConnectException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpConnectTimeoutException;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.net.http.HttpTimeoutException;
import java.nio.ByteBuffer;
import java.time.Duration;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.Flow;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.function.BooleanSupplier;
import java.util.function.LongConsumer;

/**
 * GET requests with the JDK's client, on the updater's terms: HTTPS, or plain HTTP to this
 * computer only; a few redirects, never from HTTPS to HTTP; a bound on the wait for the answer
 * and on every silence within the body; a cap on the body's size; cancellation.
 */
final class Transfer {
    static final int MAX_REDIRECTS = 3;
    private static final long POLL_MILLIS = 50;

    /** Receives the body, buffer by buffer, on the client's thread. */
    interface Sink {
        void accept(ByteBuffer buffer) throws IOException;
    }

    /** The body broke off (closed early, reset, silent too long): a new request may resume it. */
    static final class Broken extends Exception {
        private static final long serialVersionUID = 1L;

        Broken(String message, Throwable cause) {
            super(message, cause);
        }
    }

    static {
        // The client reads 16 KiB at a time unless told otherwise, which costs a download from
        // a fast server most of its speed. Read once, when the first client is made; an
        // application's own setting stays.
        if (System.getProperty("jdk.httpclient.bufsize") == null) {
            System.setProperty("jdk.httpclient.bufsize", String.valueOf(256 * 1024));
        }
    }

    private final HttpClient client;
    private final Duration timeout;

    Transfer(Duration connectTimeout, Duration timeout) {
        this.client =
                HttpClient.newBuilder()
                        .connectTimeout(connectTimeout)
                        .followRedirects(HttpClient.Redirect.NEVER)
                        .build();
        this.timeout = timeout;
    }

    /** Whether the updater may fetch from this address at all. */
    static boolean allowed(URI uri) {
        String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(Locale.ROOT);
        String host = uri.getHost();
        if (host == null || uri.getRawUserInfo() != null) {
            return false;
        }
        return scheme.equals("https") || (scheme.equals("http") && isLoopback(host));
    }

    private static boolean isLoopback(String host) {
        return host.equalsIgnoreCase("localhost")
                || host.equals("[::1]")
                || host.matches("127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}");
    }

    /**
     * Where a redirect from {@code from} to {@code location} leads, or why it is not followed.
     */
    static URI redirect(URI from, String location) throws UpdateException {
        URI to;
        try {
            to = from.resolve(location.trim());
        } catch (IllegalArgumentException e) {
            throw new UpdateException("The update server redirected to an invalid address.");
        }
        if ("https".equalsIgnoreCase(from.getScheme()) && !"https".equalsIgnoreCase(to.getScheme())) {
            throw new UpdateException(
                    "The update server redirected from HTTPS to " + to + ": not followed.");
        }
        if (!allowed(to)) {
            throw new UpdateException("The update server redirected to " + to + ": not followed.");
        }
        return to;
    }

    /** The answer to a GET after the redirects, its body not yet read. */
    HttpResponse<Flow.Publisher<List<ByteBuffer>>> open(
            URI uri, String range, BooleanSupplier cancelled) throws UpdateException {
        if (!allowed(uri)) {
            throw new UpdateException(
                    "Updates come only over HTTPS (plain HTTP only from this computer): " + uri);
        }
        URI current = uri;
        for (int redirects = 0; ; redirects++) {
            HttpRequest.Builder request =
                    HttpRequest.newBuilder(current).timeout(timeout).header("Accept-Encoding", "identity");
            if ("http".equalsIgnoreCase(current.getScheme())) {
                request.version(HttpClient.Version.HTTP_1_1);
            }
            if (range != null) {
                request.header("Range", range);
            }
            HttpResponse<Flow.Publisher<List<ByteBuffer>>> response =
                    await(client.sendAsync(request.build(), HttpResponse.BodyHandlers.ofPublisher()),
                            current, cancelled);
            int status = response.statusCode();
            if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
                return response;
            }
            discard(response);
            if (redirects == MAX_REDIRECTS) {
                throw new UpdateException(
                        "The update server redirected more than " + MAX_REDIRECTS + " times: " + uri);
            }
            String location =
                    response.headers()
                            .firstValue("Location")
                            .orElseThrow(() -> new UpdateException(
                                    "The update server redirected nowhere: " + uri));
            current = redirect(current, location);
        }
    }

    private <T> T await(CompletableFuture<T> answer, URI uri, BooleanSupplier cancelled)
            throws UpdateException {
        while (true) {
            try {
                return answer.get(POLL_MILLIS, TimeUnit.MILLISECONDS);
            } catch (TimeoutException e) {
                if (cancelled.getAsBoolean()) {
                    answer.cancel(true);
                    throw UpdateException.cancelled();
                }
            } catch (InterruptedException e) {
                answer.cancel(true);
                Thread.currentThread().interrupt();
                throw UpdateException.cancelled();
            } catch (ExecutionException e) {
                throw unreachable(uri, e.getCause());
            }
        }
    }

    private UpdateException unreachable(URI uri, Throwable cause) {
        String server = uri.getHost() + (uri.getPort() < 0 ? "" : ":" + uri.getPort());
        if (cause instanceof HttpConnectTimeoutException) {
            return new UpdateException("The update server " + server + " cannot be reached (time-out).", cause);
        }
        if (cause instanceof HttpTimeoutException) {
            return new UpdateException(
                    "The update server " + server + " did not answer within "
                            + timeout.toSeconds() + " s.",
                    cause);
        }
        if (cause instanceof ConnectException) {
            return new UpdateException("The update server " + server + " cannot be reached.", cause);
        }
        return new UpdateException(
                "The connection to the update server " + server + " failed: " + cause.getMessage(), cause);
    }

    private static void discard(HttpResponse<Flow.Publisher<List<ByteBuffer>>> response) {
        response.body().subscribe(new Flow.Subscriber<List<ByteBuffer>>() {
            @Override
            public void onSubscribe(Flow.Subscription subscription) {
                subscription.cancel();
            }

            @Override
            public void onNext(List<ByteBuffer> item) {}

            @Override
            public void onError(Throwable throwable) {}

            @Override
            public void onComplete() {}
        });
    }

    /**
     * Reads the body into the sink and gives the number of bytes; more than {@code cap} ends it
     * with {@code tooLarge}. Calls {@code progress} with the count so far after every buffer.
     */
    long receive(
            HttpResponse<Flow.Publisher<List<ByteBuffer>>> response,
            long cap,
            Sink sink,
            LongConsumer progress,
            BooleanSupplier cancelled,
            UpdateException tooLarge)
            throws UpdateException, Broken {
        Receiver receiver = new Receiver(cap, sink, progress, tooLarge);
        response.body().subscribe(receiver);
        while (true) {
            try {
                return receiver.done.get(POLL_MILLIS, TimeUnit.MILLISECONDS);
            } catch (TimeoutException e) {
                if (cancelled.getAsBoolean()) {
                    receiver.cancel();
                    throw UpdateException.cancelled();
                }
                if (System.nanoTime() - receiver.lastData > timeout.toNanos()) {
                    receiver.cancel();
                    throw new Broken(
                            "the server sent nothing for " + timeout.toSeconds() + " s", null);
                }
            } catch (InterruptedException e) {
                receiver.cancel();
                Thread.currentThread().interrupt();
                throw UpdateException.cancelled();
            } catch (ExecutionException e) {
                Throwable cause = e.getCause();
                if (cause instanceof UpdateException) {
                    throw (UpdateException) cause;
                }
                throw new Broken(String.valueOf(cause.getMessage()), cause);
            }
        }
    }

    private static final class Receiver implements Flow.Subscriber<List<ByteBuffer>> {
        final CompletableFuture<Long> done = new CompletableFuture<>();
        volatile long lastData = System.nanoTime();
        private final long cap;
        private final Sink sink;
        private final LongConsumer progress;
        private final UpdateException tooLarge;
        private volatile Flow.Subscription subscription;
        private long received;

        Receiver(long cap, Sink sink, LongConsumer progress, UpdateException tooLarge) {
            this.cap = cap;
            this.sink = sink;
            this.progress = progress;
            this.tooLarge = tooLarge;
        }

        @Override
        public void onSubscribe(Flow.Subscription subscription) {
            this.subscription = subscription;
            subscription.request(1);
        }

        @Override
        public void onNext(List<ByteBuffer> buffers) {
            if (done.isDone()) {
                return;
            }
            try {
                for (ByteBuffer buffer : buffers) {
                    if (received + buffer.remaining() > cap) {
                        subscription.cancel();
                        done.completeExceptionally(tooLarge);
                        return;
                    }
                    received += buffer.remaining();
                    sink.accept(buffer);
                }
            } catch (IOException e) {
                subscription.cancel();
                done.completeExceptionally(
                        new UpdateException("Cannot write the download: " + e.getMessage(), e));
                return;
            }
            lastData = System.nanoTime();
            progress.accept(received);
            subscription.request(1);
        }

        @Override
        public void onError(Throwable error) {
            done.completeExceptionally(error);
        }

        @Override
        public void onComplete() {
            done.complete(received);
        }

        void cancel() {
            Flow.Subscription current = subscription;
            if (current != null) {
                current.cancel();
            }
            done.cancel(false);
        }
    }
}
