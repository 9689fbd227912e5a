#include "LocalDbCombineRule.h"

#include "CombineRuleTable.h"

using combinerule::localKeys;

QStringList LocalDbCombineRule::identityFields(int kind) const { return localKeys(kind).identity; }
QStringList LocalDbCombineRule::matchFields(int kind) const { return localKeys(kind).match; }
QStringList LocalDbCombineRule::compareFields(int kind) const { return localKeys(kind).compare; }
QStringList LocalDbCombineRule::mergeFields(int kind, bool* single) const {
    *single = localKeys(kind).single;
    return localKeys(kind).merge;
}
