#pragma once
// The messages page of a phone, an iOS device or a local database: the
// conversation list, the message list of the chosen conversation (or of all)
// and the conversation view, with a search in each list and sorting by date.
// The constructor loads the source's message database (running its loaders
// under progress dialogs) and reads it whole into the page's message store.
// GUI thread only.
#include "gui/AbsTreeItemModel.h"
#include "ui/messages/ItemModelSMSHandle.h"
#include "ui/messages/ItemModelSms.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/messages/BubbleViewMgr.h"

#include <QDir>
#include <QItemSelection>
#include <QSharedPointer>

class AbsMessageDb;
class AndroidDevice;
class BackupManifest;
class BubbleSurface;
class IOSDevice;
class MyTreeView;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
struct _MsgChat;
struct _MsgMessage;
struct _MsgStore;

class SMSMainForm : public AbsMainForm {
    Q_OBJECT
public:
    // surface: what shows the conversation pages; null makes the web view.
    SMSMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                QWidget* parent = nullptr, BubbleSurface* surface = nullptr);
    ~SMSMainForm() override;

    // Puts list on an iPhone the user chooses: device backup, cache copy,
    // merge into the backup and restore, each step under its own dialog.
    // list and its records must not change until it returns.
    void transferToIOS(const QList<_MsgMessage*>* list);
    // Merges list into an iTunes backup the user chooses (no device).
    void exportToItunesBackup(const QList<_MsgMessage*>* list);
    // Sends list to a connected Android phone, loading its messages first
    // when they were not loaded in this run.
    void transferToAndroid(const QList<_MsgMessage*>* list);
    // Prints list in a modal print preview.
    void printMessages(const QList<_MsgMessage*>& list);
    // Backs list up into a local database the user chooses; emits
    // backupFinished with its folder name after a success.
    void backupMessages(const QList<_MsgMessage*>* list);
    // Copies the attachments of list into a new folder "attachments(<time>)"
    // inside a folder the user chooses.
    void extractAttachments(const QList<_MsgMessage*>* list);
    // Exports list to a file (text, CSV) or a folder (PDF, HTML); the save
    // dialog's title says whether list is the selection or all shown.
    void exportMessages(const QList<_MsgMessage*>* list, bool selection);

    // The export path for the chosen filter (0 text, 1 CSV, 2 PDF, 3 HTML);
    // empty for any other filter.
    static QString exportPath(const QString& path, int format);
    // The proposed backup name: name without \ / : * ? " < > | and "-backup".
    static QString backupName(const QString& name);

    void loadMessages();
    void showMessages(const QList<_MsgMessage*>& messages, _MsgChat* conversation);
    void clearMessages();
    QList<_MsgMessage*> selectedMessages() const;

    // What the actions work on.
    AbsTreeItemModel::_ItemNode* sourceNode() const { return source_; }
    AbsTreeItemModel::_ItemNode* devicesRoot() const { return devicesRoot_; }
    const QSharedPointer<AbsMessageDb>& messageDb() const { return db_; }
    const QSharedPointer<_MsgStore>& messageStore() const { return store_; }
    const QList<_MsgMessage*>& shownMessages() const { return smsModel.messages; }
    _MsgChat* currentConversation() const { return currentChat_; }
    // The folder whose "file-relay" folder holds the database and its files.
    const QDir& databaseFolder() const { return dbFolder_; }

    ItemModelSMSHandle handleModel;
    ItemModelSms smsModel;
    BubbleViewMgr bubbleView;

    QSplitter* splitter_2 = nullptr;
    QSplitter* splitter = nullptr;
    QLineEdit* txtHandleKeyword = nullptr;
    QToolButton* btnSearchHandle = nullptr;
    MyTreeView* listHandle = nullptr;
    QLineEdit* txtSMSKeyword = nullptr;
    QToolButton* btnSearchSMS = nullptr;
    MyTreeView* treeViewSMS = nullptr;
    QLabel* lbConversation = nullptr;
    QWidget* webViewSMS = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void handleContextMenu();
    void SMSContextMenu();

protected slots:
    void onHandleItemSelected(const QItemSelection& selected, const QItemSelection& deselected);
    void onSMSItemSelected(const QItemSelection& selected, const QItemSelection& deselected);
    void onSMSSortIndicatorChanged(int column, Qt::SortOrder order);
    void findNextSMS();
    void findNextContact();

protected:
    // Every action: the message list's menu is the row menu, the
    // conversation list's the group menu (acting on the shown list); an iOS
    // device offers none.
    QList<PageCommand> commands() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm(BubbleSurface* surface);
    void connectActions();
    // The selected messages, the shown list, or the selected messages when
    // the message list has a selected row and else the shown list.
    QList<_MsgMessage*> messages(Rows rows) const;
    // The conversation node of listHandle's current (else selected) row.
    ItemModelSMSHandle::_HandleItemNode* currentConversationNode() const;
    // What a merge into a backup did with the given messages.
    struct MergeCounts {
        qint32 added = 0;        // new to the backup
        qint32 unknownChat = 0;  // left out: no known conversation
        qint32 unsupported = 0;  // left out: events the backup's database cannot hold
    };
    // Copies the backup's messages into the cache and merges list into the
    // backup; false when a step failed or was cancelled.
    bool mergeIntoBackup(BackupManifest& manifest, const QList<_MsgMessage*>* list, const QString& countryCode,
                         MergeCounts& counts);
    // Takes deleted records out of their chats and the store and frees them;
    // the views must no longer show them.
    void forgetMessages(const QList<_MsgMessage*>& list);
    bool deleteFromDatabase(QList<_MsgMessage*>* list);
    void deleteSelected();
    void deleteConversation();
    void deleteAll();
    void chooseAndroidDb(AndroidDevice& device);
    void chooseIosDb(IOSDevice& device);
    // The connected device's cache read by the generation its database has.
    void openDetectedIosDb(IOSDevice& device);
    void openIos6Db(const QDir& folder, const QString& countryCode, bool upgrade);
    void readMessages();
    void searchNext(QAbstractItemView* view, QLineEdit* edit, bool messages);

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<AbsMessageDb> db_;
    QSharedPointer<_MsgStore> store_;
    _MsgChat* currentChat_ = nullptr;
    QDir dbFolder_;
    // The conversation to select again once a deletion has returned; null
    // when none or when it was deleted meanwhile.
    ItemModelSMSHandle::_HandleItemNode* reselect_ = nullptr;
};
