package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The folder an application watches, as a launcher starts it: in a JVM of its own, with the
 * launcher's -D option on the command line and APPDATA set. Two products' documents wait, each
 * in its own folder; the application must take its own product's and leave the other's.
 */
class ProductFolderTest {
    @TempDir Path appData;

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        // A product of its own: its launcher names the folder.
        "-Dcorvane.dataFolder=.tinynotes, .tinynotes, notes.tinynote, waiting.corvanedoc",
        // Corvane's launcher names its own; without the option the library takes the same.
        "-Dcorvane.dataFolder=.corvane,   .corvane,   waiting.corvanedoc, notes.tinynote",
        "-Dcorvane.unrelated=.tinynotes,  .corvane,   waiting.corvanedoc, notes.tinynote",
    })
    void takesTheDocumentsOfTheFolderTheLauncherNames(
            String option, String folder, String taken, String leftAlone) throws Exception {
        Path tinyNotes = incoming(".tinynotes");
        Path corvane = incoming(".corvane");
        Files.write(tinyNotes.resolve("notes.tinynote"), "a note".getBytes(StandardCharsets.UTF_8));
        Files.write(corvane.resolve("waiting.corvanedoc"), "a document".getBytes(StandardCharsets.UTF_8));

        List<String> command = new ArrayList<>();
        command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
        command.add(option);
        command.add("-classpath");
        // The library's jar and the tests', wherever the test runner loaded them from.
        command.add(jarOf(IncomingDocuments.class) + File.pathSeparator + jarOf(ProductApplication.class));
        command.add(ProductApplication.class.getName());
        ProcessBuilder start = new ProcessBuilder(command).redirectErrorStream(true);
        start.environment().put("APPDATA", appData.toString());
        // The same name as the option, in the environment: only the option counts.
        start.environment().put("corvane.dataFolder", ".elsewhere");
        Process application = start.start();
        assertTrue(application.waitFor(60, TimeUnit.SECONDS), "the application did not end");
        String output = new String(application.getInputStream().readAllBytes(), StandardCharsets.UTF_8);

        assertEquals(
                "folder: " + incoming(folder) + System.lineSeparator()
                        + "received: " + taken + System.lineSeparator(),
                output);
        assertEquals(0, application.exitValue());
        Path other = taken.equals("notes.tinynote") ? corvane : tinyNotes;
        assertEquals(List.of(leftAlone), Folders.names(other));
        assertTrue(
                Files.notExists(appData.resolve(".elsewhere")), "took the environment's folder");
    }

    private static String jarOf(Class<?> type) throws Exception {
        return Path.of(type.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    private Path incoming(String dataFolder) throws Exception {
        return Files.createDirectories(
                appData.resolve(dataFolder).resolve("system").resolve("incoming"));
    }
}
