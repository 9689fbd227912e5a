<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>IDS_NONE_INSTALL_ITUNES</source>
        <translation>iOS devices cannot be used: iOS support needs the usbmuxd service and the libimobiledevice library (Debian packages usbmuxd and libimobiledevice6). Install both, make sure usbmuxd is running, then start the program again. Everything else works without them.</translation>
    </message>
    <message>
        <source>IDS_NONE_INSTALL_ITUNES_HELP_%1</source>
        <translation>Click &lt;a href=&quot;%1&quot;&gt;HERE&lt;/a&gt; for help.</translation>
    </message>
    <message>
        <source>IDS_SEL_ONE_IOS_DEVICE</source>
        <translation>Please select an iPhone:</translation>
    </message>
    <message>
        <source>IDS_SEL_ONE_ANDROID_DEVICE</source>
        <translation>Please select an Android:</translation>
    </message>
    <message>
        <source>IDS_IPHONE_CONNECT_NOTE_PASSCODE_WHEN_RESTORE</source>
        <translation>Before the transfer:&lt;br/&gt;1. If your iPhone has a passcode, enter it on the iPhone first.&lt;br/&gt;2. Turn off &quot;iCloud Backup&quot; on the iPhone.&lt;br/&gt;3. Disable &quot;Find My iPhone&quot; before restoring. Check %1.</translation>
    </message>
    <message>
        <source>IDS_BACKUPING_IOS_DEVICE</source>
        <translation>Backing up iPhone data...</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s backup settings...</source>
        <translation>Reading the iPhone&apos;s backup settings...</translation>
    </message>
    <message>
        <source>Reading the backup&apos;s file list...</source>
        <translation>Reading the backup&apos;s file list...</translation>
    </message>
    <message>
        <source>Restoring the backup to the iPhone...</source>
        <translation>Restoring the backup to the iPhone...</translation>
    </message>
    <message>
        <source>Converting the local databases to the current format...</source>
        <translation>Converting the local databases to the current format...</translation>
    </message>
