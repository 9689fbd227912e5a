/*
 * Plays the phone's side of the generic restore services. play reads each batch, checks every item
 * line against the service's commands, stalls once if asked, and replies with a canned answer or
 * with answerFor's. For contacts, the reply maps each new entity id to keys drawn from the shared
 * SimPhoneIds counters under their mutex, so keys stay unique for as long as those counters are
 * shared. After an "$error:" reply, play returns.
 */
#include "SimRestoreSink.h"

#include "SimCompanionApp.h"
#include "SimSession.h"

#include <QMutexLocker>
#include <QString>

#include <chrono>
#include <thread>

namespace {

// Matches by prefix, so "$event:..." matches "$event:"; an empty list matches nothing.
bool isCommand(const QByteArray& line, const QList<QByteArray>& commands) {
    for (const QByteArray& command : commands)
        if (line.startsWith(command))
            return true;
    return false;
}

// The four numbers of "kind/contact/second/row", or false.
bool entityId(const QByteArray& id, QList<qint64>& parts) {
    // "1/-5/-6/-1" gives {1,-5,-6,-1}. Any count other than four, or a non-number anywhere,
    // returns false, and parts may be left half-filled.
    const QList<QByteArray> numbers = id.split('/');
    if (numbers.size() != 4)
        return false;
    parts.clear();
    for (const QByteArray& n : numbers) {
        bool ok = false;
        parts << n.toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// Any other service gets an empty list, so play refuses its first item line.
QList<QByteArray> SimRestoreSink::itemCommands(const QString& service) {
    if (service == QLatin1String("calls"))
        return {"$call:"};
    if (service == QLatin1String("bookmarks"))
        return {"$bookmark:"};
    if (service == QLatin1String("calendars"))
        return {"$event:", "$reminder:"};
    if (service == QLatin1String("playlists"))
        return {"$playlist:"};
    if (service == QLatin1String("contacts"))
        return {"$ent:", "$del:", "$ungroup:"};
    return {};
}

// Only "$ent:" lines with a valid id and a negative row get a mapping, joined by ';' right after
// "$batch:". With nextContactKey 100 and nextRowKey 500, "$ent:1/-3/-4/-1,..." then
// "$ent:2/-3/-4/-2,..." answer "$batch:1/-3/-4/-1=>1/100/101/500;2/-3/-4/-2=>2/100/101/501".
QByteArray SimRestoreSink::answerFor(const QString& service, const QList<QByteArray>& lines, SimPhoneIds& ids) {
    QByteArray answer = "$batch:";
    if (service != QLatin1String("contacts"))
        return answer;
    QMutexLocker lock(&ids.mutex);
    // A new contact's later lines in the same batch name it by its local keys.
    QMap<qint64, QPair<qint64, qint64>> newContacts;
    QList<QByteArray> mappings;
    for (const QByteArray& line : lines) {
        const QByteArray payload = line.mid(5);
        const QByteArray sent = payload.left(payload.indexOf(','));
        QList<qint64> id;
        if (!line.startsWith("$ent:") || !entityId(sent, id) || id[3] >= 0)
            continue;
        QPair<qint64, qint64> keys{id[1], id[2]};
        // Only kind 1 opens a new contact. A line of another kind for a contact not yet seen in
        // the batch keeps its own contact numbers as keys.
        if (id[0] == 1 && !newContacts.contains(id[1])) {
            keys = {ids.nextContactKey, ids.nextContactKey + 1};
            ids.nextContactKey += 2;
            newContacts.insert(id[1], keys);
        } else if (newContacts.contains(id[1])) {
            keys = newContacts.value(id[1]);
        }
        mappings << sent + "=>" + QByteArray::number(id[0]) + '/' + QByteArray::number(keys.first) + '/' +
                        QByteArray::number(keys.second) + '/' + QByteArray::number(ids.nextRowKey++);
    }
    return answer + mappings.join(';');
}

void SimRestoreSink::play(SimSession& s, SimPhoneIds& ids) const {
    const QList<QByteArray> commands = itemCommands(s.service());
    for (int batch = 0;; ++batch) {
        const QByteArray opening = s.readLine();
        if (opening == "$bye:")
            return;
        if (opening != "$batch:") {
            s.sendError(QStringLiteral("unexpected [%1], wanted [$batch:]").arg(QString::fromUtf8(opening)));
            throw SimError(QStringLiteral("no batch"));
        }
        QList<QByteArray> lines;
        // Lines are gathered up to "$end:". A line that starts with none of the service's commands
        // gets an "$error:" and ends the session by throwing.
        for (QByteArray line = s.readLine(); line != "$end:"; line = s.readLine()) {
            if (!isCommand(line, commands)) {
                s.sendError(QStringLiteral("unexpected [%1] in a batch").arg(QString::fromUtf8(line)));
                throw SimError(QStringLiteral("bad item line"));
            }
            lines << line;
        }
        // Stalls once, at 0-based batch stallAtBatch, in 20 ms steps that end early when the app
        // stops.
        if (batch == stallAtBatch)
            for (int waited = 0; waited < stallMs && !s.app().stopping(); waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A canned answer for this batch index replaces answerFor, so no keys are drawn for that
        // batch.
        const QByteArray answer = answers.contains(batch) ? answers.value(batch) : answerFor(s.service(), lines, ids);
        s.sendLine(answer);
        if (answer.startsWith("$error:"))
            return;  // a phone hangs up after its error
    }
}
