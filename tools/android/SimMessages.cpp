/*
 * Runs both directions of the simulated phone's message service over a SimSession. Backup plays a
 * SimMessageDump, taken from setDump or built from the fixture, as counted batches, and sends
 * attachments only after the computer answers "1". Restore sends the default-app answer, then
 * reads batches, parsing each six-field "$sms:" line and its Base64 parts into received_ and
 * recording how many messages each batch held. All settings and results sit behind mutex_, which
 * is held only for short copies, so the session's blocking reads and writes never run under it.
 */
#include "SimMessages.h"

#include "SimBackupDump.h"
#include "SimCompanionApp.h"
#include "SimSession.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <chrono>
#include <thread>

namespace {

// The attachment count of an "$sms:" line (field 6), 0 when absent.
int partCount(const QByteArray& smsLine) {
    // mid(5) drops "$sms:", and the count is at index 6: "$sms:1,1,a,b,c,d,2" gives 2. A line with
    // only six fields, or a non-number there, gives 0.
    const QList<QByteArray> fields = smsLine.mid(5).split(',');
    return fields.size() > 6 ? fields[6].toInt() : 0;
}

// Always throws. The computer is told the reason unless the offending line is itself an "$error:",
// so an error is never answered with another. The quoted line is cut to 200 bytes.
[[noreturn]] void refuse(SimSession& s, const QByteArray& line, const char* wanted) {
    const QString why = QStringLiteral("unexpected [%1], wanted %2").arg(QString::fromLatin1(line.left(200)),
                                                                       QString::fromLatin1(wanted));
    if (!line.startsWith("$error:"))
        s.sendError(why);
    throw SimError(why);
}

}  // namespace

SimPhoneMessage SimPhoneMessage::sms(qint64 msSince1970, int direction, const QString& address,
                                     const QString& contactName, const QString& body, const QString& subject,
                                     QList<SimMessagePart> parts) {
    SimPhoneMessage m;
    // Fields go in wire order, with the part count taken from parts, so the count always matches;
    // with no parts the line ends in ",0" and play sends no attachments.
    m.line = "$sms:" + QByteArray::number(msSince1970) + ',' + QByteArray::number(direction) + ',' +
             SimSession::field(address) + ',' + SimSession::field(contactName) + ',' + SimSession::field(body) + ',' +
             SimSession::field(subject) + ',' + QByteArray::number(parts.size());
    m.parts = std::move(parts);
    return m;
}

SimMessagePart SimPhoneMessage::part(const QByteArray& mime, const QByteArray& name, const QByteArray& data) {
    // Mime and name are joined with a comma as given, without encoding.
    return {"$atta:" + mime + ',' + name, data};
}

void SimMessageDump::play(SimSession& s) const {
    for (const QByteArray& line : countLines)
        s.sendLine(line);
    int dataLines = 0;
    for (const QList<SimPhoneMessage>& batch : batches) {
        s.sendLine("$batch:");
        for (const SimPhoneMessage& m : batch) {
            s.sendLine(m.line);
            // The exchange follows the count written in the line, not the size of parts. A message
            // with a count of 0 gets no "0"/"1" answer from the computer.
            if (partCount(m.line) <= 0)
                continue;
            const QByteArray answer = s.readLine();
            if (answer == "0")
                continue;
            if (answer != "1")
                refuse(s, answer, "0 or 1");
            for (const SimMessagePart& part : m.parts) {
                s.sendLine(part.header);
                // Each part is cut into dataLineBytes slices before Base64; an empty part sends
                // only its header and ".".
                for (qsizetype at = 0; at < part.data.size(); at += dataLineBytes) {
                    // dataLines counts across the whole dump, so the stall happens once, before
                    // the data line with that 0-based number, and the default -1 never matches.
                    // The wait is split into 20 ms sleeps so that a stopping app cuts it short;
                    // stallMs 50 sleeps three times.
                    if (dataLines++ == stallAfterDataLines)
                        for (int waited = 0; waited < stallMs && !s.app().stopping(); waited += 20)
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    s.sendLine(part.data.mid(at, dataLineBytes).toBase64());
                }
                s.sendLine(".");
                // The next part header is sent only after the computer's "." for this part.
                s.expectExactly(".");
            }
        }
        s.sendLine("$end:");
        // The next batch starts only after this batch's "$end:" is answered exactly "$batch:".
        s.expectExactly("$batch:");
    }
    s.sendLine("$bye:");
    s.expectExactly("$bye:");
}

