#pragma once
// The phone's side of a "restore" service of the simulated companion app:
// batches of item lines from the computer ("$batch:", lines, "$end:"), each
// answered with "$batch:", until "$bye:". A line the service does not know
// ends the session with "$error:", as the app does.
//
// On the contacts service the answer names the ids the phone gave the new
// rows, "sent=>phone" joined by ";": a name line whose row key is negative
// (a contact new to the phone) gets new contact keys and a new row key; any
// other entity line with a negative row key keeps its contact keys and gets a
// new row key. Deletions and "$ungroup:" lines are answered with nothing.
//
// The built-in restore services ("calls", "bookmarks", "calendars",
// "playlists", "contacts") play a default sink; ids count on per app.
// Tests script answers, failures and stalls per batch with setService.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>

class SimSession;

// The phone's id counters: contact keys come in pairs (contact, raw contact).
struct SimPhoneIds {
    QMutex mutex;
    qint64 nextContactKey = 401;
    qint64 nextRowKey = 9000;
};

struct SimRestoreSink {
    // Whole answer lines by batch index (from 0), e.g. "$batch:" or "$error:..."
    // (a Base64 text); other batches get the automatic answer.
    QMap<int, QByteArray> answers;
    // Sends nothing for stallMs (or until the app stops) before answering
    // this batch.
    int stallAtBatch = -1;
    int stallMs = 0;

    void play(SimSession& session, SimPhoneIds& ids) const;

    // The automatic answer to one batch of the service's lines.
    static QByteArray answerFor(const QString& service, const QList<QByteArray>& lines, SimPhoneIds& ids);
    // The item commands a restore service accepts; empty for an unknown one.
    static QList<QByteArray> itemCommands(const QString& service);
};
