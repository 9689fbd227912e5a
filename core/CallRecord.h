#pragma once
// One call history entry: the union of the columns of both generations of the
// device's call history and of calls.db (field names follow those columns).
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct _CallRecord {
    qint64 id = 0;            // row id in calls.db
    QString address;          // the other party's number or address
    QDateTime date;
    qint32 duration = 0;      // seconds
    qint32 flags = 0;         // 4 incoming, 5 outgoing, 8 missed or rejected
    QString name;
    QString country_code;
    QString network_code;
    qint32 read = 1;
    qint32 assisted = 0;
    QByteArray face_time_data;
    QString originalAddress;
    qint32 answered = 1;
    qint32 call_type = 1;
    qint32 availability = 0;
    QString device_id;
    QString cn;
    QString unique_id;
    qint64 z_pk = 0;          // 0 lets the newer device database choose
    QString person;

    // Duplicate key: lower-case hex MD5 over the low 32 bits of date in Unix
    // seconds (little-endian), the UTF-8 of address, and flags (4 bytes,
    // little-endian). Duration and every other field are left out. A null
    // date counts as second 0.
    QByteArray hash() const;
};
