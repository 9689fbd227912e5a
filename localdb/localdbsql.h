#pragma once
// Internal to the local stores: SQL text helpers.
#include <QString>

namespace localdbsql {

// A LIKE pattern (used with ESCAPE '\') that matches text itself with ASCII
// letters in any case: "%", "_" and "\" lose their wildcard meaning.
inline QString likeLiteral(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return text;
}

}  // namespace localdbsql
