/**
 * Failure reports the user can read and send: an exception that no code catches, and a
 * crash of the JVM itself. Nothing is sent anywhere.
 *
 * <p>An application calls {@link com.qel.corvane.incoming.reports.FailureReports#install}
 * first thing in {@code main}:
 *
 * <pre>{@code
 * FailureReports.forProduct("Tiny Notes", "1.2.3.4").install();
 * }</pre>
 *
 * <ul>
 *   <li><b>An uncaught exception</b>, in any thread, writes a report into {@code
 *       %LOCALAPPDATA%\<data folder>\reports} (the data folder is the launcher's, {@code
 *       .corvane} unless {@code -Dcorvane.dataFolder} names another): the time, the product and
 *       its version, Java's version and vendor, the command line as the JVM saw it, the thread
 *       and the stack trace. It holds no document contents. A dialog then shows the short
 *       reason with "Copy details" and "Open the folder"; whether the application goes on
 *       afterwards is the application's choice ({@link
 *       com.qel.corvane.incoming.reports.FailureReports#exitAfterUncaught}).
 *   <li><b>A crash of the JVM</b> leaves its crash file ({@code hs_err_pid<pid>.log}) in the
 *       JVM's working folder, or in the user's temporary folder where it may not write
 *       there. At the next start the library looks in both for a crash file of this
 *       application newer than the last start, moves it into the reports folder and offers it
 *       in the same dialog, once.
 *   <li>The last {@value com.qel.corvane.incoming.reports.FailureReports#DEFAULT_KEPT} reports
 *       are kept. On Windows the folder lies in the user's profile, which only the user (and
 *       the system's administrators) can read; elsewhere the folder and its files are made
 *       readable by the owner only.
 * </ul>
 */
package com.qel.corvane.incoming.reports;
