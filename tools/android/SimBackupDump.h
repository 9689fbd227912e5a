#pragma once
// The phone's side of a "backup" service of the simulated companion app: a
// dump of item lines in batches, each batch closed by "$end:" and answered by
// the computer with "$batch:", the dump closed by "$end:" and answered with
// "$bye:".
//
// The built-in "calls", "bookmarks", "calendars", "contacts" and "playlists" services
// serve the fixture file "<service>.txt" (item lines exactly as on the wire;
// blank lines and lines beginning with "#" are skipped; a missing file is a
// phone without such data) in batches of the app's batch size. Tests build
// dumps of their own, odd ones included, and serve them with setService.
#include <QByteArray>
#include <QList>
#include <QString>

class SimSession;

struct SimBackupDump {
    QList<QByteArray> header;  // lines before the count ("$version:" ... for contacts)
    QByteArray countLine = "$count:0";
    QList<QList<QByteArray>> batches;
    QByteArray endLine = "$end:";  // closes every batch and the dump
    // A stalled phone: after this many item lines (over all batches) it
    // sends nothing for stallMs, or until the app stops.
    int stallAfterItems = -1;
    int stallMs = 0;

    // Sends the dump and checks the computer's acknowledgements; a wrong one
    // ends the session with "$error:".
    void play(SimSession& session) const;

    // items in batches of batchSize (at least 1 line each).
    static QList<QList<QByteArray>> split(const QList<QByteArray>& items, int batchSize);
    // The dump a phone sends for the built-in service of that name, from its
    // item lines: the count each service announces, and the contacts header
    // from the device description ("key=value;" pairs).
    static SimBackupDump forService(const QString& service, const QList<QByteArray>& items, int batchSize,
                                    const QString& deviceInfo);
    // The item lines of a fixture file.
    static QList<QByteArray> readFixture(const QString& path);
    // The built-in service: serves the session's fixture file.
    static void serveFixture(SimSession& session);
};
