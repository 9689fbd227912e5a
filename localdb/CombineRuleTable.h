#pragma once
// Internal to the combine rules: the per-kind key lists as one table.
#include <QStringList>

namespace combinerule {

struct KindKeys {
    QStringList identity;
    QStringList match;
    QStringList compare;
    QStringList merge;
    bool single = false;
};

// The local-database rule's keys of kind; empty for 1 and outside 2 to 13.
const KindKeys& localKeys(int kind);
// The iOS rule's keys of kind.
const KindKeys& iosKeys(int kind);

}  // namespace combinerule
