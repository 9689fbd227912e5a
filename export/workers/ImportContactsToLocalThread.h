#pragma once
// Reads contacts from a vCard or CSV file on a worker thread under a
// ProgressForm and collects them; it stores nothing. Contacts that come
// without any name (no name fields, company, e-mail or phone) are counted as
// skipped and left out.
#include "core/Contact.h"

#include <QList>
#include <QString>
#include <QThread>

class ProgressForm;

enum ContactImportFormat {
    ContactImportVCard = 1,
    ContactImportCsv = 2,
};

class ImportContactsToLocalThread : public QThread {
    Q_OBJECT
public:
    ImportContactsToLocalThread(const QString& path, int kind, ProgressForm* progress, QObject* parent = nullptr);

    // The contacts read, in file order; read only after the thread has ended.
    QList<pim::_Contact>& contacts() { return contacts_; }
    // How many of the file's contacts were left out for want of a name.
    int skipped() const { return skipped_; }

protected:
    void run() override;

private:
    QString path_;
    int kind_;
    ProgressForm* progress_;
    QList<pim::_Contact> contacts_;
    int skipped_ = 0;
};
