package com.qel.corvane.update;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.sun.net.httpserver.HttpExchange;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Feeds and servers, right and wrong: each ends as the application would see it, and the
 * download folder holds a verified setup or nothing.
 */
class FeedTableTest {
    private static final String STARTED =
            "started: /S|/Update|/CurrentUser|/Restart|/D=C:\\Users\\Test|User\\AppData\\Local\\Programs\\Corvane";
    private static final String FEED_URL = "http://127.0.0.1:PORT/feed.txt";
    private static final String BROKE_OFF = "refused: The download broke off 3 times: it was given up and deleted.";

    @TempDir Path temp;

    /** A case: what the server does, given the scenario and the feed's values it may change. */
    private interface Arrange {
        void arrange(Scenario scenario, Map<String, String> feed) throws Exception;
    }

    static Stream<Arguments> cases() {
        return Stream.of(
                row("a right feed", (s, feed) -> s.serve(feed), STARTED, List.of("corvane-setup.exe")),
                row("signed with another key", (s, feed) -> s.server.answer("/feed.txt",
                                FeedServer.bytes(TestKeys.signed(Scenario.body(feed), TestKeys.OTHER_PRIVATE))),
                        "refused: The update feed is not signed with this product's key: it was refused."),
                row("changed after signing", (s, feed) -> {
                            String signed = new String(TestKeys.signed(Scenario.body(feed), TestKeys.SHIPPER_PRIVATE),
                                    StandardCharsets.UTF_8);
                            s.server.answer("/feed.txt", FeedServer.bytes(signed.replace("version: 2.0.0.1",
                                    "version: 9.0.0.1").getBytes(StandardCharsets.UTF_8)));
                        },
                        "refused: The update feed is not signed with this product's key: it was refused."),
                row("for another product", (s, feed) -> s.serve(with(feed, "product", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")),
                        "refused: The update feed is for another product (0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D): it was refused."),
                row("an older version (an old feed played back)", (s, feed) -> s.serve(with(feed, "version", "1.9.0.0")),
                        "current"),
                row("the same version", (s, feed) -> s.serve(with(feed, "version", "2.0.0.0")), "current"),
                row("a setup with another hash", (s, feed) -> s.serve(with(feed, "sha256", "0".repeat(64))),
                        "refused: The downloaded setup does not match the update feed (size or SHA-256): it was deleted."),
                row("a setup larger than announced", (s, feed) -> s.serve(with(feed, "size", "1000")),
                        "refused: The server sends a larger setup than the update feed announced: it was deleted."),
                row("a setup larger than announced, of no announced length", (s, feed) -> {
                            s.serve(with(feed, "size", "1000"));
                            s.server.answer("/corvane-setup.exe", exchange -> {
                                exchange.sendResponseHeaders(200, 0);
                                try (OutputStream out = exchange.getResponseBody()) {
                                    out.write(s.setup);
                                }
                            });
                        },
                        "refused: The server sends a larger setup than the update feed announced: it was deleted."),
                row("a setup smaller than announced", (s, feed) -> s.serve(with(feed, "size", String.valueOf(s.setup.length + 10))),
                        BROKE_OFF),
                row("a setup truncated at every try", (s, feed) -> {
                            s.serve(feed);
                            s.server.answer("/corvane-setup.exe", exchange -> halfThenClose(exchange, s.setup));
                        },
                        BROKE_OFF),
                row("a setup that stalls", (s, feed) -> {
                            s.serve(feed);
                            s.server.answer("/corvane-setup.exe", exchange -> {
                                exchange.sendResponseHeaders(200, s.setup.length);
                                exchange.getResponseBody().write(s.setup, 0, 1000);
                                exchange.getResponseBody().flush();
                                s.server.end.await();
                            });
                        },
                        BROKE_OFF),
                row("a feed redirected twice", (s, feed) -> {
                            s.serve(feed);
                            s.server.answer("/moved/feed.txt", s.server.answersFor("/feed.txt"));
                            s.server.answer("/feed.txt", redirect("/old/feed.txt"));
                            s.server.answer("/old/feed.txt", redirect("../moved/feed.txt"));
                        },
                        STARTED, List.of("corvane-setup.exe")),
                row("a feed redirected in a loop", (s, feed) -> s.server.answer("/feed.txt", redirect("/feed.txt")),
                        "refused: The update server redirected more than 3 times: " + FEED_URL),
                row("a feed redirected to another computer over HTTP",
                        (s, feed) -> s.server.answer("/feed.txt", redirect("http://updates.example.com/feed.txt")),
                        "refused: The update server redirected to http://updates.example.com/feed.txt: not followed."),
                row("a server that does not answer", (s, feed) -> s.server.answer("/feed.txt", exchange -> s.server.end.await()),
                        "refused: The update server 127.0.0.1:PORT did not answer within 1 s."),
                row("no feed (404)", (s, feed) -> {}, "refused: The update feed was not found on the server (HTTP 404): " + FEED_URL),
                row("no setup (404)", (s, feed) -> {
                            s.serve(feed);
                            s.server.answer("/corvane-setup.exe", exchange -> FeedServer.send(exchange, 404, new byte[0]));
                        },
                        "refused: The new setup was not found on the server (HTTP 404): http://127.0.0.1:PORT/corvane-setup.exe"),
                row("a server error (500)", (s, feed) -> s.server.answer("/feed.txt",
                                exchange -> FeedServer.send(exchange, 500, "oops".getBytes(StandardCharsets.UTF_8))),
                        "refused: The update server answered HTTP 500 for the update feed: " + FEED_URL),
                row("not a feed", (s, feed) -> s.server.answer("/feed.txt",
                                FeedServer.bytes("<html><body>Welcome</body></html>\n".getBytes(StandardCharsets.UTF_8))),
                        "refused: The server's answer is not an update feed: it was refused."),
                row("a feed cut short", (s, feed) -> {
                            byte[] signed = TestKeys.signed(Scenario.body(feed), TestKeys.SHIPPER_PRIVATE);
                            s.server.answer("/feed.txt", FeedServer.bytes(Arrays.copyOf(signed, signed.length - 30)));
                        },
                        "refused: The server's answer is not an update feed: it was refused."),
                row("a huge feed", (s, feed) -> s.serve(with(feed, "notes", "many words ".repeat(8000))),
                        "refused: The update feed is larger than any feed can be: it was refused."),
                row("a signed feed naming a setup in another folder", (s, feed) -> s.serve(with(feed, "setup", "../evil.exe")),
                        "refused: The server's answer is not an update feed: it was refused."));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void endsAsTheApplicationShouldSeeIt(String name, Arrange arrange, String expected, List<String> left)
            throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            arrange.arrange(scenario, scenario.feedValues());
            assertEquals(expected, scenario.update());
            assertEquals(left, scenario.downloaded(), "the download folder");
        }
    }

    private static Arguments row(String name, Arrange arrange, String expected) {
        return row(name, arrange, expected, List.of());
    }

    private static Arguments row(String name, Arrange arrange, String expected, List<String> left) {
        return Arguments.of(name, arrange, expected, left);
    }

    private static Map<String, String> with(Map<String, String> feed, String key, String value) {
        feed.put(key, value);
        return feed;
    }

    private static FeedServer.Answer redirect(String location) {
        return exchange -> {
            exchange.getResponseHeaders().set("Location", location);
            exchange.sendResponseHeaders(302, -1);
        };
    }

    /** Announces the whole setup, sends the first half, and closes the connection. */
    static void halfThenClose(HttpExchange exchange, byte[] setup) throws IOException {
        exchange.sendResponseHeaders(200, setup.length);
        OutputStream out = exchange.getResponseBody();
        out.write(setup, 0, setup.length / 2);
        out.flush();
        exchange.close();
    }
}
