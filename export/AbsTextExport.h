#pragma once
// The table behind the contact CSV and text exports: one row per contact,
// one column per field that any exported contact fills. Column names are the
// ones CSVImport reads back. A second value of one column in one contact goes
// to a numbered column ("Tel:Mobile 2", "Addr:Home 2:City") instead of
// replacing the first. Lines end in CR LF.
#include "AbsFormatExport.h"

#include "core/Contact.h"

#include "ExportFile.h"
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

class AbsTextExport : public AbsFormatExport<pim::_Contact const> {
public:
    // contacts is not owned; it must stay unchanged until the last write().
    AbsTextExport(const QString& path, const QList<pim::_Contact>* contacts);
    // Starts the file (written aside) with the header of every column the
    // contacts fill; throws "create file error. %1".
    void begin() override;
    void write(const pim::_Contact& contact) override;
    // Puts the file in place; throws "write file error. %1" when a write
    // failed (a full disk). Without end() the path keeps what it had.
    void end() override;

    // The (column name, value) cells of one contact, in entity order.
    static QList<QPair<QString, QString>> cells(const pim::_Contact& contact);

protected:
    virtual QByteArray header(const QStringList& names) = 0;
    virtual QByteArray row(const QString* fields, int count) = 0;

private:
    ExportFile file_;
    const QList<pim::_Contact>* contacts_;
    QMap<QString, int> columns_;
};

// A numbered column name without its number, and the number (1 when none):
// "Tel:Mobile 2" -> ("Tel:Mobile", 2), "Addr:Home 2:City" -> ("Addr:Home:City", 2).
QString contactColumnBase(const QString& name, int* instance = nullptr);
// Sort rank of a column: name parts, nickname, category, organisation,
// phones, e-mails, dates, address parts, messaging, relations, web, notes.
int contactColumnRank(const QString& name);
bool contactColumnLessThan(const QString& a, const QString& b);
// Field width of a column in the text export, in characters.
int txtColumnWidth(const QString& name);