</context>
<context>
    <name>LocalDbSelForm</name>
    <message>
        <source>选择要备份到哪个数据库</source>
        <translation>Select one Database for backup</translation>
    </message>
    <message>
        <source>选择或输入新的数据库名称:</source>
        <translation>Select current database to merge or enter a new database name:</translation>
    </message>
    <message>
        <source>选择现有的数据库会将短信息附加到里面,输入新的名字会创建新的本地数据库.</source>
        <translation>Selecting current Database will merge data;entering new DB name will create a new Database.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_PLEASE_SELECT_DATABASE_OR_INPUT_NEW_NAME</source>
        <translation>Select one Database or enter a new Database name</translation>
    </message>
    <message>
        <source>IDS_INVALID_LOCALDB_NAME</source>
        <translation>Invalid Local Database name(can't contain \ / : * ? &quot; &lt; &gt; |).</translation>
    </message>
</context>
<context>
    <name>DataSourceSelForm</name>
    <message>
        <source>IDS_TITLE_SELECT_ONE_DEVICE_TO_TRANSFER</source>
        <translation>Please select a Device.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_PLEASE_SELECT_ONE_DATASOURCE</source>
        <translation>Need to select a Device to continue</translation>
    </message>
</context>
<context>
    <name>AboutUsForm</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>CountrySelForm</name>
    <message>
        <source>IDS_SEL_YOUR_PHONE_COUNTRY</source>
        <translation>Select your country code:</translation>
    </message>
    <message>
        <source>IDS_CANT_CONTINUE_WITHOUT_SEL_ONE_COUNTRY</source>
        <translation>Please select a cuntry code first to continue.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_SEL_COUNTRY_%1</source>
        <translation>Confirm to select %1?</translation>
    </message>
</context>
<context>
    <name>AndroidConnectWithUSBThread</name>
    <message>
        <source>IDS_CHECKING_APK_INSTALL</source>
        <translation>Checking and installing Quillobarte Data Sync now...</translation>
    </message>
    <message>
        <source>IDS_GET_ANDROID_DEVICE_INFO</source>
        <translation>Getting Android info...</translation>
    </message>
</context>
<context>
    <name>AndroidConnectWithWiFiThread</name>
    <message>
        <source>IDS_GET_ANDROID_DEVICE_INFO</source>
        <translation>Getting Android info...</translation>
    </message>
</context>
<context>
    <name>AndroidWIFIForm</name>
    <message>
        <source>IDS_WIFI_SOCK_WRONG_FOR_EXAMPLE</source>
        <translation>Input Error. Please input the correct WiFi connection info.</translation>
    </message>
    <message>
        <source>IDS_CONNECTING_ANDROID_DEVICE</source>
        <translation>Connecting to Android...</translation>
    </message>
    <message>
        <source>通过WiFi连接安卓手机</source>
        <translation>Connect Android via WiFi</translation>
    </message>
    <message>
        <source>在安卓手机上运行Quillobarte Data Sync，点击连接按钮获取WiFi连接信息，然后将该信息输入到下面的文本框中。</source>
        <translation>Run Quillobarte Data Sync on Android phone and click Connection button to get the Wifi connection info. Now input the info to the following Text Box.</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>如果您还没有在安卓手机上安装Quillobarte Data Sync，请在安卓手机上打开电子市场（Google Play）搜索Quillobarte Data Sync下载并安装。</source>
        <translation>If you haven&apos;t installed Quillobarte Data Sync on Android phone, please go to the Market (Google Play) on your Android to search Quillobarte Data Sync to download and install.</translation>
    </message>
</context>
<context>
    <name>BackupMMSThread</name>
    <message>
        <source>IDS_BACKING_UP_MESSAGES</source>
        <translation>Backing up Messages to Local Database...</translation>
    </message>
    <message>
        <source>IDS_BACKING_UP_MMS</source>
        <translation>Backing up Messages to Local Database...</translation>
    </message>
    <message>
        <source>SMS: %1/%2</source>
        <translation>Messages:%1 / %2</translation>
    </message>
    <message>
        <source>IDS_SUC_BACKUP_%1_MMS</source>
        <translation>Successfully backup %1 messages.</translation>
    </message>
</context>
<context>
    <name>DeleteMMSThread</name>
    <message>
        <source>IDS_DELETING_MMS</source>
        <translation>Deleting Messages...</translation>
    </message>
    <message>
        <source>IDS_SUC_DELETE_%1_MESSAGES</source>
        <translation>Successfully Deleted %1 Messages.</translation>
    </message>
</context>
<context>
    <name>ItemModelMain</name>
    <message>
        <source>IDS_ROOT_DEVICE</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>IDS_ROOT_LOCALDB</source>
        <translation>Local Databases</translation>
    </message>
</context>
<context>
    <name>EmptyViewText</name>
    <message>
        <source>No items</source>
        <translation>No items</translation>
    </message>
</context>
<context>
    <name>BackupBookmarsThread</name>
    <message>
        <source>IDS_BACKUPING_BOOKMARKS</source>
        <translation>Backing up Bookmarks now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_BACKUP_%1_BOOKMARKS</source>
        <translation>Successfully backup %1 Bookmarks.</translation>
    </message>
</context>
<context>
    <name>BackupCalendarsThread</name>
    <message>
        <source>IDS_SUC_BACKUP_%1_CALENDAR_EVENTS</source>
        <translation>Successfully backup %1 Calendar events.</translation>
    </message>
</context>
<context>
    <name>BackupCallsThread</name>
    <message>
        <source>IDS_SUC_BACKUP_%1_CALLS</source>
        <translation>Successfully backup %1 Call History.</translation>
    </message>
</context>
<context>
    <name>BackupContactsThread</name>
    <message>
        <source>IDS_IMPORTING_CONTACTS_TO_LOCALDB</source>
        <translation>Backing up contacts now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_IMPORT_%1_TO_LOCALDB</source>
        <translation>Successfully backup %1 contacts.</translation>
    </message>
    <message>
        <source>IDS_SUC_IMPORT_%1_TO_LOCALDB_%2_MERGED</source>
        <translation>Successfully backup %1 contacts with %2  merged.</translation>
    </message>
</context>
<context>
    <name>BackupNotesThread</name>
    <message>
        <source>IDS_BACKUPING_NOTES</source>
        <translation>Backing up Notes. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_BACKUP_%1_NOTES</source>
        <translation>Successfully backup %1 notes.</translation>
    </message>
</context>
<context>
    <name>BackupPlaylistsThread</name>
    <message>
        <source>IDS_SUC_BACKUP_%1_PLAYLISTS</source>
        <translation>Successfully backup %1 Playlists.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>IMPORTING_ITUNES_BACKUP</source>
        <translation>Importing iTunes Backup...</translation>
    </message>
    <message>
        <source>IDS_MI_OPEN_LOCAL_DB_FOLDER</source>
        <translation>Open Database Folder</translation>
    </message>
    <message>
        <source>IDS_MI_EXIT</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>IDS_MI_CHECK_FOR_UPDATE</source>
        <translation>Check for Update</translation>
    </message>
    <message>
        <source>IDS_MI_CLEAR_CACHE_FILES</source>
        <translation>Clear Cache files</translation>
    </message>
    <message>
        <source>IDS_MI_CONNECT_ANDROID_WITH_WIFI</source>
        <translation>Connect Android Phone via WiFi</translation>
    </message>
    <message>
        <source>IDS_MI_HELP</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>IDS_MI_FEEDBACK</source>
        <translation>Feedback and Support</translation>
    </message>
    <message>
        <source>IDS_MI_ABOUT_US</source>
        <translation>About</translation>
    </message>
    <message>
        <source>IDS_MI_HOME</source>
        <translation>Visit our website</translation>
    </message>
    <message>
        <source>IDS_OPEN_LOCAL_DB_FOLDER</source>
        <translation>Open Database Folder</translation>
    </message>
    <message>
        <source>IDS_UNMOUNT_DEVICE</source>
        <translation>Disconnect Device</translation>
    </message>
    <message>
        <source>IDS_MI_REMVOE_LOCALDB</source>
        <translation>Delete local Database</translation>
    </message>
    <message>
        <source>IDS_CLEAR_CACHES_SUC</source>
        <translation>Successfully cleared cache files.</translation>
    </message>
    <message>
        <source>IDS_CLEAR_CACHES_FAILED</source>
        <translation>Failed to clear all cache files: some are in use. Close the programs that use them and try again.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_REMOVE_LOCAL_DB</source>
        <translation>Confirm to delete local Database?</translation>
    </message>
    <message>
        <source>IDS_CANT_DEL_LOCAL_DB</source>
        <translation>Failed to delete local Database.</translation>
    </message>
    <message>
        <source>IDS_REMOVE_LOCALDB_SUC</source>
        <translation>Successfully deleted local Database.</translation>
    </message>
    <message>
        <source>IDS_CONNECTING_ANDROID_DEVICE</source>
        <translation>Connecting Android...</translation>
    </message>
    <message>
        <source>IDS_IPHONE_CONNECTIONS_CONTACTS_SYNC_TIPS</source>
        <translation>Found iPhone Device. If your iPhone is protected with a passcode, please enter your passcode on iPhone first</translation>
    </message>
    <message>
        <source>IDS_ANDROID_%1_CANT_READ_MMC_NUMBER</source>
        <translation>Failed to load country code from your phone. Please click &quot;OK&quot; button to select a country code manually.</translation>
    </message>
    <message>
        <source>Clearing the cache files...</source>
        <translation>Clearing the cache files...</translation>
    </message>
    <message>
        <source>Deleting the local database %1...</source>
        <translation>Deleting the local database %1...</translation>
    </message>
    <message>
        <source>Copying the backup&apos;s messages...</source>
        <translation>Copying the backup&apos;s messages...</translation>
    </message>
</context>
<context>
    <name>PasscodeDlg</name>
    <message>
        <source>IDS_PLEASE_ENTER_PASSWORD_TO_LOAD_BACKUP</source>
        <translation>This iTunes Backup is encrypted. Please enter password:</translation>
    </message>
    <message>
        <source>IDS_ENTER_PASSWORD</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>IDS_PWD_IS_NULL</source>
        <translation>Password is required.</translation>
    </message>
    <message>
        <source>IDS_INVALID_PASSWORD</source>
        <translation>Invalid password.</translation>
    </message>
    <message>
        <source>IDS_CHECKING_BACKUP_PASSWORD</source>
        <translation>Checking the backup password…</translation>
    </message>
    <message>
        <source>IDS_BACKUP_ASKS_OVER_%1_ROUNDS</source>
        <translation>This backup asks for more than %L1 rounds of password checking, more than any backup of its kind uses. It may be damaged; it cannot be opened.</translation>
    </message>
</context>
<context>
    <name>PlistBounds</name>
    <message>
        <source>The property list nests deeper than %1 levels.</source>
        <translation>The property list nests deeper than %1 levels.</translation>
    </message>
    <message>
        <source>The property list refers to its parts so often that reading it would take too much memory.</source>
        <translation>The property list refers to its parts so often that reading it would take too much memory.</translation>
    </message>
    <message>
        <source>The property list holds more than %L1 values or %L2 MB of text and data, more than this program reads.</source>
        <translation>The property list holds more than %L1 values or %L2 MB of text and data, more than this program reads.</translation>
    </message>
    <message>
        <source>The property list contains itself.</source>
        <translation>The property list contains itself.</translation>
    </message>
    <message>
        <source>The property list holds dictionaries whose keys would take too long to file.</source>
        <translation>The property list holds dictionaries whose keys would take too long to file.</translation>
    </message>
</context>
<context>
    <name>ExportBKFileThread</name>
    <message>
        <source>IDS_COPYING_FILE_%1</source>
        <translation>Copying file %1 now. Please wait.</translation>
    </message>
</context>
<context>
    <name>ExportMessagesThread</name>
    <message>
        <source>IDS_EXPORTING_MESSAGES_TO_FILE</source>
        <translation>Exporting Messages...</translation>
    </message>
    <message>
        <source>IDS_SUC_EXPORT_%1_MMS</source>
        <translation>Successfully extracted %1 Messages.</translation>
    </message>
</context>
<context>
    <name>MMSPrinter</name>
    <message>
        <source>IDS_PRINT_MMS</source>
        <translation>Print Messages</translation>
    </message>
</context>
<context>
    <name>ExportCallHistoryThread</name>
    <message>
        <source>IDS_SUC_EXPORT_%1_CALLS</source>
        <translation>Successfully extracted %1 Call history.</translation>
    </message>
</context>
<context>
    <name>ExportBookmarkThread</name>
    <message>
        <source>IDS_EXPORTING_BOOKMARKS</source>
        <translation>Extracting Bookmarks now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_EXPORT_%1_BOOKMARKS</source>
        <translation>Successfully extracted %1 Bookmarks.</translation>
    </message>
</context>
<context>
    <name>ExportNotesThread</name>
    <message>
        <source>IDS_EXPORTING_NOTES</source>
        <translation>Extracting Notes now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_EXPORT_%1_NOTES</source>
        <translation>Successfully extracted %1 Notes.</translation>
    </message>
</context>
<context>
    <name>ExportCalendarThread</name>
    <message>
        <source>IDS_EXPORTING_CALENDAR_ITEMS</source>
        <translation>Extracting Calendar events now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_EXPORT_%1_CALENDAR_ITEMS</source>
        <translation>Successfully extracted %1 Calendar events.</translation>
    </message>
</context>
<context>
    <name>ExportToFileThread</name>
    <message>
        <source>IDS_SUC_EXPORT_%1_CONTACTS_TO_FILE</source>
        <translation>Successfully extracted %1 Contacts.</translation>
    </message>
</context>
<context>
    <name>ContactsPrinter</name>
    <message>
        <source>IDS_PRINT_CONTACTS</source>
        <translation>Print Contacts</translation>
    </message>
</context>
<context>
    <name>IOS6RestoreMessagesThread</name>
    <message>
        <source>IDS_MERGING_IOS6_MESSAGES</source>
        <translation>Saving messages to iPhone...</translation>
    </message>
    <message>
        <source>IDS_NO_VALID_MESSAGE_RESTORE_TO_IOS_%1_UNKNOWN_CHAT_MSG</source>
        <translation>No message for recovering. Only found %1 messages with unknown contact info. Please right click the messages to set contact info first and try again.</translation>
    </message>
</context>
<context>
    <name>RestoreCallsThread</name>
    <message>
        <source>IDS_NO_CALLS_TO_RESTORE</source>
        <translation>Find no Call History to restore.</translation>
    </message>
    <message>
        <source>IDS_MERGING_CALL_TO_DEVICE_DB</source>
        <translation>Merging Call History...</translation>
    </message>
</context>
<context>
    <name>IOS8RestoreCallsThread</name>
    <message>
        <source>IDS_NO_CALLS_TO_RESTORE</source>
        <translation>Find no Call History to restore.</translation>
    </message>
</context>
<context>
    <name>IOSLoadFileRelayThread</name>
    <message>
        <source>IDS_LOADING_IOS_DATABASES</source>
        <translation>Loading messages from iPhone...</translation>
    </message>
</context>
<context>
    <name>AndroidLoadMessagesThread</name>
    <message>
        <source>IDS_ANDROID_LOADING_SMS</source>
        <translation>Loading Messages from Android...</translation>
    </message>
    <message>
        <source>Receiving %1(%L2 KB)</source>
        <translation>Receiving %1(%L2 KB)</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreMessagesThread</name>
    <message>
        <source>IDS_RESTORING_SMS_TO_ANDROID</source>
        <translation>Transferring Messages to Android...</translation>
    </message>
    <message>
        <source>SMS: %1/%2</source>
        <translation>Messages:%1 / %2</translation>
    </message>
    <message>
        <source>Sending %1, %L2/%L3 KB</source>
        <translation>Sending %1, %L2/%L3 KB</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_%1_SMS_TO_ANDROID</source>
        <translation>Successfully restored %1 Messages to Android.</translation>
    </message>
    <message>
        <source>IDS_SKIP_%1_SMS_GROUP_OR_SYS_MESSAGES</source>
        <translation>%1 group messages or system messages can&apos;t be transferred.</translation>
    </message>
    <message>
        <source>IDS_SMS_%1_ATTACHMENTS_UNREADABLE</source>
        <translation>%1 attachment files could not be read: their messages reached Android without them.</translation>
    </message>
</context>
<context>
    <name>AndroidDownloadFilesThread</name>
    <message>
        <source>IDS_DOWNLOADING_FILES</source>
        <translation>Extracting files from Android...</translation>
    </message>
    <message>
        <source>IDS_DOWNLOADING_FILE_%1</source>
        <translation>Extracting:%1</translation>
    </message>
    <message>
        <source>IDS_SUC_DOWNLOAD_%1_FILES</source>
        <translation>Successfully extracted %1 files.</translation>
    </message>
    <message>
        <source>their names are not safe on this computer</source>
        <translation>their names are not safe on this computer</translation>
    </message>
    <message>
        <source>their paths cannot be sent to the phone</source>
        <translation>their paths cannot be sent to the phone</translation>
    </message>
    <message>
        <source>a link stands where they would be written</source>
        <translation>a link stands where they would be written</translation>
    </message>
</context>
<context>
    <name>AndroidUploadFilesThread</name>
    <message>
        <source>IDS_UPLOADING_FILE_%1</source>
        <translation>Transferring: %1</translation>
    </message>
    <message>
        <source>IDS_SUC_UPLOAD_%1_FILES_TO_ANDROID</source>
        <translation>Successfully transferred %1 files to Android.</translation>
    </message>
    <message>
        <source>their names cannot be sent to the phone</source>
        <translation>their names cannot be sent to the phone</translation>
    </message>
    <message>
        <source>links that lead out of the chosen folder</source>
        <translation>links that lead out of the chosen folder</translation>
    </message>
</context>
<context>
    <name>AndroidTransferThread</name>
    <message>
        <source>Left out: %1 (%2).</source>
        <translation>Left out: %1 (%2).</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreThread</name>
    <message>
        <source>IDS_ANDROID_RESTORE_%1_NOT_SENT</source>
        <translation>%1 of the records were not restored to the phone.</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreCallsThread</name>
    <message>
        <source>IDS_EXPORT_CALLS_TO_ANDROID_SUC_%1</source>
        <translation>Successfully restored %1 Call History to Android.</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreBookmarksThread</name>
    <message>
        <source>IDS_EXPORT_BOOKMARKS_TO_ANDROID_SUC_%1</source>
        <translation>Successfully restored %1 Boobmarks to Android</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreCalendarsThread</name>
    <message>
        <source>IDS_EXPORT_CALENDAR_EVENTS_TO_ANDROID_SUC_%1</source>
        <translation>Successfully restored %1 Calendar events to Android.</translation>
    </message>
</context>
<context>
    <name>AndroidRestorePlaylistThread</name>
    <message>
        <source>IDS_EXPORT_PLAYLISTS_TO_ANDROID_SUC_%1</source>
        <translation>Successfully restored %1 Playlists to Android.</translation>
    </message>
</context>
<context>
    <name>AndroidRestoreContactsThread</name>
    <message>
        <source>IDS_MERGING_CONTACTS</source>
        <translation>Merging contacts now...</translation>
    </message>
    <message>
        <source>IDS_SEND_CHANGES_TO_ANDROID</source>
        <translation>Updating Android device now...</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_CONTACTS_TO_ANDROID_%2_MERGED</source>
        <translation>Successfully transferred %1 contacts to Android,with %2 repeated contacts merged.</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_CONTACTS_TO_ANDROID</source>
        <translation>Successfully transferred %1 contacts to Android.</translation>
    </message>
    <message>
        <source>IDS_ANDROID_%1_CONTACTS_NOT_SENT</source>
        <translation>%1 contacts were not sent to the phone: they are in its cache without a phone id.</translation>
    </message>
</context>
<context>
    <name>AndroidSendChangesThread</name>
    <message>
        <source>IDS_ANDROID_CONTACT_WITHOUT_NAME_OR_ID</source>
        <translation>The contact has neither a name nor an id on the phone, so its changes cannot be sent.</translation>
    </message>
</context>
<context>
    <name>AndroidUploadMediaThread</name>
    <message>
        <source>UPLOADING_FILE_%1</source>
        <translation>Transferring:%1</translation>
    </message>
</context>
<context>
    <name>AndroidUploadImagesThread</name>
    <message>
        <source>IDS_SUC_IMPORT_%1_IMAGES_TO_ANDROID</source>
        <translation>Successfully transferred %1 Photos to Android.</translation>
    </message>
    <message>
        <source>IDS_SUC_IMPORT_%1_VIDEOS_TO_ANDROID</source>
        <translation>Successfully transferred %1 Videos to Android.</translation>
    </message>
</context>
<context>
    <name>AndroidUploadMusicThread</name>
    <message>
        <source>IDS_SUC_IMPORT_%1_MUSIC_TO_ANDROID</source>
        <translation>Successfully transferred %1 Songs to Android.</translation>
    </message>
    <message>
        <source>IDS_SUC_IMPORT_%1_RINGTONES_TO_ANDROID</source>
        <translation>Successfully transferred %1 Ringtones to Android.</translation>
    </message>
</context>
<context>
    <name>AndroidTransferImagesA2AThread</name>
    <message>
        <source>IDS_UPLOADING_%1</source>
        <translation>Transferring: %1</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_IMAGES</source>
        <translation>Successfully transferred %1 Photos.</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_VIDEOS</source>
        <translation>Successfully transferred %1 Videos.</translation>
    </message>
</context>
<context>
    <name>AndroidTransferMusicA2AThread</name>
    <message>
        <source>IDS_UPLOADING_%1</source>
        <translation>Transferring: %1</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_MUSIC</source>
        <translation>Successfully transferred %1 Songs.</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_RINGTONES</source>
        <translation>Successfully transferred %1 Ringtones.</translation>
    </message>
</context>
<context>
    <name>IOSTransferImagesI2AThread</name>
    <message>
        <source>IDS_UPLOADING_%1</source>
        <translation>Transferring: %1</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_IMAGES</source>
        <translation>Successfully transferred %1 Photos.</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_VIDEOS</source>
        <translation>Successfully transferred %1 Videos.</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_READ_IOS_FILE_%1</source>
        <translation>Failed to read file %1 from iPhone.</translation>
    </message>
</context>
<context>
    <name>IOSTransferMusicI2AThread</name>
    <message>
        <source>IDS_UPLOADING_%1</source>
        <translation>Transferring: %1</translation>
    </message>
    <message>
        <source>IDS_SUC_IMPORT_%1_MUSIC_TO_ANDROID</source>
        <translation>Successfully transferred %1 Songs to Android.</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_READ_IOS_FILE_%1</source>
        <translation>Failed to load file %1 from iPhone.</translation>
    </message>
</context>
<context>
    <name>IOSLoadContactsThread</name>
    <message>
        <source>IDS_LOADING_IOS_DEVICE_CONTACTS</source>
        <translation>Loading Contacts from iPhone...</translation>
    </message>
</context>
<context>
    <name>IOSLoadCalendarsThread</name>
    <message>
        <source>IDS_LOADING_IOS_DEVICE_CALENDARS</source>
        <translation>Loading Calendars from iPhone...</translation>
    </message>
</context>
<context>
    <name>IOSLoadBookmarksThread</name>
    <message>
        <source>IDS_LOADING_IOS_DEVICE_BOOKMARKS</source>
        <translation>Loading Bookmarks from iPhone...</translation>
    </message>
</context>
<context>
    <name>IOSLoadNotesThread</name>
    <message>
        <source>IDS_LOADING_IOS_DEVICE_NOTES</source>
        <translation>Loading Notes from iPhone...</translation>
    </message>
</context>
<context>
    <name>IOSRestoreNotesThread</name>
    <message>
        <source>IDS_SUC_RESTORE_NOTES_%1</source>
        <translation>Successfully restored %1 Notes to Device.</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_NOTES_%1_MERGED_%2</source>
        <translation>Successfully restored %1 Notes with %2 merged.</translation>
    </message>
    <message>
        <source>IDS_IOS_NOTES_WITHOUT_DATE_%1</source>
        <translation>%1 notes without a date were not sent.</translation>
    </message>
</context>
<context>
    <name>IOSRestoreCalendarsThread</name>
    <message>
        <source>IDS_NO_CALENDARS_IN_DEVICE</source>
        <translation>No Calendar on iPhone. Please create one first.</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_CALENDAR_EVENTS_%1</source>
        <translation>Successfully restored %1 Calendar events to Device.</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_CALENDAR_EVENTS_%1_MERGED_%2</source>
        <translation>Successfully restored %1 Calendar events with %2 merged.</translation>
    </message>
    <message>
        <source>IDS_IOS_EVENTS_WITHOUT_DATE_%1</source>
        <translation>%1 events without a start date were not sent.</translation>
    </message>
</context>
<context>
    <name>IOSRestoreContactsThread</name>
    <message>
        <source>IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS</source>
        <translation>Successfully restored %1 Contacts.</translation>
    </message>
    <message>
        <source>IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS_MERGED_%2</source>
        <translation>Successfully restored %1 Contacts with %2 merged.</translation>
    </message>
    <message>
        <source>IDS_SENDING_CONTACTS</source>
        <translation>Restoring Contacts to Device. Please wait...</translation>
    </message>
</context>
<context>
    <name>ContactsMainForm</name>
    <message>
        <source>IDS_DELETING_CONTACTS_FROM_ANDROID</source>
        <translation>Deleting Contacts from Android...</translation>
    </message>
    <message>
        <source>IDS_DELETING_CONTACTS_FROM_IOS</source>
        <translation>Deleting Contacts from iPhone...</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_A2I</source>
        <translation>Transfer Contacts from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_DB2I</source>
        <translation>Transfer Contacts from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_A2I</source>
        <translation>Transfer selected Contacts from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_DB2I</source>
        <translation>Transfer selected Contacts from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_SENGING_CHANGES_TO_ANDROID_DEVICE</source>
        <translation>Updating Android...</translation>
    </message>
    <message>
        <source>IDS_SENGING_CHANGES_TO_IOS_DEVICE</source>
        <translation>Updating iPhone...</translation>
    </message>
    <message>
        <source>IDS_TRANSFERING_CONTACTS_TO_ANDROID</source>
        <translation>Transferring Contacts to Android now...</translation>
    </message>
    <message>
        <source>IDS_TRANSFERING_CONTACTS_TO_IOS</source>
        <translation>Transferring Contacts to iPhone now...</translation>
    </message>
    <message>
        <source>IDS_BEFORE_LOAD_IOS_CONTACTS_TIPS</source>
        <translation>&lt;p&gt;Before loading contacts:&lt;/p&gt;&lt;p&gt;1. Unlock the iPhone and enter its passcode on the iPhone first.&lt;/p&gt;&lt;p&gt;2. Turn contacts sync off: on the iPhone under Settings &amp;gt; Mail, Contacts, Calendars &amp;gt; Account, and under Settings &amp;gt; iCloud.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:res/before-restore-contacts-1.jpg&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_FOUNDCONTACT_KEYWORD_%0</source>
        <translation>Find no contact with keyword %1.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_CONTACTS</source>
        <translation>Confirm to delete all contacts?</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_SEL_CONTACTS</source>
        <translation>Confirm to delete selected contacts?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_CONTACTS_SUC</source>
        <translation>Successfully deleted all contacts.</translation>
    </message>
    <message>
        <source>IDS_FILE_%1_EXISTS_REPLACE</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>IDS_FOUND_NO_CONTACTS_IN_THE_FILE</source>
        <translation>Found No Contact in file.</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_CONTACTS</source>
        <translation>Loading Contacts from Android...</translation>
    </message>
    <message>
        <source>IDS_LOADING_CONTACTS_FROM_FILE</source>
        <translation>Importing Contacts from file...</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_CONTACTS</source>
        <translation>Backup selected Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_EDIT</source>
        <translation>Edit Contact</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_CONTACTS</source>
        <translation>Extract selected Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_IMPORT</source>
        <translation>Import Contacts from file</translation>
    </message>
    <message>
        <source>IDS_MI_NEW_CONTACT</source>
        <translation>Add Contact</translation>
    </message>
    <message>
        <source>IDS_MI_PRINT</source>
        <translation>Print selected Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_BACKUP_CONTACTS</source>
        <translation>Backup Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_CONTACTS</source>
        <translation>Delete Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_EXPORT_CONTACTS</source>
        <translation>Extract Contacts</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_PRINT_CONTACTS</source>
        <translation>Print Contacts</translation>
    </message>
    <message>
        <source>IDS_PLEASE_SEL_CONTACTS_TO_DELETE_FROM_DEVICE</source>
        <translation>Please select Contacts to delete.</translation>
    </message>
    <message>
        <source>IDS_REMOVE_CONTACTS_SUC</source>
        <translation>Successfully deleted contacts.</translation>
    </message>
    <message>
        <source>IDS_STARTING_EXPORT_CONTACTS_TO_FILE</source>
        <translation>Extracting Contacts now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_CONTACTS</source>
        <translation>Backing up Contacts now. Please wait...</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s contacts...</source>
        <translation>Reading the iPhone&apos;s contacts...</translation>
    </message>
</context>
<context>
    <name>EditContactForm</name>
    <message>
        <source>IDS_EDIT_CONTACT_%1</source>
        <translation>Edit Contact %1</translation>
    </message>
    <message>
        <source>IDS_NEW_CONTACT</source>
        <translation>Add New Contact</translation>
    </message>
    <message>
        <source>新增联系人</source>
        <translation>Add Contact</translation>
    </message>
    <message>
        <source>IDS_ENTER_FIRSTNAME_OR_LASTNAME</source>
        <translation>First name or Last name can't be blank.</translation>
    </message>
    <message>
        <source>IDS_CONTACT_NAME_%1_EXIST</source>
        <translation>Contact %1 has already existed.</translation>
    </message>
    <message>
        <source>IDS_CANCEL_EDIT_CONTACT_WILL_LOST_CHANGES_CONTINUE</source>
        <translation>Discard the editing?</translation>
    </message>
</context>
<context>
    <name>ITunesCacheSMSThread</name>
    <message>
        <source>IDS_LOADING_ITUNES_BACKUP</source>
        <translation>Loading iTunes Backup...</translation>
    </message>
    <message>
        <source>IDS_NOT_CONTAIN_SMS_DB_IN_ITUNES_BACKUP</source>
        <translation>Found no message database file in this iTunes backup.</translation>
    </message>
    <message>
        <source>IDS_CACHING_BACKUP_FILE_%1</source>
        <translation>Saving %1...</translation>
    </message>
</context>
<context>
    <name>LoadBkThread</name>
    <message>
        <source>IDS_LOADING_ITUNES_DB</source>
        <translation>Loading iTunes Backup now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_CACHING_FILE_%1</source>
        <translation>Saving cache files %1. Please wait...</translation>
    </message>
</context>
<context>
    <name>ImportItunesBackupThread</name>
    <message>
        <source>IDS_LOADING_ITUNES_BACKUP</source>
        <translation>Loading iTunes Backup...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_SMSMMS</source>
        <translation>Importing Messages now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_CONTACTS</source>
        <translation>Importing Contacts now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_CALENDARS</source>
        <translation>Importing Calendars now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_CALLS</source>
        <translation>Importing Call history now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_NOTES</source>
        <translation>Importing Notes now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORTING_ITUNES_BACKUP_BOOKMARKS</source>
        <translation>Importing Bookmarks now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_IMPORT_ITUNES_BACKUP_SUC</source>
        <translation>Successfully imported data from iTunes Backup.</translation>
    </message>
</context>
<context>
    <name>LoadItunesBackupDlg</name>
    <message>
        <source>IDS_SELECT_AN_ITUNES_BACKUP_TO_LOAD</source>
        <translation>Please select an iTunes Backup to load.</translation>
    </message>
    <message>
        <source>IDS_NO_BACKUP_LISTED_THERE_CLICK_&lt;a href="#"&gt;Here&lt;/a&gt;_ADD</source>
        <translation>Can&apos;t find your iTunes Backup on the list? Please manually import it by clicking &lt;a href=&quot;#&quot;&gt;HERE&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>IDS_PLEASE_SELECT_ONE_ITUNES_BACKUP</source>
        <translation>Need to select an iTunes Backup to continue.</translation>
    </message>
    <message>
        <source>IDS_LOAD_BK_EXISTS</source>
        <translation>This iTunes Backup has been listed on the left.</translation>
    </message>
</context>
<context>
    <name>IOSRestoreBookmarksThread</name>
    <message>
        <source>IDS_MERGING_BOOKMARKS</source>
        <translation>Merging Bookmarks now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SENDING_BOOKMARKS_TO_DEVICE</source>
        <translation>Restoring Bookmarks to Device now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_%1_BOOKMARKS</source>
        <translation>Successfully restored %1 Bookmarks to Device.</translation>
    </message>
</context>
<context>
    <name>IOSDownloadAfcFilesThread</name>
    <message>
        <source>IDS_DOWNLOADING_FILES</source>
        <translation>Extracting files...</translation>
    </message>
    <message>
        <source>IDS_DOWNLOADING_FILE_%1</source>
        <translation>Extracting:%1...</translation>
    </message>
    <message>
        <source>IDS_SUC_DOWNLOAD_%1_FILES</source>
        <translation>Successfully extracted %1 files.</translation>
    </message>
    <message>
        <source>their names are not safe on this computer</source>
        <translation>their names are not safe on this computer</translation>
    </message>
    <message>
        <source>their paths cannot be sent to the phone</source>
        <translation>their paths cannot be sent to the phone</translation>
    </message>
    <message>
        <source>a link stands where they would be written</source>
        <translation>a link stands where they would be written</translation>
    </message>
</context>
<context>
    <name>IOSUploadAfcFilesThread</name>
    <message>
        <source>IDS_UPLOADING_FILE_%1</source>
        <translation>Transferring %1...</translation>
    </message>
    <message>
        <source>IDS_SUC_UPLOAD_%1_FILES_TO_IOS</source>
        <translation>Successfully transferred %1 files to iPhone.</translation>
    </message>
</context>
<context>
    <name>IOSLoadFilesSysThread</name>
    <message>
        <source>Loading:%1</source>
        <translation>Loading%1...</translation>
    </message>
</context>
<context>
    <name>BubbleViewMgr</name>
    <message>
        <source>IDS_SAVE_ATTACHMENT</source>
        <translation>Save Attachment</translation>
    </message>
    <message>
        <source>IDS_SAVE_ATTACHMENT_FILE_ERROR</source>
        <translation>Failed to save attachment.</translation>
    </message>
    <message>
        <source>IDS_SAVE_ATTACHMENT_SUC</source>
        <translation>Attachment saved successfully.</translation>
    </message>
</context>
<context>
    <name>AttachmentExtractThread</name>
    <message>
        <source>IDS_EXTRACTING_MEDIA_FILES</source>
        <translation>Extracting Messages attachment now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_SUC_EXTRACT_%1_MEDIA_FILES_TO_%2</source>
        <translation>Successfully extacted %1 MMS attachment to %2.</translation>
    </message>
    <message>
        <source>IDS_EXTRACT_%1_MEDIA_FILES_FAILED</source>
        <translation>%1 attachments could not be copied.</translation>
    </message>
    <message>
        <source>IDS_EXTRACT_FOLDER_%1_FAILED</source>
        <translation>Failed to create the folder %1.</translation>
    </message>
</context>
<context>
    <name>SMSMainForm</name>
    <message>
        <source>IDS_ALL_MMS</source>
        <translation>All Messages</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_FOUNDCONTACT_KEYWORD_%0</source>
        <translation>Find no contact with keyword %1.</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_FOUNDSMS_KEYWORD_%0</source>
        <translation>Find no Message with keyword %1.</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_FOUND_AND_SMS</source>
        <translation>Can&apos;t find any Message.</translation>
    </message>
    <message>
        <source>Total: %1</source>
        <translation>Total: %1</translation>
    </message>
    <message>
        <source>Failed to recover. Only iOS 6 or above is supported.</source>
        <translation>Failed to recover. Only iOS 6 or above is supported.</translation>
    </message>
    <message>
        <source>You can recover iMessage only to an iPad/iPod. Want to continue?</source>
        <translation>You can recover iMessage only to an iPad/iPod. Want to continue?</translation>
    </message>
    <message>
        <source>detail</source>
        <translation>detail</translation>
    </message>
    <message>
        <source>IDS_RESTORE_IOS_TIPS_FIND_MY_IPHONE_MUST_OFF</source>
        <translation>Notes:&lt;br/&gt;
1) If your iPhone is protected with a passcode, please enter your passcode on iPhone first.&lt;br/&gt;
2) Please make sure you&apos;ve turned off &quot;iCloud Backup&quot; on your iPhone.&lt;br/&gt;
3) &quot;Find My iPhone&quot; must be disabled before restoring. Check %1.</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS</source>
        <translation>Successfully recovered %1 new messages to iPhone (messages it already had are not counted).</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS_%2_UNKNOWN_NUMBER</source>
        <translation>Successfully recovered %1 new messages to iPhone (messages it already had are not counted). %2 messages with unknown contact info can&apos;t be recovered. Please right click the messages to set contact info to try again.</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_TOOLBAR_MMS_A2I</source>
        <translation>Transfer Messages from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_TOOLBAR_MMS_DB2I</source>
        <translation>Transfer Messages from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_PRINT_TOOLBAR_MMS</source>
        <translation>Print Messages</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_HANDLE_MMS_A2I</source>
        <translation>Transfer Messages with this contact from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_HANDLE_MMS_DB2I</source>
        <translation>Transfer Messages with this contact from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_PRINT_HANDLE_MMS</source>
        <translation>Print Messages with this contact</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_SEL_MMS_A2I</source>
        <translation>Transfer selected Messages from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_SEL_MMS_DB2I</source>
        <translation>Transfer selected Messages from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_PRINT_SEL_MMS</source>
        <translation>Print selected Messages</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_TOOLBAR_MMS</source>
        <translation>Backup Messages</translation>
    </message>
    <message>
        <source>IDS_MI_EXTRACT_TOOLBAR_MMS_MEDIA_FILES</source>
        <translation>Extract attachment from Messages</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_TOOLBAR_MMS</source>
        <translation>Export Messages to file</translation>
    </message>
    <message>
        <source>IDS_MI_DEL_TOOLBAR_MMS</source>
        <translation>Delete Messages</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_HANDLE_MMS</source>
        <translation>Backup Messages with this contact</translation>
    </message>
    <message>
        <source>IDS_MI_EXTRACT_HANDLE_MMS_MEDIA_FILES</source>
        <translation>Extract attachment from Messages with this contact</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_HANDLE_MMS</source>
        <translation>Export Messages with this contact to file</translation>
    </message>
    <message>
        <source>IDS_MI_DEL_HANDLE_MMS</source>
        <translation>Delete Messages with this contact</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_SEL_MMS</source>
        <translation>Backup selected Messages</translation>
    </message>
    <message>
        <source>IDS_MI_EXTRACT_SEL_MMS_MEDIA_FILES</source>
        <translation>Extract attachment from selected Messages</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_SEL_MMS</source>
        <translation>Export selected Messages to file</translation>
    </message>
    <message>
        <source>IDS_MI_DEL_SEL_MMS</source>
        <translation>Delete selected Messages</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_SEL_MMS</source>
        <translation>Confirm to delete selected messages?</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_HANDEL_MMS</source>
        <translation>Confirm to delete Messages with this contact?</translation>
    </message>
    <message>
        <source>IDS_DELETE_ALL_MMS</source>
        <translation>Confirm to delete all Messages?</translation>
    </message>
    <message>
        <source>IDS_DELETE_ALL_MMS_FAIL</source>
        <translation>Failed to delete all Messages.</translation>
    </message>
    <message>
        <source>IDS_DELETE_ALL_MMS_SUC</source>
        <translation>Successfully deleted all Messages.</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_MMS</source>
        <translation>Backing up Messages now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TITLE_SEL_OUTPUT_FOLDER_EXTRACT_MEDIA_FILES</source>
        <translation>Please select Save Path for media files.</translation>
    </message>
    <message>
        <source>IDS_TITLE_EXTRACT_MEDIA_FILES</source>
        <translation>Extracting media files now...</translation>
    </message>
    <message>
        <source>Text Files(*.txt)</source>
        <translation>Text Files(*.txt)</translation>
    </message>
    <message>
        <source>CSV Files(*.csv)</source>
        <translation>CSV Files(*.csv)</translation>
    </message>
    <message>
        <source>PDF Files(*.pdf)</source>
        <translation>PDF Files(*.pdf)</translation>
    </message>
    <message>
        <source>HTML Files(*.html)</source>
        <translation>HTML Files(*.html)</translation>
    </message>
    <message>
        <source>IDS_FILE_%1_EXISTS_REPLACE</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_SMS_TO_ANDROID</source>
        <translation>Transferring Messages to Android...</translation>
    </message>
    <message>
        <source>Failed to export SMS to iTunes backup because your current iTunes backup is encrypted.</source>
        <translation>Failed to export SMS to iTunes backup because your current iTunes backup is encrypted.</translation>
    </message>
    <message>
        <source>Successfully exported %1 new SMS (messages the backup already had are not counted).</source>
        <translation>Successfully exported %1 new SMS (messages the backup already had are not counted).</translation>
    </message>
    <message>
        <source>%1 messages with unknown contact info can&apos;t be exported. Please right click the messages to set contact info to try again.</source>
        <translation>%1 messages with unknown contact info can&apos;t be exported. Please right click the messages to set contact info to try again.</translation>
    </message>
    <message numerus="yes">
        <source>Export %n selected message(s)</source>
        <translation>
            <numerusform>Export %n selected message</numerusform>
            <numerusform>Export %n selected messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Export all %n message(s)</source>
        <translation>
            <numerusform>Export the %n message</numerusform>
            <numerusform>Export all %n messages</numerusform>
        </translation>
    </message>
    <message>
        <source>System messages left out: %1 (the iPhone&apos;s message database cannot hold them).</source>
        <translation>System messages left out: %1 (the iPhone&apos;s message database cannot hold them).</translation>
    </message>
    <message>
        <source>System messages left out: %1 (the backup&apos;s message database cannot hold them).</source>
        <translation>System messages left out: %1 (the backup&apos;s message database cannot hold them).</translation>
    </message>
    <message>
        <source>Copying the backup&apos;s messages...</source>
        <translation>Copying the backup&apos;s messages...</translation>
    </message>
    <message>
        <source>Adding the messages to the backup...</source>
        <translation>Adding the messages to the backup...</translation>
    </message>
    <message>
        <source>Reading the Android phone&apos;s messages...</source>
        <translation>Reading the Android phone&apos;s messages...</translation>
    </message>
    <message>
        <source>Exporting messages...</source>
        <translation>Exporting messages...</translation>
    </message>
    <message>
        <source>Deleting messages...</source>
        <translation>Deleting messages...</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s messages...</source>
        <translation>Reading the iPhone&apos;s messages...</translation>
    </message>
    <message>
        <source>Copying the iPhone&apos;s messages from its backup...</source>
        <translation>Copying the iPhone&apos;s messages from its backup...</translation>
    </message>
