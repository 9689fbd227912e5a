#pragma once
#include <QString>

// One column as PRAGMA table_info describes it.
struct _SqliteCol {
    QString name;
    QString type;
    bool notNull = false;
    bool primaryKey = false;
    bool hasDefault = false;

    // Type affinity by SQLite's rules (section 3.1 of its type documentation).
    bool isInteger() const { return type.contains(QLatin1String("INT"), Qt::CaseInsensitive); }
    bool isText() const {
        return !isInteger() && (type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive)
                                || type.contains(QLatin1String("CLOB"), Qt::CaseInsensitive)
                                || type.contains(QLatin1String("TEXT"), Qt::CaseInsensitive));
    }
    bool isBlob() const { return type.isEmpty() || type.contains(QLatin1String("BLOB"), Qt::CaseInsensitive); }
    bool isReal() const {
        return !isInteger() && !isText() && !isBlob()
            && (type.contains(QLatin1String("REAL"), Qt::CaseInsensitive)
                || type.contains(QLatin1String("FLOA"), Qt::CaseInsensitive)
                || type.contains(QLatin1String("DOUB"), Qt::CaseInsensitive));
    }
    bool isNumeric() const { return !isInteger() && !isText() && !isBlob() && !isReal(); }
};
