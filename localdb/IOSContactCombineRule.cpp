#include "IOSContactCombineRule.h"

#include "CombineRuleTable.h"

using combinerule::iosKeys;

QStringList IOSContactCombineRule::identityFields(int kind) const { return iosKeys(kind).identity; }
QStringList IOSContactCombineRule::matchFields(int kind) const { return iosKeys(kind).match; }
QStringList IOSContactCombineRule::compareFields(int kind) const { return iosKeys(kind).compare; }
QStringList IOSContactCombineRule::mergeFields(int kind, bool* single) const {
    *single = iosKeys(kind).single;
    return iosKeys(kind).merge;
}
