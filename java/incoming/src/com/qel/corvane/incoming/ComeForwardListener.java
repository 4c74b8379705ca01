package com.qel.corvane.incoming;

/**
 * Told when the launcher was started again without documents while the application runs:
 * the user wants to see the application. Bring its window to the front from here (restoring
 * it when it is minimised); the launcher has handed on its right to take the foreground, but
 * only until the user's next input.
 *
 * <p>Called on the delivery thread, once per request, after the documents that arrived
 * together with it. The request is removed before the call, so a listener that throws is not
 * called again for it.
 */
@FunctionalInterface
public interface ComeForwardListener {
    /**
     * The user started the launcher again without documents: come to the front.
     *
     * @throws Exception anything; it is logged, and the request is not offered again
     */
    void comeForward() throws Exception;
}
