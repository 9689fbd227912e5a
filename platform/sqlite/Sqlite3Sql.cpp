#include "Sqlite3Sql.h"

Sqlite3Sql& Sqlite3Sql::appendSql(const QString& sql) {
    sql_ += sql;
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addIntParam(int v) {
    params_.append(QVariant(v));
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addInt64Param(qint64 v) {
    params_.append(QVariant(qlonglong(v)));
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addDoubleParam(double v) {
    params_.append(QVariant(v));
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addTextParam(const QString& v) {
    params_.append(QVariant(v.isNull() ? QString(QLatin1String("")) : v));
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addBlobParam(const QByteArray& v) {
    params_.append(QVariant(v.isNull() ? QByteArray("") : v));
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addNullParam() {
    params_.append(QVariant());
    return *this;
}

Sqlite3Sql& Sqlite3Sql::addParam(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return addNullParam();
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return addIntParam(v.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return addInt64Param(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return addDoubleParam(v.toDouble());
    case QMetaType::QByteArray:
        return addBlobParam(v.toByteArray());
    default:
        return addTextParam(v.toString());
    }
}
