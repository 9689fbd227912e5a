#pragma once
#include "AbsContactCombineRule.h"

// The rule of an iOS device's contacts cache: no group memberships, no custom
// instant-messaging protocol, one note, and events and relations matched by
// their type code as well.
class IOSContactCombineRule : public AbsContactCombineRule {
public:
    QStringList identityFields(int kind) const override;
    QStringList matchFields(int kind) const override;
    QStringList compareFields(int kind) const override;
    QStringList mergeFields(int kind, bool* single) const override;
};