</context>
<context>
    <name>CallHistoryMainForm</name>
    <message>
        <source>IDS_LOADING_ANDROID_CALL_HISTORIES</source>
        <translation>Loading Call history from Android...</translation>
    </message>
    <message>
        <source>IDS_LOADING_CALL_HISTORY</source>
        <translation>Loading Call history from iPhone...</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_SEL_CALLS</source>
        <translation>Confirm to delete selected Call History?</translation>
    </message>
    <message>
        <source>IDS_DEL_SEL_CALLS_SUC</source>
        <translation>Successfully deleted selected Call History.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_CALLS</source>
        <translation>Confirm to delete all Call History?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_CALLS_SUC</source>
        <translation>Successfully deleted all Call History.</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_CALLS</source>
        <translation>Backing up Call History...</translation>
    </message>
    <message>
        <source>IDS_TITLE_EXPORT_CALL_HISTORIES</source>
        <translation>Extracting Call History now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_FILE_%1_EXISTS_REPLACE</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>IDS_RESTORING_CALLS_TO_IOS_DEVICE</source>
        <translation>Transferring Call history to iPhone...</translation>
    </message>
    <message>
        <source>IDS_SUC_RESTORE_%1_CALL_HISTORY_TO_IOS</source>
        <translation>Successfully restored %1 new call history to iPhone (calls it already had are not counted).</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_CALLS_TO_ANDROID</source>
        <translation>Transferring Call history to Android...</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_BACKUP_CALLS</source>
        <translation>Backup Call history</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_A2I</source>
        <translation>Transfer Call history from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_EXPORT_CALLS</source>
        <translation>Extract Call history</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_DB2I</source>
        <translation>Transfer Call history from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_CALLS</source>
        <translation>Delete Call history</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_CALLS</source>
        <translation>Backup selected Call history</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_A2I</source>
        <translation>Transfer selected Call history from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_CALLS</source>
        <translation>Extract selected Call history</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_DB2I</source>
        <translation>Transfer selected Call history from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Call history</translation>
    </message>
    <message>
        <source>Copying the backup&apos;s call history...</source>
        <translation>Copying the backup&apos;s call history...</translation>
    </message>
