/**
 * Takes the documents that the launcher hands over through the incoming folder.
 *
 * <p>The launcher copies every document opened with it into {@code
 * %APPDATA%\.corvane\system\incoming}, also while the application already runs, replacing a
 * file of the same name. {@link com.qel.corvane.incoming.IncomingDocuments#start} hands each
 * of them to a {@link com.qel.corvane.incoming.DocumentListener} on one background thread:
 *
 * <ul>
 *   <li><b>Complete only.</b> A document counts as complete when its size and time have
 *       stayed the same for the settle time (default 500 ms) and, on Windows, no other
 *       process has it open (a file that the launcher still copies cannot be opened without
 *       sharing, and cannot be moved).
 *   <li><b>Claimed before delivery.</b> A complete document is moved, in one atomic step,
 *       into the working folder beside the incoming folder ({@code incoming.claimed}), handed
 *       to the listener from there and removed from there after the listener returned
 *       normally. The incoming folder ends empty, and a newer copy that a launcher writes
 *       under the same name while the listener runs is a new document: it is delivered next,
 *       never removed unseen.
 *   <li><b>Once, in order.</b> Within a run each copy is delivered once, in the order in which
 *       the documents became complete; documents found complete together (at start) go in
 *       the order of their file times, then names. A document replaced while it was still
 *       settling is delivered once, with the newest content.
 *   <li><b>At start.</b> Documents left in the working folder by a run that ended before it
 *       could finish them are delivered first; then those in the incoming folder (the first
 *       launcher copies before Java starts). Across an abnormal end a document can thus come
 *       twice, never not at all.
 *   <li><b>A listener that throws</b> keeps its document in the working folder. It is offered
 *       again after each retry delay (default 1 s, 5 s and 30 s, with {@link
 *       com.qel.corvane.incoming.IncomingDocument#attempt()} counting up), while the other
 *       documents go on. After the last retry it stays there, offered again when a newer
 *       copy of the same name arrives (which replaces it) or at the next start.
 *   <li><b>A document that cannot be taken</b> (its name is not a valid path for this JVM,
 *       the file system throws on it) stays where it is, in the incoming or the working
 *       folder, while the other documents go on. It is tried again after the retry delays,
 *       then again and again after the last of them (every 30 s by default; at each rescan
 *       when there are no retry delays), and each kind of failure is logged once for it.
 *   <li><b>Waiting costs nothing.</b> The thread sleeps on change notification; a rescan
 *       every few seconds (default 5 s) catches lost or overflowing notifications, and a
 *       folder that does not exist yet is picked up when the first document creates it.
 *   <li><b>Requests to come forward.</b> A launcher started without documents while the
 *       application runs leaves an empty file beside the incoming folder ({@code
 *       incoming.come-forward}), moved into place whole, and hands on its right to take the
 *       foreground. {@link com.qel.corvane.incoming.IncomingDocuments#start(DocumentListener,
 *       ComeForwardListener)} reports each such request once to its {@link
 *       com.qel.corvane.incoming.ComeForwardListener}, on the same thread, and removes the file
 *       first; a file that is open elsewhere for a moment is tried again after twice the
 *       settle time and reported once it is gone. Documents still settling in the incoming
 *       folder came with it: the request waits for them, at most twice the settle time. With
 *       {@code start(DocumentListener)} requests are removed unreported. A launcher started
 *       with documents writes no request: the documents are the signal, and the application
 *       should come forward when they arrive.
 *   <li><b>Stop</b> ends the thread once the running listener (if any) returned. Documents
 *       still settling stay in the incoming folder; claimed ones stay in the working folder;
 *       both are delivered at the next start, and so is a request not yet reported.
 * </ul>
 */
package com.qel.corvane.incoming;
