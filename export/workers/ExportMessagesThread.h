#pragma once
// Writes messages to files on a worker thread under a ProgressForm: one text
// or CSV file, one PDF or XHTML page per conversation in a folder, or a
// message database. The messages stay owned by the caller's store, which is
// not touched until the thread has ended.
//
// A cancelled or failed run removes what it wrote (a folder it created goes
// whole; in a folder that existed only the new entries go; a file that was at
// the path before keeps its content) and reports the writer's message after
// a failure, nothing after a cancel. The pages of an HTML export are written
// under temporary names and put in place together at the end of the run.
#include <QList>
#include <QString>
#include <QThread>

class ProgressForm;
struct _MsgMessage;

enum MessageExportFormat {
    MessageExportText = 0,
    MessageExportCsv = 1,
    MessageExportPdf = 2,
    MessageExportHtml = 3,
    MessageExportDatabase = 4,
};

class ExportMessagesThread : public QThread {
    Q_OBJECT
public:
    // path: a file for text and CSV, a folder for the other formats.
    ExportMessagesThread(QList<_MsgMessage*> messages, QString path, int format, ProgressForm* progress,
                         QObject* parent = nullptr);
    ~ExportMessagesThread() override;

protected:
    void run() override;

private:
    QList<_MsgMessage*> messages;
    QString path;
    int format;
    ProgressForm* progress;
};

// The order of the per-conversation formats: conversations (chats whose
// identifiers are equal ignoring letter case) one after the other, the one
// whose newest chat is oldest first (equal dates by identifier), each in the
// message order; messages without a chat last.
void sortByConversation(QList<_MsgMessage*>& messages);
// The file name of a conversation's page or PDF: a group chat's identifier,
// else its display name with handle ids, made safe, plus suffix;
// "unknown-chat" plus suffix without a chat or a usable name.
QString conversationFileName(const _MsgMessage& message, const QString& suffix);