</context>
<context>
    <name>PhotosMainForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Total:0</source>
        <translation>Total:0</translation>
    </message>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_TOOLBAR_IMAGES_A2I</source>
        <translation>Transfer Photos from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_TOOLBAR_VIDEOS_A2I</source>
        <translation>Transfer Videos from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_EXPORT_TOOLBAR_IMAGES</source>
        <translation>Extract Photos</translation>
    </message>
    <message>
        <source>IDS_EXPORT_TOOLBAR_VIDEOS</source>
        <translation>Extract Videos</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_SEL_IMAGES_A2I</source>
        <translation>Transfer selected Photos from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_SEL_VIDEOS_A2I</source>
        <translation>Transfer selected Videos from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_EXPORT_SEL_IMAGES</source>
        <translation>Extract selected Photos</translation>
    </message>
    <message>
        <source>IDS_EXPORT_SEL_VIDEOS</source>
        <translation>Extract selected Videos</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_BUCKET_IMAGES_A2I</source>
        <translation>Transfer Photos in Album from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_BUCKET_VIDEOS_A2I</source>
        <translation>Transfer Videos in Album from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_EXPORT_BUCKET_IMAGES</source>
        <translation>Extract Photos from Album</translation>
    </message>
    <message>
        <source>IDS_EXPORT_BUCKET_VIDEOS</source>
        <translation>Extract Videos from Album</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_IMAGES</source>
        <translation>Loading Photos from Android...</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_VIDEOS</source>
        <translation>Loading Videos from Android...</translation>
    </message>
    <message>
        <source>IDS_LOADING_IOS_IMAGES</source>
        <translation>Loading Photos from iPhone...</translation>
    </message>
    <message>
        <source>IDS_LOADING_IOS_VIDEOS</source>
        <translation>Loading Videos from iPhone...</translation>
    </message>
    <message>
        <source>IDS_ALL_PHOTOS</source>
        <translation>All Photos</translation>
    </message>
    <message>
        <source>IDS_ALL_VIDEOS</source>
        <translation>All Videos</translation>
    </message>
    <message>
        <source>IDS_DOWNLOADING_FILES</source>
        <translation>Extracting...</translation>
    </message>
    <message>
        <source>IDS_SUC_DOWNLOAD_%1_FILES</source>
        <translation>Successfully extracted %1 files.</translation>
    </message>
    <message>
        <source>their names are not safe on this computer</source>
        <translation>their names are not safe on this computer</translation>
    </message>
    <message>
        <source>their paths cannot be sent to the phone</source>
        <translation>their paths cannot be sent to the phone</translation>
    </message>
    <message>
        <source>a link stands where they would be written</source>
        <translation>a link stands where they would be written</translation>
    </message>
    <message>
        <source>IDS_FAILED_COPY_FILES_%1</source>
        <translation>These files could not be copied:&lt;br&gt;%1</translation>
    </message>
    <message>
        <source>NOT_SUPPORT_PHOTOS_TO_IOS_EXPORT_USE_ITUNES</source>
        <translation>Currecntly can't directly transfer photos/videos to iPhone. Please extract photos/videos files to computer first and then use iTunes to sync to iPhone. See the tutorial on our web site.</translation>
    </message>
    <message>
        <source>Reading the stored photos...</source>
        <translation>Reading the stored photos...</translation>
    </message>
    <message>
        <source>Reading the stored videos...</source>
        <translation>Reading the stored videos...</translation>
    </message>
