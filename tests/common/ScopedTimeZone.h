#pragma once
// The computer's time zone for one scope, as the TZ variable sets it; the
// tests' own zone (UTC) comes back at the end.
#include <QByteArray>

#include <ctime>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : old_(qgetenv("TZ")) { set(zone); }
    ~ScopedTimeZone() { set(old_.isEmpty() ? "UTC" : old_.constData()); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    QByteArray old_;
};
