package com.qel.corvane.update;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.OutputStream;
import java.net.URI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Clock;
import java.time.Duration;
import java.time.Instant;
import java.time.ZoneOffset;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The updater's calls beyond the table of feeds: resume, cancel, the check's interval, install. */
class UpdaterTest {
    @TempDir Path temp;

    @Test
    void aDownloadThatBrokeOffIsResumedWithARangeRequest() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            AtomicBoolean first = new AtomicBoolean(true);
            FeedServer.Answer whole = FeedServer.file(scenario.setup);
            scenario.server.answer("/corvane-setup.exe", exchange -> {
                if (first.getAndSet(false)) {
                    FeedTableTest.halfThenClose(exchange, scenario.setup);
                } else {
                    whole.answer(exchange);
                }
            });
            assertEquals("started: /S|/Update|/CurrentUser|/Restart|/D=C:\\Users\\Test|User\\AppData\\Local\\Programs\\Corvane",
                    scenario.update());
            assertEquals(List.of("GET /feed.txt", "GET /corvane-setup.exe", "GET /corvane-setup.exe Range: bytes=131072-"),
                    scenario.server.requests);
            assertEquals(List.of("corvane-setup.exe"), scenario.downloaded());
        }
    }

    @Test
    void aVerifiedSetupFromAnEarlierStartIsTakenWithoutDownloadingAgain() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            Updater updater = scenario.updater();
            Update update = updater.check().orElseThrow();
            updater.download(update, (received, total) -> {}, () -> false);
            AtomicLong shown = new AtomicLong();
            VerifiedSetup again = updater.download(update, (received, total) -> shown.set(received), () -> false);
            assertEquals(List.of("GET /feed.txt", "GET /corvane-setup.exe"), scenario.server.requests);
            assertEquals(262144, shown.get());
            assertEquals("corvane-setup.exe", again.file().getFileName().toString());
        }
    }

    @Test
    void aCancelledDownloadLeavesNothing() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            scenario.server.answer("/corvane-setup.exe", exchange -> {
                exchange.sendResponseHeaders(200, scenario.setup.length);
                OutputStream out = exchange.getResponseBody();
                out.write(scenario.setup, 0, 4096);
                out.flush();
                scenario.server.end.await();
            });
            Updater updater = scenario.updater();
            Update update = updater.check().orElseThrow();
            AtomicBoolean cancel = new AtomicBoolean();
            UpdateException refused = assertThrows(UpdateException.class,
                    () -> updater.download(update, (received, total) -> cancel.set(received == 4096), cancel::get));
            assertTrue(refused.isCancelled());
            assertEquals("The download was cancelled.", refused.getMessage());
            assertEquals(List.of(), scenario.downloaded());
        }
    }

    @Test
    void theNewVersionAndItsNotesAreWhatTheFeedSays() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            Update update = scenario.updater().check().orElseThrow();
            assertEquals("2.0.0.1", update.version());
            assertEquals("Starts faster.\nOpens documents of any size.", update.notes());
            assertEquals(262144, update.size());
            assertEquals(Instant.parse("2027-01-02T10:00:00Z"), update.published());
        }
    }

    @Test
    void theQuietCheckAsksTheFeedAtMostOnceAnInterval() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            Instant morning = Instant.parse("2027-01-03T08:00:00Z");
            scenario.settings.clock = Clock.fixed(morning, ZoneOffset.UTC);
            assertEquals("2.0.0.1", scenario.updater().checkAtMostEvery(Duration.ofDays(1)).orElseThrow().version());
            scenario.settings.clock = Clock.fixed(morning.plus(Duration.ofHours(23)), ZoneOffset.UTC);
            assertFalse(scenario.updater().checkAtMostEvery(Duration.ofDays(1)).isPresent());
            assertEquals(1, scenario.server.requests.size(), "the feed asked once");
            scenario.settings.clock = Clock.fixed(morning.plus(Duration.ofHours(24)), ZoneOffset.UTC);
            assertTrue(scenario.updater().checkAtMostEvery(Duration.ofDays(1)).isPresent());
            // A clock set back (a last check "in the future") does not silence the check.
            scenario.settings.clock = Clock.fixed(morning, ZoneOffset.UTC);
            assertTrue(scenario.updater().checkAtMostEvery(Duration.ofDays(1)).isPresent());
            assertEquals(3, scenario.server.requests.size());
        }
    }

    @Test
    void aFeedWrittenByThePublishingScriptAndSignedByOpensslIsRead() throws Exception {
        Path fixtures = Paths.get(System.getProperty("corvane.test.fixtures"));
        try (Scenario scenario = new Scenario(temp)) {
            scenario.server.answer("/feed.txt", FeedServer.bytes(Files.readAllBytes(fixtures.resolve("corvane-feed.txt"))));
            scenario.server.answer("/corvane-setup.exe",
                    FeedServer.file(Files.readAllBytes(fixtures.resolve("corvane-setup.exe"))));
            Updater updater = scenario.updater();
            Update update = updater.check().orElseThrow();
            assertEquals("2.0.0.1", update.version());
            assertEquals("Faster start.\n\nFixes: the \"\u00e4\" in names.", update.notes());
            assertEquals(Instant.parse("2027-01-01T00:00:00Z"), update.published());
            updater.download(update, (received, total) -> {}, () -> false);
            assertEquals(List.of("corvane-setup.exe"), scenario.downloaded());
        }
    }

    @Test
    void aMachineInstallationNeedsAdministratorRightsAndPassesAllUsers() throws Exception {
        try (Scenario scenario = new Scenario(temp, "machine", "true")) {
            scenario.serve(scenario.feedValues());
            assertTrue(scenario.updater().needsAdministrator());
            assertEquals("started: /S|/Update|/AllUsers|/Restart|/D=C:\\Users\\Test|User\\AppData\\Local\\Programs\\Corvane",
                    scenario.update());
        }
    }

    @Test
    void aMachineInstallationWithoutSelfUpdatesIsNotUpdatedByTheApplication() throws Exception {
        try (Scenario scenario = new Scenario(temp, "machine", "false")) {
            scenario.serve(scenario.feedValues());
            assertFalse(scenario.updater().canInstall());
            assertEquals("refused: This installation for every user is updated by its administrator, not by the application.",
                    scenario.update());
            assertFalse(Files.exists(scenario.started), "nothing started");
        }
    }

    @Test
    void aSetupChangedAfterItsVerificationIsDeletedAndNotStarted() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            Updater updater = scenario.updater();
            VerifiedSetup setup = updater.download(updater.check().orElseThrow(), (received, total) -> {}, () -> false);
            Files.writeString(setup.file(), "#!/bin/sh\necho planted\n");
            UpdateException refused = assertThrows(UpdateException.class, () -> updater.install(setup));
            assertEquals("The downloaded setup changed since it was verified: it was deleted.", refused.getMessage());
            assertEquals(List.of(), scenario.downloaded());
            assertFalse(Files.exists(scenario.started), "nothing started");
        }
    }

    @Test
    void offWindowsWithoutARunnerTheSetupIsNotStarted() throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            scenario.serve(scenario.feedValues());
            scenario.settings.windowsRunner = null;
            assertEquals("refused: This system cannot start the Windows setup.", scenario.update());
        }
    }

    @Test
    void withoutItsPropertiesThereIsNoUpdaterAndNothingIsThrown() throws Exception {
        System.clearProperty(Updater.PROPERTY);
        Updater none = Updater.ofThisInstallation();
        assertFalse(none.isAvailable());
        assertEquals("This application was not started from an installation with updates.", none.unavailableReason());
        assertEquals("This application was not started from an installation with updates.",
                assertThrows(UpdateException.class, none::check).getMessage());
        Path missing = temp.resolve("update.properties");
        Updater noFile = Updater.of(missing, new Updater.Settings());
        assertFalse(noFile.isAvailable());
        assertEquals("This installation has no updater: " + missing + " is missing.", noFile.unavailableReason());
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "no feed named      | feed=                         | names no feed.",
        "a key that is none | publicKey=bm90IGEga2V5       | publicKey is not valid: bm90IGEga2V5",
        "another scope      | scope=everyone                | scope is not valid: everyone",
        "no version         | version=two                   | version is not valid: two",
    })
    void anInvalidPropertiesFileMakesNoUpdaterAndSaysWhy(String name, String line, String why) throws Exception {
        try (Scenario scenario = new Scenario(temp)) {
            String key = line.substring(0, line.indexOf('=') + 1);
            List<String> lines = Files.readAllLines(scenario.properties);
            lines.replaceAll(existing -> existing.startsWith(key) ? line : existing);
            Files.write(scenario.properties, lines);
            Updater updater = scenario.updater();
            assertFalse(updater.isAvailable());
            assertEquals(scenario.properties + (why.startsWith("names") ? " " : ": ") + why, updater.unavailableReason());
        }
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "https anywhere                 | https://updates.example.com/feed.txt | true",
        "http to this computer          | http://127.0.0.1:8080/feed.txt        | true",
        "http to localhost              | http://localhost/feed.txt             | true",
        "http to another computer       | http://updates.example.com/feed.txt   | false",
        "http to an address like 127.x  | http://127.0.0.1.example.com/feed.txt | false",
        "another scheme                 | ftp://updates.example.com/feed.txt    | false",
        "a user name in the address     | https://me@updates.example.com/f.txt  | false",
    })
    void onlyHttpsOrTheLoopbackIsFetched(String name, String address, boolean allowed) {
        assertEquals(allowed, Transfer.allowed(URI.create(address)));
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "relative, within https   | https://a.example/u/feed.txt | ../v/feed.txt              | https://a.example/v/feed.txt",
        "https to another server  | https://a.example/feed.txt   | https://b.example/feed.txt | https://b.example/feed.txt",
        "https to http            | https://a.example/feed.txt   | http://a.example/feed.txt  | The update server redirected from HTTPS to http://a.example/feed.txt: not followed.",
        "https to loopback http   | https://a.example/feed.txt   | http://127.0.0.1/feed.txt  | The update server redirected from HTTPS to http://127.0.0.1/feed.txt: not followed.",
        "http loopback to remote  | http://127.0.0.1/feed.txt    | http://b.example/feed.txt  | The update server redirected to http://b.example/feed.txt: not followed.",
    })
    void redirectsAreFollowedOnlyWithinTheRules(String name, String from, String location, String expected) {
        String outcome;
        try {
            outcome = Transfer.redirect(URI.create(from), location).toString();
        } catch (UpdateException e) {
            outcome = e.getMessage();
        }
        assertEquals(expected, outcome);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a folder without blanks   | user    | C:\\Corvane                | /S,/Update,/CurrentUser,/Restart,/D=C:\\Corvane",
        "a machine folder          | machine | C:\\Program Files\\Corvane  | /S,/Update,/AllUsers,/Restart,/D=C:\\Program,Files\\Corvane",
        "several blanks            | user    | D:\\A B\\C D E              | /S,/Update,/CurrentUser,/Restart,/D=D:\\A,B\\C,D,E",
        "two blanks in a row       | user    | D:\\A  B                    | The installation folder D:\\A  B cannot be given to the setup.",
    })
    void theSetupGetsItsFolderUnquotedAfterD(String name, String scope, String folder, String expected) throws Exception {
        try (Scenario scenario = new Scenario(temp, scope, "true")) {
            List<String> lines = Files.readAllLines(scenario.properties);
            lines.replaceAll(existing -> existing.startsWith("folder=") ? "folder=" + folder : existing);
            Files.write(scenario.properties, lines);
            String outcome;
            try {
                Installation installation = Installation.read(scenario.properties);
                List<String> command = Updater.setupCommand("setup.exe", installation);
                assertEquals("setup.exe", command.get(0));
                outcome = String.join(",", command.subList(1, command.size()));
            } catch (UpdateException e) {
                outcome = e.getMessage();
            }
            assertEquals(expected, outcome);
        }
    }
}
