#pragma once
// Test stand-in for the page prompts (gui/Prompts.h and the context
// menu of ui/pagebase/PageActions.h): records every dialog, file question
// and menu, and answers them as scripted, so no modal loop blocks a test.
// Install one on the stack; it restores the previous handlers when it goes.
// A progress dialog must say what it waits for from its first frame: one
// whose status line is empty fails the test.
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/PageActions.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

class PromptScript {
public:
    PromptScript() {
        previousDialog_ = setDialogHandler([this](QDialog& dialog) {
            dialogs.append(dialog.metaObject()->className());
            if (qobject_cast<ProgressForm*>(&dialog)) {
                const auto* status = dialog.findChild<QLabel*>(QStringLiteral("lbStatus"));
                EXPECT_TRUE(status && !status->text().isEmpty())
                    << "a progress dialog that does not say what it waits for";
            }
            for (auto& [cls, answer] : dialogAnswers)
                if (dialog.inherits(cls.constData()))
                    return answer(dialog);
            return dialog.exec();
        });
        previousFile_ = setFileDialogHandler([this](const FileRequest& request) {
            fileRequests.append(request);
            return fileAnswers.isEmpty() ? FileAnswer{} : fileAnswers.takeFirst();
        });
        previousMenu_ = setContextMenuHandler([this](const QList<QAction*>& actions) -> QAction* {
            QList<QString> names;
            for (QAction* a : actions)
                names.append(a->objectName());
            menus.append(names);
            for (QAction* a : actions)
                if (a->objectName() == menuChoice)
                    return a;
            return nullptr;
        });
    }
    ~PromptScript() {
        setDialogHandler(std::move(previousDialog_));
        setFileDialogHandler(std::move(previousFile_));
        setContextMenuHandler(std::move(previousMenu_));
    }
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    // Answers dialogs of a class (by QObject::inherits); the latest answer of
    // a class wins; dialogs without one run exec().
    void answer(const QByteArray& className, std::function<int(QDialog&)> handler) {
        dialogAnswers.prepend({className, std::move(handler)});
    }

    QList<QByteArray> dialogs;  // class names of the dialogs run, in order
    QList<FileRequest> fileRequests;
    QList<FileAnswer> fileAnswers;  // first question first; none left: cancelled
    QList<QList<QString>> menus;    // the slot names of each menu shown
    QString menuChoice;             // slot name of the entry to choose; "" none

private:
    QList<std::pair<QByteArray, std::function<int(QDialog&)>>> dialogAnswers;
    DialogHandler previousDialog_;
    FileDialogHandler previousFile_;
    ContextMenuHandler previousMenu_;
};
