#pragma once
#include <QRegularExpression>
#include <QString>

// One country of "countries.db": a plain value. A row never loaded has all
// seven texts empty. Copies are independent; one object is used by one
// thread at a time (the compiled pattern is cached inside it).
class CountryRow {
public:
    QString sn;       // two-letter country code, upper case
    QString n;        // English name
    QString ln;       // name in the country's own language
    QString pnum;     // calling code, digits only
    QString mmc;      // mobile country codes, comma-separated
    QString numc;     // valid national mobile number lengths, comma-separated
    QString pattern;  // "^(?:r1)$", empty when the row's r1 is empty

    // number in international form: letters or "@" give the lower-cased text;
    // otherwise the digits and "+" only, with "+" and the calling code added
    // when the national number is valid for this country, or "+" added when
    // it already starts with the calling code and has a valid length after it.
    QString toInternational(QString number) const;
    // True when length equals one of the numbers in numc.
    bool isValidLength(int length) const;
    // False for an empty pattern; else whether the whole number matches.
    bool matchesPattern(const QString& number) const;

    // The pattern stored for the row expression r1: the whole expression
    // anchored, so that every top-level branch must cover the whole number.
    static QString anchoredPattern(const QString& r1);

private:
    mutable QRegularExpression re_;
    mutable QString rePattern_;
};
