/*
 * Lists the phone's music tracks or ringtones by reading "$music:" lines batch by batch from the
 * service that mediaKind_ picks. Each line's comma-split fields are parsed into a track and
 * appended to tracks_ in arrival order. Unlike loadItems, it opens no transaction and writes no
 * database.
 */
#include "AndroidLoadMusicThread.h"

#include "android/medialines.h"

AndroidLoadMusicThread::AndroidLoadMusicThread(int mediaKind, const AndroidDevice* device, ProgressForm* progress,
                                               QObject* parent)
    : AndroidLoadThread(device, nullptr, progress, parent), mediaKind_(mediaKind) {}

void AndroidLoadMusicThread::load() {
    // Emptied first, so that tracks() after a rerun holds only this run's tracks.
    tracks_.clear();
    const QString prefix = QStringLiteral("$music:");
    openService(mediaKind_ == kMusic ? QStringLiteral("music") : QStringLiteral("ringtones"));
    // The total is only used in the progress text; the number of lines received is never checked
    // against it.
    const int total = countOf(expectLine(QStringLiteral("$count:")));
    checkCancelled();
    int count = 0;
    for (;;) {
        const QString line = readLine();
        if (line.startsWith(QLatin1String("$end:")))
            break;
        if (!line.startsWith(QLatin1String("$batch:")))
            refuse(QStringLiteral("invalid command($end:,$batch:),") + line);
        // The cancel test sits between batches and again after each track, so a cancel keeps the
        // tracks already appended.
        checkCancelled();
        for (;;) {
            const QString item = readLine();
            if (item.startsWith(QLatin1String("$end:")))
                break;
            if (!item.startsWith(prefix))
                refuse(QStringLiteral("invalid command($end:,$music:),") + item);
            ++count;
            reportItem(count, total, tr("Music:%1 / %2").arg(count).arg(total));
            tracks_.append(medialines::parseMusicTrack(item.mid(prefix.size()).split(QLatin1Char(','))));
            checkCancelled();
        }
        // A batch is acknowledged only after its closing "$end:" line, and only then does the next
        // "$batch:" or the final "$end:" arrive.
        send(QStringLiteral("$batch:"));
        checkCancelled();
    }
    send(QStringLiteral("$bye:"));
}
