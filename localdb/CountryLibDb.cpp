#include "CountryLibDb.h"

#include "core/FileUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <stdexcept>

namespace {

const char kResource[] = ":/res/countries.db";

// Steps 1 and 2 of opening: the data root's copy, made from the resource when
// missing. The guard keeps two threads from copying at once; the copy is
// written beside the target and renamed into place, so no reader ever sees a
// half-written file.
QString ensureCountriesFile() {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString path = appDataDir().filePath(QStringLiteral("countries.db"));
    if (QFileInfo::exists(path))
        return path;
    QFile res(QString::fromLatin1(kResource));
    if (!res.open(QIODevice::ReadOnly))
        throw std::runtime_error("can not find :res/countries.db.");
    const QByteArray bytes = res.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        throw std::runtime_error(
            QStringLiteral("can not create %1. %2").arg(path, out.errorString()).toUtf8().toStdString());
    }
    return path;
}

}  // namespace

CountryLibDb::CountryLibDb(const QString& mcc) : mcc(mcc) {}

CountryLibDb::~CountryLibDb() = default;

void CountryLibDb::open() {
    if (isOpen())
        return;
    const QString path = ensureCountriesFile();
    openThrow(path, Sqlite3DB::ReadWrite);
    Sqlite3Sql sql("select c.* from mmc_sn as m inner join countries as c on m.[sn] = c.sn and m.mmc=?");
    sql.addTextParam(mcc);
    Sqlite3Cursor c = queryThrow(sql);
    if (c.moveNext())
        current = readRow(c);
}

const CountryRow& CountryLibDb::currentCountry() {
    open();
    return current;
}

CountryRow CountryLibDb::lookup(const Sqlite3Sql& sql, bool* found) {
    Sqlite3Cursor c = queryThrow(sql);
    const bool hit = c.moveNext();
    if (found)
        *found = hit;
    return hit ? readRow(c) : current;
}

CountryRow CountryLibDb::findByMcc(const QString& code, bool* found) {
    open();
    Sqlite3Sql sql("select c.* from mmc_sn as m inner join countries as c on m.[sn] = c.sn and m.mmc=?");
    sql.addTextParam(code);
    return lookup(sql, found);
}

CountryRow CountryLibDb::findByCode(const QString& code, bool* found) {
    open();
    Sqlite3Sql sql("select * from countries where sn=?");
    sql.addTextParam(code.toUpper());
    return lookup(sql, found);
}

CountryRow CountryLibDb::readRow(const Sqlite3Cursor& c) {
    CountryRow row;
    row.sn = c.getText(QStringLiteral("sn"));
    row.ln = c.getText(QStringLiteral("ln"));
    row.mmc = c.getText(QStringLiteral("mmc"));
    row.n = c.getText(QStringLiteral("n"));
    row.numc = c.getText(QStringLiteral("numc"));
    row.pnum = c.getText(QStringLiteral("pnum"));
    row.pattern = CountryRow::anchoredPattern(c.getText(QStringLiteral("r1")));
    return row;
}
