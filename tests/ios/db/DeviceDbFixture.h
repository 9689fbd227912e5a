#pragma once
// Device databases built by the tests from the device's schemas, and what
// the readers must leave as it was.
#include "ScopedTimeZone.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace devicedbfixture {

// Creates path (and its folder) and runs the script on it.
inline void makeDb(const QString& path, const QString& script) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    QString error;
    ASSERT_EQ(db.exec(script, error), 0) << error.toStdString();
}

// Every file below folder with the MD5 of its bytes.
inline QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
    }
    return files;
}

}  // namespace devicedbfixture
