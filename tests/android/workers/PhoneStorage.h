#pragma once
// A simulated phone serving a file tree ("files" of a temporary fixture
// folder) and taking uploads into a folder of its own, a local target folder,
// and runs of the file and media threads under their dialog.
#include "LoaderHarness.h"

#include <QFile>
#include <QRandomGenerator>

#include <memory>

namespace phonestorage {

using loadertest::Outcome;


inline QByteArray randomBytes(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(n);
    for (char& c : b)
        c = char(gen.generate());
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PhoneStorageTest : public loadertest::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(storage.isValid() && uploads.isValid() && target.isValid());
        phone = std::make_unique<SimCompanionApp>(storage.path());
        phone->setUploadDir(uploads.path());
        device.port = phone->start();
        ASSERT_NE(device.port, 0);
    }
    QString onPhone(const QString& path) const { return storage.path() + QStringLiteral("/files") + path; }
    QString local(const QString& name) const { return target.filePath(name); }
    // The lines the phone received on service once `last` is among them.
    QStringList phoneLines(const QString& service, const QString& last) const {
        testutil::waitUntil([&] { return phone->receivedLines(service).contains(last); });
        return phone->receivedLines(service);
    }
    // Constructs Thread(args..., dialog, nullptr) and runs it as a page does.
    template <typename Thread, typename... Args>
    static Outcome runJob(std::function<bool(const Outcome&)> cancelWhen, Args&&... args) {
        ProgressForm form(QStringLiteral("Job"));
        Thread thread(std::forward<Args>(args)..., &form, nullptr);
        return loadertest::runLoader(form, thread, std::move(cancelWhen));
    }

    QTemporaryDir storage, uploads, target;
    std::unique_ptr<SimCompanionApp> phone;  // stopped before the folders go
};

}  // namespace phonestorage
