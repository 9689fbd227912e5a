// Phone-supplied item lines of the backup services: every line parser, and
// the calendar collector over a stream of lines.
#include "android/CalendarCollector.h"
#include "android/backuplines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    CalendarCollector collector;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.mid(1).split(QLatin1Char(','));
        backuplines::parseCall(fields);
        backuplines::parseBookmark(fields);
        backuplines::parsePlaylist(fields);
        backuplines::calendarTotal(line);
        // The first character picks the kind of calendar line.
        switch (line.isEmpty() ? 0 : line[0].unicode() % 3) {
        case 0: collector.addCalendar(fields); break;
        case 1: collector.addEvent(fields); break;
        default: collector.addReminder(fields); break;
        }
    }
    collector.calendars();
    return 0;
}
