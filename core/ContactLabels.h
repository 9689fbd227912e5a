#pragma once
// English labels of the contact type codes ("data2"; for instant messaging
// also the protocol code "data5"). Each table maps code -> label in ascending
// code order; a code the table lacks has no label (value() yields empty text).
// Code 0 is "Other" everywhere. The labels are literals, not translation keys.
//
// Each table is built once on first use (thread-safe) and is read-only after.
#include <QMap>
#include <QString>

namespace pim {

const QMap<int, QString>& phoneTypeLabels();
const QMap<int, QString>& emailTypeLabels();
const QMap<int, QString>& nicknameTypeLabels();
const QMap<int, QString>& eventTypeLabels();
const QMap<int, QString>& imTypeLabels();
const QMap<int, QString>& imProtocolLabels();
const QMap<int, QString>& organizationTypeLabels();
const QMap<int, QString>& relationTypeLabels();
const QMap<int, QString>& addressTypeLabels();
const QMap<int, QString>& websiteTypeLabels();

}  // namespace pim
