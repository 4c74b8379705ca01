package com.qel.corvane;

import java.lang.management.ManagementFactory;
import java.net.URISyntaxException;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** What the application sees of its own start: heap, options, class path. */
final class StartInfo {
    final long maxHeapBytes;
    /** The last {@code -Xmx} option, as given, or empty. */
    final String heapOption;
    /** Options of the Java runtime, as it took them from the command line. */
    final List<String> arguments;
    /** The {@code -D} options, name to the value the runtime made of it, in command order. */
    final Map<String, String> properties;
    final String classPath;

    private StartInfo(
            long maxHeapBytes,
            String heapOption,
            List<String> arguments,
            Map<String, String> properties,
            String classPath) {
        this.maxHeapBytes = maxHeapBytes;
        this.heapOption = heapOption;
        this.arguments = arguments;
        this.properties = properties;
        this.classPath = classPath;
    }

    static StartInfo ofThisProcess() {
        List<String> arguments = ManagementFactory.getRuntimeMXBean().getInputArguments();
        String heapOption = "";
        Map<String, String> properties = new LinkedHashMap<>();
        for (String argument : arguments) {
            if (argument.startsWith("-Xmx")) {
                heapOption = argument;
            } else if (argument.startsWith("-D")) {
                int equals = argument.indexOf('=');
                String name = equals < 0 ? argument.substring(2) : argument.substring(2, equals);
                properties.put(name, System.getProperty(name, ""));
            }
        }
        return new StartInfo(
                Runtime.getRuntime().maxMemory(),
                heapOption,
                Collections.unmodifiableList(new ArrayList<>(arguments)),
                Collections.unmodifiableMap(properties),
                System.getProperty("java.class.path", ""));
    }

    /** The jar or folder that a class was loaded from. */
    static String loadedFrom(Class<?> type) {
        CodeSource source = type.getProtectionDomain().getCodeSource();
        if (source == null) {
            return "";
        }
        try {
            return Paths.get(source.getLocation().toURI()).toString();
        } catch (URISyntaxException | IllegalArgumentException e) {
            return source.getLocation().toString();
        }
    }

    /** "128 MiB", "4.5 MiB", "12.3 KiB", "512 bytes". */
    static String bytes(long count) {
        if (count < 1024) {
            return count + " bytes";
        }
        double kib = count / 1024.0;
        if (kib < 1024) {
            return String.format("%.1f KiB", kib);
        }
        double mib = kib / 1024.0;
        return String.format(mib == Math.rint(mib) ? "%.0f MiB" : "%.1f MiB", mib);
    }
}
