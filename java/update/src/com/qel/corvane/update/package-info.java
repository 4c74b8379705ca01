/**
 * Updates for an application installed by a Corvane setup: {@link
 * com.qel.corvane.update.Updater#ofThisInstallation()} reads what the setup recorded for this
 * installation (the feed's address, the shipper's public key, the installed version, scope
 * and folder), {@link com.qel.corvane.update.Updater#check()} asks the signed feed for a newer
 * version, {@link com.qel.corvane.update.Updater#download} fetches and verifies its setup, and
 * {@link com.qel.corvane.update.Updater#install} starts it in its update mode, after which the
 * application ends and the new version starts by itself.
 */
package com.qel.corvane.update;
