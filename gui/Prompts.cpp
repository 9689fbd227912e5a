#include "Prompts.h"

#include "ProgressForm.h"

#include <QFileDialog>
#include <QThread>

namespace {

DialogHandler& dialogSlot() {
    static DialogHandler handler;
    return handler;
}

FileDialogHandler& fileSlot() {
    static FileDialogHandler handler;
    return handler;
}

QString answer(const FileRequest& request, QString* selectedFilter, QWidget* parent) {
    if (const FileDialogHandler& h = fileSlot()) {
        FileAnswer a = h(request);
        if (selectedFilter)
            *selectedFilter = a.selectedFilter;
        return a.path;
    }
    switch (request.kind) {
    case FileRequest::OpenFile:
        return QFileDialog::getOpenFileName(parent, request.caption, request.dir, request.filter, selectedFilter);
    case FileRequest::SaveFile:
        return QFileDialog::getSaveFileName(parent, request.caption, request.dir, request.filter, selectedFilter);
    case FileRequest::Folder:
        break;
    }
    return QFileDialog::getExistingDirectory(parent, request.caption, request.dir);
}

int running = 0;  // dialogs execDialog runs now (GUI thread only)

}  // namespace

int execDialog(QDialog& dialog) {
    struct Running {
        Running() { ++running; }
        ~Running() { --running; }
    } scope;
    if (const DialogHandler& h = dialogSlot())
        return h(dialog);
    return dialog.exec();
}

int dialogsRunning() { return running; }

DialogHandler setDialogHandler(DialogHandler handler) {
    DialogHandler previous = std::move(dialogSlot());
    dialogSlot() = std::move(handler);
    return previous;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(fileSlot());
    fileSlot() = std::move(handler);
    return previous;
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    return answer({FileRequest::OpenFile, caption, dir, filter}, selectedFilter, parent);
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    return answer({FileRequest::SaveFile, caption, dir, filter}, selectedFilter, parent);
}

QString askExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return answer({FileRequest::Folder, caption, dir, QString()}, nullptr, parent);
}