SimMessageDump SimMessageDump::of(const QList<SimPhoneMessage>& messages, int batchSize) {
    SimMessageDump dump;
    dump.countLines = {"$count:" + QByteArray::number(messages.size())};
    // A batch size below 1 counts as 1. Five messages make five batches with batchSize 0 and 2, 2,
    // 1 with batchSize 2; no messages give "$count:0" and no batches.
    const int size = qMax(1, batchSize);
    for (qsizetype at = 0; at < messages.size(); at += size)
        dump.batches << messages.mid(at, size);
    return dump;
}

QList<SimPhoneMessage> SimMessageDump::readFixture(const QDir& fixtureDir) {
    QList<SimPhoneMessage> messages;
    const QDir parts(fixtureDir.filePath(QStringLiteral("mms2")));
    for (const QByteArray& line : SimBackupDump::readFixture(fixtureDir.filePath(QStringLiteral("mms2.txt")))) {
        if (line.startsWith("$sms:")) {
            messages << SimPhoneMessage{line, {}};
        } else if (line.startsWith("$atta:") && !messages.isEmpty()) {
            // The name is whatever follows the first comma; with no comma, indexOf gives -1 and
            // the whole line is taken.
            const QString name = QString::fromUtf8(line.mid(line.indexOf(',') + 1));
            QByteArray data;
            QFile f(parts.filePath(name));
            // A name with a slash, or a missing or unreadable file, still adds the part, with
            // empty data.
            if (!name.contains(QLatin1Char('/')) && QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly))
                data = f.readAll();
            messages.last().parts << SimMessagePart{line, data};
        }
    }
    return messages;
}

void SimMessages::setDump(std::optional<SimMessageDump> dump) {
    QMutexLocker lock(&mutex_);
    dump_ = std::move(dump);
}

void SimMessages::setDefaultAppAnswer(int n) {
    QMutexLocker lock(&mutex_);
    defaultAppAnswer_ = n;
}

void SimMessages::setFailAfter(int messages, const QString& text) {
    QMutexLocker lock(&mutex_);
    failAfter_ = messages;
    failText_ = text;
}

// Returns a copy, so a caller can read while a session is still adding messages.
QList<SimReceivedMessage> SimMessages::received() const {
    QMutexLocker lock(&mutex_);
    return received_;
}

QList<int> SimMessages::batchSizes() const {
    QMutexLocker lock(&mutex_);
    return batchSizes_;
}

bool SimMessages::defaultAppSwitched() const {
    QMutexLocker lock(&mutex_);
    return defaultAppSwitched_;
}

void SimMessages::serve(SimSession& s) {
    if (s.scheme() == QLatin1String("restore"))
        restore(s);
    else
        backup(s);
}

void SimMessages::backup(SimSession& s) {
    // The dump is copied under the lock, so play, which blocks on the session, runs without
    // holding it.
    std::optional<SimMessageDump> dump;
    {
        QMutexLocker lock(&mutex_);
        dump = dump_;
    }
    // Without a dump set, the fixture is read again on every backup and batched by the app's batch
    // size.
    if (!dump)
        dump = SimMessageDump::of(SimMessageDump::readFixture(s.fixtureDir()), s.app().batchSize());
    dump->play(s);
}

