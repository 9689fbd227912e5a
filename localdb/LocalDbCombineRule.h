#pragma once
#include "AbsContactCombineRule.h"

// The rule of local databases, Android device caches and every backup or
// transfer into a contacts database.
class LocalDbCombineRule : public AbsContactCombineRule {
public:
    QStringList identityFields(int kind) const override;
    QStringList matchFields(int kind) const override;
    QStringList compareFields(int kind) const override;
    QStringList mergeFields(int kind, bool* single) const override;
};
