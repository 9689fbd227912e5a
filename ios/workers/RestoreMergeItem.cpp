#include "RestoreMergeItem.h"

#include "core/MsgOrder.h"

namespace {

bool keepsStoredOrder(const RestoreMergeItem& item) { return item.sourceRowid > 0 && !item.salvaged; }

// Whether m, which follows p in date order, was stored shortly before p in
// the same database.
bool storedBefore(const RestoreMergeItem& m, const RestoreMergeItem& p) {
    return m.fromDevice == p.fromDevice && keepsStoredOrder(m) && keepsStoredOrder(p) &&
           msgStoredShortlyBefore(m.sourceRowid, m.date, p.sourceRowid, p.date);
}

}  // namespace

bool restoreMergeLessThan(const RestoreMergeItem& a, const RestoreMergeItem& b) {
    if (a.date != b.date)
        return a.date < b.date;
    if (a.fromDevice != b.fromDevice)
        return a.fromDevice;
    if (a.sourceRowid != b.sourceRowid)
        return a.sourceRowid < b.sourceRowid;
    return !a.salvaged && b.salvaged;
}

void sortRestoreMerge(QList<RestoreMergeItem>& items) { sortInStoredOrder(items, restoreMergeLessThan, storedBefore); }
