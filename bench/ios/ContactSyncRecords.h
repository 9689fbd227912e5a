#pragma once
// The contacts of the sync benchmarks: kContacts contacts of six records
// each (the contact, two phone numbers, an e-mail address, a web address and
// a street address), in batches of kContactSyncBatch records, each batch
// the records dictionary of one "SDMessageProcessChanges" of the device.
#include "CFType.h"

#include <QList>

inline constexpr int kContacts = 5000;
inline constexpr int kContactSyncBatch = 250;

QList<CFType> contactSyncBatches();