</context>
<context>
    <name>PlaylistMainForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Total: 0</source>
        <translation>Total: 0</translation>
    </message>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_PLAYLISTS</source>
        <translation>Loading Playlist from Android...</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_BACKUP_PLAYLISTS</source>
        <translation>Backup Playlist</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_PLAYLISTS</source>
        <translation>Delete Playlist</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_PLAYLISTS</source>
        <translation>Backup selected Playlist</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Playlist</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_PLAYLISTS</source>
        <translation>Backing up Playlist...</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_SEL_PLAYLISTS</source>
        <translation>Confirm to delete selected Playlist?</translation>
    </message>
    <message>
        <source>IDS_DEL_SEL_PLAYLISTS_SUC</source>
        <translation>Successfully deleted selected Playlist.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_PLAYLISTS</source>
        <translation>Confirm to delete all Playlist?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_PLAYLISTS_SUC</source>
        <translation>Successfully deleted all Playlist.</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s playlists...</source>
        <translation>Reading the iPhone&apos;s playlists...</translation>
    </message>
</context>
<context>
    <name>RecordingMainForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Total: 0</source>
        <translation>Total: 0</translation>
    </message>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s recordings...</source>
        <translation>Reading the iPhone&apos;s recordings...</translation>
    </message>
</context>
<context>
    <name>VoicemailMainForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Total: 0</source>
        <translation>Total: 0</translation>
    </message>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_LOADING_VOICEMAIL</source>
        <translation>Loading Voicemail from iPhone...</translation>
    </message>
