#pragma once
// One conversation as an XHTML page of chat bubbles, with copies of its
// attachments in the export folder's "files" folder and the pictures of the
// emoji it uses in its "emoji" folder. The page links "files/style.css" and
// the bubble slices, which the export thread copies there.
//
// Every text from a message, contact or file is escaped before it becomes
// HTML (messageTextToHtml), and the file names in links are percent-encoded.
// The page is put in place only by end(), or with a batch by the batch's
// commit() at the end of the run.
#include "core/MsgMessage.h"
#include "export/AbsFormatExport.h"
#include "export/ExportFile.h"

#include <QDir>
#include <QTextStream>

struct _MsgAttachment;

class ExportMessagesHtml : public AbsFormatExport<_MsgMessage> {
public:
    // Creates folder/files when missing; the page is folder/fileName. A
    // batch, when given, outlives the writer.
    ExportMessagesHtml(const QDir& folder, const QString& fileName, ExportFileBatch* batch = nullptr);
    ~ExportMessagesHtml() override;

    // Throws "create file error. %1".
    void begin() override;
    // Throws "write file error. %1" when a picture or a readable attachment
    // cannot be copied.
    void write(const _MsgMessage& message) override;
    // Throws "write file error. %1" when a write of the run failed.
    void end() override;

private:
    QString attachmentContent(const _MsgAttachment& attachment);
    // Copies a file into the resource folder under a free name; returns that name.
    QString copyResource(const QString& source);

    int lastDateLine = 0;
    QDir folder;
    QDir resourceFolder;
    ExportFile file;
    QTextStream stream;
};
