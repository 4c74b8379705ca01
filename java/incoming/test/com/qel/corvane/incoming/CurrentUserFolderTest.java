package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.file.Paths;
import java.util.HashMap;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Which folder {@code ofCurrentUser()} takes documents from: the launcher's under {@code
 * APPDATA}, and without it, outside Windows, the platform's own folder for a user's data.
 */
class CurrentUserFolderTest {
    private static final String HOME = "/home/ada";

    @ParameterizedTest(name = "{0}: APPDATA={1}, XDG_DATA_HOME={2}")
    @CsvSource(
            nullValues = "none",
            value = {
                // APPDATA decides wherever it is set, as the launcher copies there.
                "Windows 11,  /users/ada/AppData/Roaming, none,"
                        + " /users/ada/AppData/Roaming/.corvane/system/incoming",
                "Linux,       /wine/users/ada/AppData/Roaming, /data,"
                        + " /wine/users/ada/AppData/Roaming/.corvane/system/incoming",
                "Mac OS X,    none, none,"
                        + " /home/ada/Library/Application Support/.corvane/system/incoming",
                "Linux,       none, none,  /home/ada/.local/share/.corvane/system/incoming",
                "Linux,       '',   '',    /home/ada/.local/share/.corvane/system/incoming",
                "Linux,       none, /data, /data/.corvane/system/incoming",
                // A relative XDG_DATA_HOME is not to be used.
                "Linux,       none, data,  /home/ada/.local/share/.corvane/system/incoming",
                "FreeBSD,     none, none,  /home/ada/.local/share/.corvane/system/incoming",
            })
    void takesTheLaunchersFolderOrThePlatformsOwn(
            String system, String appData, String dataHome, String expected) {
        Map<String, String> environment = new HashMap<>();
        environment.put("APPDATA", appData);
        environment.put("XDG_DATA_HOME", dataHome);
        assertEquals(
                Paths.get(expected),
                IncomingDocuments.currentUserFolder(environment::get, system, HOME, null));
    }

    @Test
    void onWindowsWithoutAppDataThereIsNoFolder() {
        IllegalStateException refused =
                assertThrows(
                        IllegalStateException.class,
                        () -> IncomingDocuments.currentUserFolder(name -> null, "Windows 10", HOME, null));
        assertEquals("APPDATA is not set: no incoming folder", refused.getMessage());
    }

    @ParameterizedTest(name = "{0} = {1}")
    @CsvSource(
            nullValues = "none",
            value = {
                // The launcher of a product of its own names its folder.
                "Windows 11, .tinynotes, /users/ada/AppData/Roaming/.tinynotes/system/incoming",
                "Linux,      Tiny_Notes-2.0, /wine/users/ada/AppData/Roaming/Tiny_Notes-2.0/system/incoming",
                // Not set, or empty: the default product's folder, as before.
                "Windows 11, none, /users/ada/AppData/Roaming/.corvane/system/incoming",
                "Windows 11, '',   /users/ada/AppData/Roaming/.corvane/system/incoming",
            })
    void theLauncherNamesItsProductsFolder(String system, String product, String expected) {
        String appData = system.startsWith("Windows") ? "/users/ada/AppData/Roaming"
                : "/wine/users/ada/AppData/Roaming";
        assertEquals(
                Paths.get(expected),
                IncomingDocuments.currentUserFolder(name -> name.equals("APPDATA") ? appData : null,
                        system, HOME, product));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"..", ".", "a/b", "a\\b", "C:", "../.corvane", "name with blank", "Ärger"})
    void aValueThatIsNotOneFolderNameIsRefused(String product) {
        IllegalStateException refused =
                assertThrows(
                        IllegalStateException.class,
                        () -> IncomingDocuments.currentUserFolder(
                                name -> "/users/ada/AppData/Roaming", "Windows 10", HOME, product));
        assertEquals("corvane.dataFolder is not one folder name: " + product, refused.getMessage());
    }
}