</context>
<context>
    <name>MusicMainForm</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Total:0</source>
        <translation>Total:0</translation>
    </message>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_EXPORT_TOOLBAR_RINGTONE</source>
        <translation>Extract Ringtones</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_TOOLBAR_MUSIC_A2I</source>
        <translation>Transfer Music from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_EXPORT_TOOLBAR_MUSIC</source>
        <translation>Extract Music</translation>
    </message>
    <message>
        <source>IDS_EXPORT_SEL_RINGTONE</source>
        <translation>Extract selected Ringtones</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_SEL_MUSIC_A2I</source>
        <translation>Transfer selected Songs from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_EXPORT_SEL_MUSIC</source>
        <translation>Extract selected Songs</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_MUSIC</source>
        <translation>Loading Music from Android...</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_RINGTONES</source>
        <translation>Loading Ringtones from Android...</translation>
    </message>
    <message>
        <source>IDS_DOWNLOADING_FILES</source>
        <translation>Extracting files...</translation>
    </message>
    <message>
        <source>NOT_SUPPORT_MUSIC_TO_IOS_EXPORT_USE_ITUNES</source>
        <translation>Currently can't directly transfer Music to iPhone. Please extract Music files to computer first and then use iTunes to sync to iPhone. See the tutorial on our web site.</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s music library...</source>
        <translation>Reading the iPhone&apos;s music library...</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s ringtones...</source>
        <translation>Reading the iPhone&apos;s ringtones...</translation>
    </message>
