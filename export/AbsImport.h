#pragma once
// The frame of every contact reader of an import format. Created on the heap
// by the import thread and used only through this base, on one worker thread.
//
// Calling order: open() once (reads and parses the whole file; throws
// std::runtime_error with the file's error text in UTF-8), count(), next()
// while hasNext(), close(), destruction. The constructor opens nothing.
#include "core/Contact.h"

#include <QByteArray>
#include <QString>

class AbsImport {
public:
    virtual ~AbsImport() = default;
    virtual void open(const QString& path) = 0;
    // Contacts the file holds, independent of the cursor.
    virtual int count() = 0;
    virtual bool hasNext() = 0;
    // The contact at the cursor; moves the cursor on. Only while hasNext().
    virtual pim::_Contact next() = 0;
    virtual void close() = 0;

protected:
    // The whole file; throws std::runtime_error with the file's error text.
    static QByteArray readWholeFile(const QString& path);
};
