#pragma once
// Restores run like loaders (LoaderHarness.h) against the simulated app's
// restore services; these helpers read what the phone received.
#include "LoaderHarness.h"
#include "SimRestoreSink.h"

#include <QStringList>

#include <memory>

namespace restoretest {

// The received lines as batch shapes: "batch n" per batch of n item lines
// (the "$reminder:" lines of events not counted), "bye" for "$bye:", other
// lines as they stand.
inline QStringList shape(const QStringList& lines) {
    QStringList out;
    int items = -1;
    for (const QString& line : lines) {
        if (line == QLatin1String("$batch:"))
            items = 0;
        else if (line == QLatin1String("$end:") && items >= 0) {
            out << QStringLiteral("batch %1").arg(items);
            items = -1;
        } else if (items >= 0) {
            items += line.startsWith(QLatin1String("$reminder:")) ? 0 : 1;
        } else
            out << (line == QLatin1String("$bye:") ? QStringLiteral("bye") : line);
    }
    return out;
}

// The item lines the phone received, without the batch lines.
inline QStringList items(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines)
        if (line != QLatin1String("$batch:") && line != QLatin1String("$end:") && line != QLatin1String("$bye:"))
            out << line;
    return out;
}

class RestoreTest : public loadertest::LoaderTest {
protected:
    // Plays sink on the restore service (ids counted from 401 and 9000).
    void serveRestore(const QString& service, SimRestoreSink sink) {
        sim.setService(QStringLiteral("restore/") + service,
                       [sink, ids = ids](SimSession& s) { sink.play(s, *ids); });
    }
    // Everything received on service, once the app has read `last` `times`
    // times (or after 5 s).
    QStringList receivedThrough(const QString& service, const QString& last = QStringLiteral("$bye:"),
                                qsizetype times = 1) const {
        return receivedUntil(service, last, times);
    }
    std::shared_ptr<SimPhoneIds> ids = std::make_shared<SimPhoneIds>();
};

}  // namespace restoretest