</context>
<context>
    <name>BookmarksMainForm</name>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_LOADING_ANDROID_BOOKMARKS</source>
        <translation>Loading Bookmarks from Android...</translation>
    </message>
    <message>
        <source>IDS_BEFORE_LOAD_IOS_BOOKMARKS_TIPS</source>
        <translation>&lt;p&gt;Notes:&lt;/p&gt;&lt;p&gt;1. If your iPhone is protected with a passcode, please enter your passcode on iPhone first.&lt;/p&gt;&lt;p&gt;2. Turn off safari Sync on your iPhone by 1)Settings-&amp;gt;Mail, Contacts, Calendars-&amp;gt;Account; 2) Settings-&amp;gt;iCloud&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:res/before-restore-bookmarks.jpg&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>IDS_CANNOT_FIND_BOOKMARKS_KW_%1</source>
        <translation>Find no Bookmarks with keyword %1.</translation>
    </message>
    <message>
        <source>IDS_BOOKMARK_NOT_WEB_ADDRESS_%1</source>
        <translation>%1 is not a web address (http or https) and is not opened.</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_BACKUP_BOOKMARKS</source>
        <translation>Backup Bookmarks</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_A2I</source>
        <translation>Transfer Bookmarks from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_EXPORT_BOOKMARKS</source>
        <translation>Extract Bookmarks</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_DB2I</source>
        <translation>Transfer Bookmarks from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_BOOKMARKS</source>
        <translation>Delete Bookmarks</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_BOOKMARKS</source>
        <translation>Backup selected Bookmarks</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_A2I</source>
        <translation>Transfer selected Boomarks from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_BOOKMARKS</source>
        <translation>Extract selected Bookmarks</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_DB2I</source>
        <translation>Transfer selected Bookmarks from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Bookmarks</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_BOOKMARKS</source>
        <translation>Backing up Bookmarks now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TRANSFERING_BOOKMARKS_TO_IOS</source>
        <translation>Transferring Bookmarks to iPhone...</translation>
    </message>
    <message>
        <source>IDS_RESTORE_BOOKMARKS_TO_ANDROID</source>
        <translation>Transferring Bookmarks to Android...</translation>
    </message>
    <message>
        <source>IDS_TITLE_EXPORT_BOOKMARKS</source>
        <translation>Extracting Bookmarks now.Please wait...</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_BOOKMARKS</source>
        <translation>Confirm to delete selected Bookmarks?</translation>
    </message>
    <message>
        <source>IDS_DEL_BOOKMARKS_SUC</source>
        <translation>Successfully deleted Bookmarks.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_BOOKMARKS</source>
        <translation>Confirm to delete all Bookmarks?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_BOOKMARKS_SUC</source>
        <translation>Successfully deleted all Bookmarks.</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s bookmarks...</source>
        <translation>Reading the iPhone&apos;s bookmarks...</translation>
    </message>
