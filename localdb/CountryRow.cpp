#include "CountryRow.h"

#include <QStringList>

QString CountryRow::anchoredPattern(const QString& r1) {
    if (r1.isEmpty())
        return {};
    return QStringLiteral("^(?:") + r1 + QStringLiteral(")$");
}

bool CountryRow::isValidLength(int length) const {
    const QStringList parts = numc.split(QLatin1Char(','));
    for (const QString& part : parts) {
        if (part.toInt() == length)  // a part that is not a number counts as 0
            return true;
    }
    return false;
}

bool CountryRow::matchesPattern(const QString& number) const {
    if (pattern.isEmpty())
        return false;
    if (rePattern_ != pattern || !re_.isValid()) {
        re_ = QRegularExpression(pattern);
        re_.optimize();
        rePattern_ = pattern;
    }
    return re_.isValid() && re_.match(number).hasMatch();
}

QString CountryRow::toInternational(QString number) const {
    static const QRegularExpression kLetters(QStringLiteral("[a-zA-Z@]"));
    static const QRegularExpression kNoise(QStringLiteral("[^0-9+]"));
    if (number.contains(kLetters))
        return number.toLower();
    number.remove(kNoise);
    // Nothing to put a country code in front of: "+" alone would be no number.
    if (number.isEmpty() || number.contains(QLatin1Char('+')))
        return number;
    const int len = int(number.size());
    if (isValidLength(len) && matchesPattern(number))
        return QLatin1Char('+') + pnum + number;
    if (number.startsWith(QLatin1Char('0'))) {
        const QString national = number.mid(1);
        if (isValidLength(len - 1) && matchesPattern(national))
            return QLatin1Char('+') + pnum + national;
    }
    if (!pnum.isEmpty() && number.startsWith(pnum) && isValidLength(len - int(pnum.size())))
        return QLatin1Char('+') + number;
    return number;
}
