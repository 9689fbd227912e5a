#pragma once
// The phone's side of the companion app's "mms2" service, both ways.
//
// Backup (the computer loads): "$count:", then batches of "$sms:" lines; after
// a line whose attachment count (field 6) is above 0 the phone waits for the
// computer's "0" (skip them) or "1" (send them), and sends each part as
// "$atta:mime,name", its bytes as Base64 data lines, and ".", waiting for the
// computer's "." after each. Each batch ends with "$end:" (answered
// "$batch:"), the dump with "$bye:" (answered "$bye:").
//
// Restore (the computer writes): "$defsmsapp:N" first; with N other than 0
// the app must become the default messaging app and waits for the computer's
// "$defsmsapp:". Then batches: "$batch:", "$sms:" lines of six fields, each
// followed by its attachments ("$atta:mime,name", data lines, "." answered
// with "."), "$end:" answered with "$batch:"; "$bye:" ends. Every message
// received is kept, with its parts' bytes.
//
// The built-in backup side serves the fixture file "mms2.txt": "$sms:" lines
// exactly as on the wire, each followed by its "$atta:" lines ("#" lines are
// comments); a part's bytes are the fixture file "mms2/<name>".
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

class SimSession;

struct SimMessagePart {
    QByteArray header;  // "$atta:mime,name" as sent
    QByteArray data;
};

struct SimPhoneMessage {
    QByteArray line;  // "$sms:..." as sent
    QList<SimMessagePart> parts;

    // A well-formed message: the seven fields, the attachment count being
    // the number of parts.
    static SimPhoneMessage sms(qint64 msSince1970, int direction, const QString& address, const QString& contactName,
                               const QString& body, const QString& subject = {}, QList<SimMessagePart> parts = {});
    static SimMessagePart part(const QByteArray& mime, const QByteArray& name, const QByteArray& data);
};

struct SimMessageDump {
    QList<QByteArray> countLines;  // sent before the first batch
    QList<QList<SimPhoneMessage>> batches;
    qsizetype dataLineBytes = 48 * 1024;  // part bytes per data line
    // A stalled phone: after this many data lines (over all parts) it sends
    // nothing for stallMs, or until the app stops.
    int stallAfterDataLines = -1;
    int stallMs = 0;

    void play(SimSession& session) const;
    // The messages in batches of batchSize, announced with their number.
    static SimMessageDump of(const QList<SimPhoneMessage>& messages, int batchSize);
    // The messages of fixtureDir's "mms2.txt".
    static QList<SimPhoneMessage> readFixture(const QDir& fixtureDir);
};

struct SimReceivedPart {
    QString mime;
    QString name;
    QByteArray data;
    QList<qsizetype> lineBytes;  // decoded bytes of each data line
};

struct SimReceivedMessage {
    QByteArray line;
    qint64 msSince1970 = 0;
    int direction = 0;
    QString address;
    QString body;
    QString subject;
    QList<SimReceivedPart> parts;
};

class SimMessages {
public:
    // What the backup side serves; without one, the fixture in batches of
    // the app's batch size.
    void setDump(std::optional<SimMessageDump> dump);
    // The number after "$defsmsapp:" (0: the app is the default messaging app).
    void setDefaultAppAnswer(int n);
    // The restore side fails with "$error:" text where it next answers, once
    // it has received this many messages whole (-1: never).
    void setFailAfter(int messages, const QString& text);

    QList<SimReceivedMessage> received() const;
    // Messages per batch received, in order.
    QList<int> batchSizes() const;
    // The computer sent "$defsmsapp:".
    bool defaultAppSwitched() const;

    // The service; the session's scheme chooses the side.
    void serve(SimSession& session);

private:
    void backup(SimSession& session);
    void restore(SimSession& session);
    SimReceivedPart receivePart(SimSession& session, const QByteArray& header);
    void answer(SimSession& session, const QByteArray& line, int whole);

    mutable QMutex mutex_;
    std::optional<SimMessageDump> dump_;
    int defaultAppAnswer_ = 0;
    int failAfter_ = -1;
    QString failText_;
    QList<SimReceivedMessage> received_;
    QList<int> batchSizes_;
    bool defaultAppSwitched_ = false;
};