</context>
<context>
    <name>FileSysMainForm</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Applications</source>
        <translation>Applications</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>IDS_IMPORT_FILES</source>
        <translation>Import Files</translation>
    </message>
    <message>
        <source>IDS_DELETE_FILES</source>
        <translation>Delete Files</translation>
    </message>
    <message>
        <source>IDS_EXPORT_FILES</source>
        <translation>Extract Files</translation>
    </message>
    <message>
        <source>IDS_CAN_EXPORT_FILE_DIR_%1</source>
        <translation>Can't export files from folder %1. Please choose a subfolder to try again.</translation>
    </message>
    <message>
        <source>IDS_CANNOT_EXPORT_FILE_%1_TOGETHER</source>
        <translation>The file %1 can't be extracted together.</translation>
    </message>
    <message>
        <source>IDS_LOADING_FILES_SCHEMA</source>
        <translation>Loading files...</translation>
    </message>
    <message>
        <source>IDS_DOWNLOADING_FILES</source>
        <translation>Extracting files...</translation>
    </message>
    <message>
        <source>IDS_SUC_DOWNLOAD_%1_FILES</source>
        <translation>Successfully extracted %1 files.</translation>
    </message>
    <message>
        <source>their names are not safe on this computer</source>
        <translation>their names are not safe on this computer</translation>
    </message>
    <message>
        <source>their paths cannot be sent to the phone</source>
        <translation>their paths cannot be sent to the phone</translation>
    </message>
    <message>
        <source>a link stands where they would be written</source>
        <translation>a link stands where they would be written</translation>
    </message>
    <message>
        <source>IDS_FAILED_COPY_FILES_%1</source>
        <translation>These files could not be copied:&lt;br&gt;%1</translation>
    </message>
    <message>
        <source>IDS_PLEASE_SEL_FOLDER_TO_UPLOAD</source>
        <translation>Please select a target directory on device.</translation>
    </message>
    <message>
        <source>IDS_CANT_IMPORT_FILES_TO_DIR_%1</source>
        <translation>You can't import files into file directory %1.</translation>
    </message>
    <message>
        <source>IDS_TITLE_UPLOAD_FILES_TO_IOS</source>
        <translation>Transferring files to iPhone...</translation>
    </message>
    <message>
        <source>IDS_NO_FILES_TO_DELETE</source>
        <translation>Found no file to delete.</translation>
    </message>
    <message>
        <source>IDS_CAN_NOT_DEL_FILE_%1</source>
        <translation>Can't delete file %1.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_TO_DELETE_SEL_FILES</source>
        <translation>Confirm to delete selected files?</translation>
    </message>
    <message>
        <source>IDS_DELETE_FILES_SUC</source>
        <translation>Successfully deleted files.</translation>
    </message>
    <message>
        <source>IDS_DELETE_FILES_FAILED_%1</source>
        <translation>These files could not be deleted:&lt;br&gt;%1</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s apps and files...</source>
        <translation>Reading the iPhone&apos;s apps and files...</translation>
    </message>
    <message>
        <source>Reading the Android phone&apos;s folders...</source>
        <translation>Reading the Android phone&apos;s folders...</translation>
    </message>
    <message>
        <source>Reading the folder %1...</source>
        <translation>Reading the folder %1...</translation>
    </message>
    <message>
        <source>Opening the iPhone&apos;s files...</source>
        <translation>Opening the iPhone&apos;s files...</translation>
    </message>
    <message>
        <source>Deleting files from the iPhone...</source>
        <translation>Deleting files from the iPhone...</translation>
    </message>
</context>
<context>
    <name>CalendarMainForm</name>
    <message>
        <source>IDS_LOADING_ANDROID_CALENDARS</source>
        <translation>Loading Calendar from Android...</translation>
    </message>
    <message>
        <source>IDS_BEFORE_LOAD_IOS_CALENDARS_TIPS</source>
        <translation>&lt;p&gt;Notes:&lt;/p&gt;&lt;p&gt;1. If your iPhone is protected with a passcode, please enter your passcode on iPhone first.&lt;/p&gt;&lt;p&gt;2. Turn off calendar Sync on your iPhone by 1)Settings-&amp;gt;Mail, Contacts, Calendars-&amp;gt;Account; 2) Settings-&amp;gt;iCloud&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:res/before-restore-calendars.jpg&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_BACKUP_CALENDAR_EVENTS</source>
        <translation>Backup Calendar events</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_A2I</source>
        <translation>Transfer Calendar events from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_EXPORT_CALENDAR_EVENTS</source>
        <translation>Extract Calendar events</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_DB2I</source>
        <translation>Transfer Calendar events from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_CALENDAR_EVENTS</source>
        <translation>Delete Calendar events</translation>
    </message>
    <message>
        <source>IDS_MI_BACKUP_CALENDAR_EVENTS</source>
        <translation>Backup selected Calendar events</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_A2I</source>
        <translation>Transfer selected Calendar events from Android to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_CALENDAR_EVENTS</source>
        <translation>Extract selected Calendar events</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_DB2I</source>
        <translation>Transfer selected Calendar events from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Calendar events</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_CALENDARS</source>
        <translation>Backing up Calendar events now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TRANSFERING_CALENDAR_EVENTS_TO_IOS</source>
        <translation>Transferring Calendar events to iPhone...</translation>
    </message>
    <message>
        <source>IDS_TRANSFER_CALENDAR_TO_ANDROID</source>
        <translation>Transferring Calendar events to Android...</translation>
    </message>
    <message>
        <source>CSV Files(*.csv)</source>
        <translation>CSV Files(*.csv)</translation>
    </message>
    <message>
        <source>iCalendar Files(*.ics)</source>
        <translation>iCalendar Files(*.ics)</translation>
    </message>
    <message>
        <source>IDS_FILE_%1_EXISTS_REPLACE</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>IDS_TITLE_EXPORT_CALENDAR_ITEMS</source>
        <translation>Extracting Calendar events now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_CALENDAR_EVENTS</source>
        <translation>Confirm to delete selected Calendar events?</translation>
    </message>
    <message>
        <source>IDS_DEL_CALENDAR_SUC</source>
        <translation>Successfully deleted Calendar events.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_CALENDAR_EVENTS</source>
        <translation>Confirm to delete all Calendar events?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_CALENDAR_EVENTS_SUC</source>
        <translation>Successfully deleted all Calendar events.</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s calendars...</source>
        <translation>Reading the iPhone&apos;s calendars...</translation>
    </message>
</context>
<context>
    <name>NotesMainForm</name>
    <message>
        <source>Total:%1</source>
        <translation>Total:%1</translation>
    </message>
    <message>
        <source>IDS_BEFORE_LOAD_IOS_NOTES_TIPS</source>
        <translation>&lt;p&gt;Notes:&lt;/p&gt;&lt;p&gt;1. If your iPhone is protected with a passcode, please enter your passcode on iPhone first.&lt;/p&gt;&lt;p&gt;2. Turn off notes Sync on your iPhone by 1)Settings-&amp;gt;Mail, Contacts, Calendars-&amp;gt;Account; 2) Settings-&amp;gt;iCloud&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:res/before-restore-notes.jpg&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_TRANSFER_DB2I</source>
        <translation>Transfer Notes from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_EXPORT_NOTES</source>
        <translation>Extract Notes</translation>
    </message>
    <message>
        <source>IDS_MI_TOOLBAR_DELETE_NOTES</source>
        <translation>Delete Notes</translation>
    </message>
    <message>
        <source>IDS_MI_TRANSFER_DB2I</source>
        <translation>Transfer selected Notes from Database to iPhone</translation>
    </message>
    <message>
        <source>IDS_MI_EXPORT_NOTES</source>
        <translation>Extract Notes</translation>
    </message>
    <message>
        <source>IDS_MI_DELETE</source>
        <translation>Delete selected Notes</translation>
    </message>
    <message>
        <source>IDS_TITLE_EXPORT_NOTES</source>
        <translation>Extracting Notes now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TITLE_BACKUPING_NOTES</source>
        <translation>Backing up Notes now. Please wait...</translation>
    </message>
    <message>
        <source>IDS_TRANSFERING_NOTES_TO_IOS</source>
        <translation>Transferring Notes to iPhone...</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_NOTES</source>
        <translation>Confirm to delete selected Notes?</translation>
    </message>
    <message>
        <source>IDS_DEL_NOTES_SUC</source>
        <translation>Successfully deleted Notes.</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_DEL_ALL_NOTES</source>
        <translation>Confirm to delete all Notes?</translation>
    </message>
    <message>
        <source>IDS_DEL_ALL_NOTES_SUC</source>
        <translation>Successfully deleted all Notes.</translation>
    </message>
    <message>
        <source>Reading the iPhone&apos;s notes...</source>
        <translation>Reading the iPhone&apos;s notes...</translation>
    </message>
</context>
</TS>