// Sends the reply unless failAfter_ is set and `whole` has reached it; then the configured text
// goes out as "$error:" and the service throws. With failAfter_ 2, the first reply after the
// second message is complete fails, whether that is a part's "." or a batch's "$batch:".
void SimMessages::answer(SimSession& s, const QByteArray& line, int whole) {
    QString failure;
    {
        QMutexLocker lock(&mutex_);
        if (failAfter_ >= 0 && whole >= failAfter_)
            failure = failText_;
    }
    if (failure.isNull()) {
        s.sendLine(line);
        return;
    }
    s.sendError(failure);
    throw SimError(failure);
}

SimReceivedPart SimMessages::receivePart(SimSession& s, const QByteArray& header) {
    SimReceivedPart part;
    // mid(6) drops "$atta:". The mime runs up to the first comma and the name is the rest, so
    // "image/png,a,b.png" gives the name "a,b.png". Without a comma, the mime is the whole field
    // and the name is null.
    const QByteArray fields = header.mid(6);
    const qsizetype comma = fields.indexOf(',');
    part.mime = QString::fromUtf8(fields.left(comma));
    part.name = comma < 0 ? QString() : QString::fromUtf8(fields.mid(comma + 1));
    for (;;) {
        const QByteArray line = s.readLine();
        if (line == ".")
            return part;
        // A command line inside the data is refused. Any other line is Base64-decoded, and its
        // decoded size is recorded per line so tests can see how the computer split the part.
        if (line.startsWith('$'))
            refuse(s, line, "a data line or .");
        const QByteArray bytes = QByteArray::fromBase64(line);
        part.lineBytes << bytes.size();
        part.data += bytes;
    }
}

void SimMessages::restore(SimSession& s) {
    int defaultApp = 0;
    {
        QMutexLocker lock(&mutex_);
        defaultApp = defaultAppAnswer_;
    }
    s.sendCommand("$defsmsapp:", QByteArray::number(defaultApp));
    // Only a nonzero answer waits for the computer's "$defsmsapp:" and records the switch.
    if (defaultApp != 0) {
        s.expectExactly("$defsmsapp:");
        QMutexLocker lock(&mutex_);
        defaultAppSwitched_ = true;
    }
    // Counts the messages received with all their parts, across batches; answer uses it to decide
    // when to fail.
    int whole = 0;
    for (;;) {
        const QByteArray line = s.readLine();
        if (line == "$bye:")
            return;
        if (line != "$batch:")
            refuse(s, line, "$batch: or $bye:");
        int inBatch = 0;
        for (;;) {
            const QByteArray item = s.readLine();
            if (item == "$end:") {
                {
                    QMutexLocker lock(&mutex_);
                    // The batch size is recorded before the reply, so it is kept even when answer
                    // throws.
                    batchSizes_ << inBatch;
                }
                answer(s, "$batch:", whole);
                break;
            }
            if (!item.startsWith("$sms:"))
                refuse(s, item, "$sms: or $end:");
            const QList<QByteArray> f = item.mid(5).split(',');
            // Restore lines carry six fields, without the contact name that backup's seven-field
            // lines have; any other count is refused.
            if (f.size() != 6)
                refuse(s, item, "six fields");
            SimReceivedMessage m;
            m.line = item;
            m.msSince1970 = f[0].toLongLong();
            m.direction = f[1].toInt();
            m.address = SimSession::unfield(f[2]);
            m.body = SimSession::unfield(f[3]);
            m.subject = SimSession::unfield(f[4]);
            const int count = f[5].toInt();
            {
                QMutexLocker lock(&mutex_);
                // The message is stored before its parts arrive, and each part is appended to the
                // last message once it has been read.
                received_ << m;
            }
            ++inBatch;
            for (int i = 0; i < count; ++i) {
                // Each part must start with "$atta:" and is acknowledged with "." after its
                // closing "." line.
                const SimReceivedPart part = receivePart(s, s.expect("$atta:"));
                {
                    QMutexLocker lock(&mutex_);
                    received_.last().parts << part;
                }
                answer(s, ".", whole);
            }
            ++whole;
        }
    }
}
