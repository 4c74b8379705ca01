package com.qel.corvane.incoming;

/**
 * Receives the documents of an incoming folder, one at a time, on the delivery thread.
 *
 * <p>The document's file lies in the working folder while this method runs and is removed
 * when it returns normally. Read or copy it before returning, and close every stream on it:
 * on Windows an open file cannot be removed.
 *
 * <p>A listener that throws keeps the document: it is offered again after a growing delay
 * (see {@link IncomingDocuments#withRetryDelays}), and after the last retry it stays in the
 * working folder until a newer copy of the same name arrives or the next start.
 */
@FunctionalInterface
public interface DocumentListener {
    /**
     * Takes one document.
     *
     * @param document the complete document, readable until this method returns
     * @throws Exception to keep the document and have it offered again later
     */
    void documentArrived(IncomingDocument document) throws Exception;
}
