// Runs one transfer into a backup folder and kills itself with SIGKILL just
// before the given step of the backup's change, as a crash or an ended
// session would:
//   killed_commit_child messages|store|old|files <backup> <work> <step> links|nolinks
// <work> is the message cache (messages) or the call database's extraction
// folder (old). "files" replaces HomeDomain's Library/a and adds Library/c.
// "nolinks" runs it as on a volume without hard links (FAT, exFAT). A step
// past the last lets the run end by itself.
//   killed_commit_child open <backup> - 0 links
// opens the backup as the program does, as a user other than root when
// started by root (so that a file without read rights cannot be read),
// writes the error to standard output and ends with 4 when it fails.
#include "core/CallRecord.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/BackupTransaction.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "ios/workers/IOS8RestoreCallsThread.h"
#include "ios/workers/RestoreCallsThread.h"
#include "tests/ios/messages/MsgFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr __u32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 kArch = AUDIT_ARCH_AARCH64;
#endif

// A volume without hard links has no unnamed files either: opening one
// (O_TMPFILE; glibc opens through openat) fails as on FAT and exFAT, and
// Qt's temporary files take names in their folder instead.
bool refuseUnnamedFiles() {
    // O_TMPFILE without O_DIRECTORY, which alone only lists a folder.
    constexpr __u32 kUnnamed = O_TMPFILE & ~O_DIRECTORY;
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

int openAsAUser(const QDir& backup) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        return 3;
    try {
        BackupManifest(backup.absolutePath()).load();
    } catch (const std::exception& e) {
        std::fputs(e.what(), stdout);
        return 4;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString kind = args[1];
    const QDir backup(args[2]), work(args[3]);
    if (kind == QLatin1String("open"))
        return openAsAUser(backup);
    if (args[5] == QLatin1String("nolinks")) {
        BackupTransaction::setHardLinksRefused(true);
        if (!refuseUnnamedFiles())
            return 3;
    }
    BackupTransaction::setFaultHook([stop = args[4].toInt(), seen = 0](const QString&) mutable {
        if (seen++ == stop)
            std::raise(SIGKILL);
    });

    _CallRecord call;
    call.address = QStringLiteral("+1555009");
    call.date = QDateTime::fromSecsSinceEpoch(978307200 + 2000);
    call.flags = 5;
    call.duration = 30;

    msgfixture::Builder chosen;
    QList<_MsgMessage*> messages;
    std::unique_ptr<IOS6MessageDb> cache;
    std::unique_ptr<QThread> thread;
    if (kind == QLatin1String("messages")) {
        _MsgHandle* bob = chosen.handle(QStringLiteral("+15550002"));
        _MsgChat* chat = chosen.chat(QStringLiteral("SMS;-;+15550002"), {bob});
        chat->rowid = 7;
        _MsgMessage* m = chosen.message(chat, bob, 4000, QStringLiteral("with a picture"));
        const QString pic = work.absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments/bb/pic.jpg"));
        QDir().mkpath(QFileInfo(pic).path());
        QFile file(pic);
        if (!file.open(QIODevice::WriteOnly) || file.write("JPEG bytes") != 10)
            return 3;
        file.close();
        chosen.attach(m, QStringLiteral("/var/mobile/Library/SMS/Attachments/bb/pic.jpg"), pic);
        messages << m;
        cache = std::make_unique<IOS6MessageDb>(work, QString(), false);
        thread = std::make_unique<IOS6RestoreMessagesThread>(QString(), &messages, cache.get(), backup, nullptr);
    } else if (kind == QLatin1String("store")) {
        thread = std::make_unique<IOS8RestoreCallsThread>(QList<_CallRecord>{call}, backup, nullptr);
    } else if (kind == QLatin1String("old")) {
        thread = std::make_unique<RestoreCallsThread>(QList<_CallRecord>{call}, work, backup, nullptr);
    } else if (kind == QLatin1String("files")) {
        try {
            BackupTransaction change(backup);
            MbdbIndex index = change.readManifest();
            for (const QString& path : {QStringLiteral("Library/a"), QStringLiteral("Library/c")}) {
                const QString home = QStringLiteral("HomeDomain");
                const QString staged = change.stageFile(hashedFileName(home, path));
                QFile file(staged);
                if (!file.open(QIODevice::WriteOnly) || file.write("written by the transfer: " + path.toUtf8()) < 0)
                    return 3;
                file.close();
                change.addToIndex(index, home, path);
            }
            change.stageManifest(index);
            change.commit();
        } catch (const std::exception&) {
            return 3;
        }
        return 0;
    } else {
        return 2;
    }
    thread->start();
    thread->wait();
    return 0;
}
