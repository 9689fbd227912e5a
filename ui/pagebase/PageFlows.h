#pragma once
// Steps every data page takes the same way: deleting records from its local
// database, and settling the file an export writes.
#include <QString>

#include <functional>

class Transactional;

// Runs remove inside one TransactionGuard of store: committed when remove
// returns true, rolled back when it returns false or throws; what it threw
// (the commit's failure too) is shown in the error box. True when committed.
bool deleteInOneTransaction(Transactional& store, const std::function<bool()>& remove);

// The file an export writes, given the save dialog's answer and the file
// that the page made of it (a suffix appended, say). When that is another
// file that exists, the dialog never asked about it: it is replaced only
// after a Yes to question ("%1" the file's name). Empty when the user said No.
QString confirmExportPath(const QString& answer, const QString& path, const QString& question);
