#pragma once
#include "AbsDb.h"
#include "CountryRow.h"

#include <QString>

class Sqlite3Cursor;

// The country library over "countries.db" in the data root, copied there
// from the resources at the first open. One object per job, made for the
// mobile country code of the phone in hand; it opens on the first look-up and
// only reads. Each object is used by the thread that created it; objects on
// other threads may open the same file at the same time.
// Failures (missing resource, failed copy, SQLite errors) throw std::exception.
class CountryLibDb : public AbsDb {
public:
    explicit CountryLibDb(const QString& mcc);
    ~CountryLibDb() override;

    // Copies the resource into the data root when the file is missing (once,
    // even when several threads open at the same moment), opens the file and
    // loads the country of mcc. Does nothing when already open.
    void open() override;

    // The country of mcc (empty when the code has no row); valid while the
    // object lives.
    const CountryRow& currentCountry();
    // The country of a mobile country code, or a copy of the current country
    // when there is none; *found (when given) tells which.
    CountryRow findByMcc(const QString& mcc, bool* found = nullptr);
    // The country of a two-letter code in any case, else as findByMcc.
    CountryRow findByCode(const QString& code, bool* found = nullptr);

    // The row under the cursor of a query on table countries.
    static CountryRow readRow(const Sqlite3Cursor& cursor);

    const QString& mobileCountryCode() const { return mcc; }

private:
    CountryRow lookup(const Sqlite3Sql& sql, bool* found);

    QString mcc;
    CountryRow current;
};
